/*
 * Lets the user choose a picture, sends it to the server and holds the address that comes back. A
 * pick runs through the picker and PickedImage::prepare into upload(), which hands the waiting to
 * the runUpload coroutine and deals with the answer in a callback. Listeners get uploadStarted
 * first, then imageUploaded if an address arrived, then uploadEnded. m_uploading blocks a second
 * pick, upload or removal in between, and refresh() redraws both buttons from m_uploading and
 * m_url.
 */
#include "app/screens/account/picture_upload_field.h"

#include "app/api/api_client.h"
#include "app/api/image_picker.h"
#include "app/api/picked_image.h"
#include "app/models/json_read.h"
#include "app/screens/account/account_ui.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace quorvel {

namespace {
// One pointer shared by all fields and not owned here, so an override must stay alive until it is
// replaced or set back to nullptr.
ImagePicker *g_picker = nullptr;

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references would dangle after the first co_await. `done` holds a bare pointer to the field, so
// it may run only while the QPointer shows that the field still exists.
QCoro::Task<void> runUpload(QPointer<PictureUploadField> field, QString filePath,
                            std::function<void(const Json &)> done)
{
    Json answer = co_await globalApiClient().uploadImage(filePath);
    if (field)
        done(answer);
}
}  // namespace

PictureUploadField::PictureUploadField(const Options &options, QWidget *parent)
    : QWidget(parent), m_options(options), m_url(options.currentUrl)
{
    setObjectName(QStringLiteral("pictureUploadField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_pick = new QPushButton(this);
    m_pick->setObjectName(QStringLiteral("pickPictureButton"));
    m_pick->setProperty("kind", QStringLiteral("outlined"));
    // No minimum set by hand: one would take the place of the height the
    // label and the theme's padding need, and a form short of room would
    // squeeze the button down to it and cut its label.
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("removePictureButton"));
    m_remove->setProperty("kind", QStringLiteral("text"));
    row->addWidget(m_pick, 1);
    row->addWidget(m_remove);
    connect(m_pick, &QPushButton::clicked, this, &PictureUploadField::pickAndUpload);
    connect(m_remove, &QPushButton::clicked, this, &PictureUploadField::remove);
    // Comes last because refresh() uses both buttons.
    refresh();
}

void PictureUploadField::setCurrentUrl(const QString &url)
{
    // No signal is sent, so a form can fill in a stored address without it looking like a user's
    // change.
    m_url = url;
    refresh();
}

void PictureUploadField::setPickerOverride(ImagePicker *picker)
{
    g_picker = picker;
}

void PictureUploadField::pickAndUpload()
{
    if (m_uploading)
        return;
    FileDialogImagePicker dialog;
    ImagePicker &picker = g_picker ? *g_picker : static_cast<ImagePicker &>(dialog);
    QString file;
    try {
        const QStringList files = picker.pickImages();
        // A cancelled dialog gives an empty list and ends quietly, with the held picture
        // unchanged.
        if (files.isEmpty())
            return;
        file = PickedImage::prepare(files.first());  // a picture, at most 1920 by 1080
    } catch (const std::exception &e) {
        account_ui::showError(this, QStringLiteral("Failed to pick image: ") + QString::fromUtf8(e.what()));
        return;
    }
    upload(file);
}

void PictureUploadField::upload(const QString &filePath)
{
    if (m_uploading)
        return;
    m_uploading = true;
    refresh();
    emit uploadStarted();
    runUpload(QPointer<PictureUploadField>(this), filePath, [this](const Json &answer) {
        m_uploading = false;
        const Json *url = json_read::find(answer, "url");
        const Json *success = json_read::find(answer, "success");
        // Success needs both a true boolean "success" and a non-empty string "url". Otherwise
        // m_url keeps its earlier address, so a refused replacement leaves the old picture in
        // place.
        if (success && success->is_boolean() && success->get<bool>() && url && url->is_string()
            && !url->get<std::string>().empty()) {
            m_url = toQString(url->get<std::string>());
            refresh();
            emit imageUploaded(m_url);
        } else {
            const Json *errorText = json_read::find(answer, "error");
            const QString error = errorText && errorText->is_string() ? toQString(errorText->get<std::string>())
                                                                      : QStringLiteral("no address in the answer");
            account_ui::showError(this, QStringLiteral("Failed to upload image: ") + error);
            refresh();
        }
        emit uploadEnded();
    });
}

void PictureUploadField::remove()
{
    if (m_uploading || m_url.isEmpty())
        return;
    // Only the held address is dropped and reported; no request is sent from here.
    m_url.clear();
    refresh();
    emit imageUploaded(QString());
}

void PictureUploadField::refresh()
{
    m_pick->setText(m_uploading ? m_options.uploadingText
                                : (m_url.isEmpty() ? m_options.uploadText : m_options.replaceText));
    m_pick->setEnabled(!m_uploading);
    m_remove->setVisible(!m_url.isEmpty());
    m_remove->setEnabled(!m_uploading);
}

PictureUploadField *makePictureUploadField(const PictureUploadField::Options &options, QWidget *parent)
{
    return new PictureUploadField(options, parent);
}

}  // namespace quorvel

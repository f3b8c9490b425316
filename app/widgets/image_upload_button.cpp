/*
 * Carries one attached image from choice to stored URL, with its state in m_pickedFile,
 * m_currentUrl and m_uploading. A click or key opens the source sheet, whose string result leads
 * to pickImage or removeImage; a picked file is prepared, then uploaded by a coroutine that
 * reports back to finishUpload. Each change of that state is followed by refresh(), which brings
 * cursor, text, spinner and preview into line. The spinner is a child widget standing where the
 * camera icon is painted, so resizeEvent and paintEvent must keep the same layout.
 */
#include "app/widgets/image_upload_button.h"

#include "app/api/api_client.h"
#include "app/api/picked_image.h"
#include "app/theme/app_colors.h"
#include "app/utils/app_exception.h"
#include "app/models/json_read.h"
#include "app/utils/json.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image_loader.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace quorvel {

namespace {

constexpr char16_t kCamera = 0xe412;  // "camera_alt"
constexpr char16_t kPhotoLibrary = 0xe413;
constexpr char16_t kDelete = 0xe872;

ImageUploadButton::Picker &pickerSlot()
{
    static ImageUploadButton::Picker picker;
    return picker;
}

QString systemPicker(ImageUploadButton::Source source)
{
    if (source == ImageUploadButton::Source::Camera)
        throw AppException(QStringLiteral("No camera is available on this computer"));
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Select Image"), QString(),
                                        QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"));
}

// The upload runs on its own: it holds copies of the owner's callbacks and
// reaches the button only through a guarded pointer.
QCoro::Task<void> runUpload(QPointer<ImageUploadButton> button, QString file, std::function<void()> onUploadEnd,
                            std::function<void(bool, QString)> finish)
{
    bool ok = false;
    QString result;
    try {
        // The parameters are taken by value because they must live in the coroutine across this
        // wait, during which the button may be deleted.
        const Json answer = co_await globalApiClient().uploadImage(file);
        const Json *success = json_read::find(answer, "success");
        const Json *url = json_read::find(answer, "url");
        // The image counts as stored only with a true boolean and a non-empty URL: a true
        // "success" with an empty "url" lands in the else branch and, without an error text, reads
        // "Unknown error".
        if (success && success->is_boolean() && success->get<bool>() && url && url->is_string()
            && !url->get<std::string>().empty()) {
            ok = true;
            result = toQString(url->get<std::string>());
        } else {
            const Json *error = json_read::find(answer, "error");
            result = error && error->is_string() && !error->get<std::string>().empty()
                         ? toQString(error->get<std::string>())
                         : QStringLiteral("Unknown error");
        }
    } catch (const std::exception &e) {
        // An exception becomes the failure text, so the code after the try block, onUploadEnd
        // included, runs on failure too.
        result = QString::fromUtf8(e.what());
    }
    if (button)
        finish(ok, result);
    if (onUploadEnd)
        onUploadEnd();
}

}  // namespace

void ImageUploadButton::setPicker(Picker picker)
{
    pickerSlot() = std::move(picker);
}

// m_options is declared before the two URLs in the class and so is initialised first; they read
// it, not the moved-from parameter.
ImageUploadButton::ImageUploadButton(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_ownerUrl(m_options.currentImageUrl)
    , m_currentUrl(m_options.currentImageUrl)
{
    setObjectName(QStringLiteral("imageUploadButton"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (m_options.width)
        setFixedWidth(*m_options.width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_options.height);
    // The spinner must exist before refresh() below, which shows, colours and places it.
    m_spinner = new BusyIndicator(this, std::max(8, m_options.iconSize), 2);
    m_spinner->hide();
    refresh();
}

ImageUploadButton::~ImageUploadButton()
{
    delete m_pendingImage.data();
}

QSize ImageUploadButton::sizeHint() const
{
    return QSize(m_options.width.value_or(200), m_options.height);
}

// Compares with the owner's last value, not with m_currentUrl, so repeating an old value undoes
// nothing: after "a", an upload that yields "b" and then "a" again, the button keeps "b".
void ImageUploadButton::setCurrentImageUrl(const std::optional<QString> &url)
{
    if (url == m_ownerUrl)
        return;
    m_ownerUrl = url;
    m_currentUrl = url;
    refresh();
}

// The URL decides, not the picked file: a first image shows no preview until its upload has
// succeeded.
bool ImageUploadButton::showsPreview() const
{
    return m_options.showPreview && m_currentUrl && !m_currentUrl->isEmpty();
}

// A picked file counts even without a URL, so after a failed first upload the text is replaceText;
// removeImage clears both and brings uploadText back.
QString ImageUploadButton::buttonText() const
{
    if (m_uploading)
        return m_options.uploadingText;
    if (!m_currentUrl && m_pickedFile.isEmpty())
        return m_options.uploadText;
    return m_options.replaceText;
}

// Uses the same test for a held image as showImageSourceDialog, which builds its buttons itself; a
// new entry has to be added in both places.
QStringList ImageUploadButton::sourceEntries() const
{
    QStringList entries{QStringLiteral("Camera"), QStringLiteral("Gallery")};
    if (m_currentUrl && !m_currentUrl->isEmpty())
        entries << QStringLiteral("Remove Image");
    return entries;
}

// The sheet closes with a string that its callback maps to an action, so the strings given to
// closeWith and those compared in the callback must match. A null result means that nothing was
// chosen.
void ImageUploadButton::showImageSourceDialog()
{
    if (m_uploading)
        return;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("imageSourceSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(4);
    auto *handle = new QFrame(sheet);
    handle->setObjectName(QStringLiteral("sheetDragHandle"));
    handle->setFixedSize(40, 4);
    col->addWidget(handle, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Select Image Source"), sheet);
    title->setObjectName(QStringLiteral("sheetTitle"));
    col->addWidget(title);
    QPointer<ModalOverlay> overlay;
    auto addEntry = [&](const QString &text, char16_t glyph, const QString &key, bool danger) {
        auto *b = new QPushButton(text, sheet);
        b->setObjectName(QStringLiteral("imageSource_") + key);
        b->setProperty("sheetEntry", true);
        b->setIcon(QIcon(AppIcons::pixmap(glyph, 22, danger ? AppColors::error() : AppColors::primary(),
                                          devicePixelRatioF())));
        if (danger)
            b->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::error().name()));
        col->addWidget(b);
        return b;
    };
    QPushButton *camera = addEntry(QStringLiteral("Camera"), kCamera, QStringLiteral("camera"), false);
    QPushButton *gallery = addEntry(QStringLiteral("Gallery"), kPhotoLibrary, QStringLiteral("gallery"), false);
    QPushButton *remove = nullptr;
    if (m_currentUrl && !m_currentUrl->isEmpty())
        remove = addEntry(QStringLiteral("Remove Image"), kDelete, QStringLiteral("remove"), true);
    QPointer<ImageUploadButton> self(this);
    overlay = BottomSheet::show(this, sheet, [self](const QVariant &result) {
        if (!self || result.isNull())
            return;
        const QString choice = result.toString();
        // After the sheet has gone: the file dialog is modal.
        QTimer::singleShot(0, self, [self, choice] {
            if (!self)
                return;
            if (choice == QLatin1String("camera"))
                self->pickImage(Source::Camera);
            else if (choice == QLatin1String("gallery"))
                self->pickImage(Source::Gallery);
            else if (choice == QLatin1String("remove"))
                self->removeImage();
        });
    });
    // Built after show() because it copies overlay: a copy made earlier would still be null, and
    // the entries would close nothing.
    auto closeWith = [overlay](const char *result) {
        if (overlay)
            overlay->close(QString::fromLatin1(result));
    };
    connect(camera, &QPushButton::clicked, sheet, [closeWith] { closeWith("camera"); });
    connect(gallery, &QPushButton::clicked, sheet, [closeWith] { closeWith("gallery"); });
    if (remove)
        connect(remove, &QPushButton::clicked, sheet, [closeWith] { closeWith("remove"); });
}

// A failure or a cancelled dialog returns before m_pickedFile is set, so the image held so far
// stays. The upload check is repeated here because callers can reach this method without the
// sheet.
void ImageUploadButton::pickImage(Source source)
{
    if (m_uploading)
        return;
    QString file;
    try {
        const Picker &picker = pickerSlot();
        file = picker ? picker(source) : systemPicker(source);
        if (!file.isEmpty())
            file = PickedImage::prepare(file);  // a picture, at most 1920 by 1080
    } catch (const std::exception &e) {
        showErrorSnackBar(QStringLiteral("Failed to pick image: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (file.isEmpty())
        return;
    m_pickedFile = file;
    refresh();
    if (m_options.onImageSelected)
        m_options.onImageSelected(file);
    uploadImage(file);
}

void ImageUploadButton::uploadImage(const QString &file)
{
    // Set before onUploadStart, so that an owner asking isUploading() there gets true.
    m_uploading = true;
    refresh();
    if (m_options.onUploadStart)
        m_options.onUploadStart();
    QPointer<ImageUploadButton> self(this);
    // A QCoro task starts at once and runs on after its Task object is dropped. onUploadEnd is
    // handed over as a copy, because m_options goes away with the button.
    runUpload(self, file, m_options.onUploadEnd, [self](bool ok, QString result) {
        if (self)
            self->finishUpload(ok, result);
    });
}

// State and display are settled before the owner is told, and this method touches no member after
// onImageUploaded returns. A failure leaves m_currentUrl at the previous value.
void ImageUploadButton::finishUpload(bool ok, const QString &urlOrReason)
{
    m_uploading = false;
    if (ok)
        m_currentUrl = urlOrReason;
    refresh();
    if (ok) {
        if (m_options.onImageUploaded)
            m_options.onImageUploaded(urlOrReason);
    } else {
        showErrorSnackBar(QStringLiteral("Failed to upload image: ") + urlOrReason);
    }
}

// The owner learns of the removal as an empty URL. m_ownerUrl is left alone, so an owner that
// repeats its old URL does not bring the image back.
void ImageUploadButton::removeImage()
{
    m_pickedFile.clear();
    m_currentUrl.reset();
    refresh();
    if (m_options.onImageUploaded)
        m_options.onImageUploaded(QString());
}

void ImageUploadButton::showErrorSnackBar(const QString &text)
{
    if (!isVisible())
        return;
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBar bar;
    bar.message = text;
    bar.background = AppColors::error();
    bar.foreground = Qt::white;
    bar.durationMs = 3000;
    bar.floating = true;
    host->show(bar);
}

// Has to run after a change to m_uploading, m_currentUrl or m_pickedFile, since the spinner,
// accessible name and preview are not updated elsewhere on such a change.
void ImageUploadButton::refresh()
{
    setCursor(m_uploading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleName(buttonText());
    m_spinner->setVisible(m_uploading);
    m_spinner->setColor(showsPreview() ? QColor(Qt::white)
                                       : AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.7));
    loadPreview();
    // A new text or state moves the spinner without any change of size, so the handler is called
    // directly; it ignores its argument, which is why null will do.
    resizeEvent(nullptr);
    update();
}

void ImageUploadButton::loadPreview()
{
    if (!showsPreview())
        return;
    // A picked file wins over the URL, so a finished upload shows the local copy without
    // downloading it. The prefix keeps file keys apart from URL keys.
    const QString key = m_pickedFile.isEmpty() ? *m_currentUrl : QStringLiteral("file:") + m_pickedFile;
    if (key == m_previewKey)
        return;
    m_previewKey = key;
    m_preview = QImage();
    m_previewFailed = false;
    delete m_pendingImage.data();
    if (!m_pickedFile.isEmpty()) {
        QImage image(m_pickedFile);
        m_previewFailed = image.isNull();
        // Fits the picture into 600 by 600 in proportion, enlarging small ones: 1920 by 1080
        // becomes 600 by 337, and 300 by 200 becomes 600 by 400.
        if (!image.isNull())
            m_preview = image.scaled(QSize(600, 600), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return;
    }
    QPointer<ImageUploadButton> self(this);
    // The key is compared again on arrival, because another image may have been chosen while this
    // one loaded.
    m_pendingImage = NetworkImageLoader::instance().load(QUrl(key), QSize(600, 600), [self, key](const QImage &image) {
        if (!self || self->m_previewKey != key)
            return;
        self->m_preview = image;
        self->m_previewFailed = image.isNull();
        self->update();
    });
}

// Puts the spinner in the icon's place: above the text with a 4 px gap in a preview, otherwise
// left of it with a 6 px gap.
void ImageUploadButton::resizeEvent(QResizeEvent *)
{
    const int d = m_spinner->width();
    const QFontMetrics fm(font());
    if (showsPreview()) {
        m_spinner->move((width() - d) / 2, (height() - d - fm.height() - 4) / 2);
    } else {
        const int textWidth = std::min(fm.horizontalAdvance(buttonText()), width() - d - 24);
        m_spinner->move((width() - d - 6 - textWidth) / 2, (height() - d) / 2);
    }
}

void ImageUploadButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 px pen falls outside the path, so an inset of 0.75 keeps the border from
    // being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const int radius = m_options.borderRadius;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    const QColor secondary = AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.7);
    const QColor textColor = m_uploading ? secondary : m_options.textColor.value_or(AppColors::getTextPrimaryColor());
    const QColor iconColor = m_uploading ? secondary : m_options.iconColor.value_or(AppColors::primary());
    const QColor border = m_uploading ? AppColors::withOpacity(AppColors::getGlassBorderLightColor(), 0.5)
                                      : m_options.borderColor.value_or(AppColors::getGlassBorderLightColor());
    const QString text = buttonText();
    QFont f = font();
    // A third of the height, held between 11 and 13 px: a height of 30 gives 11, 36 gives 12 and
    // 100 gives 13.
    f.setPixelSize(std::max(11, std::min(13, m_options.height / 3)));
    p.setFont(f);
    const QFontMetrics fm(f);

    if (showsPreview()) {
        p.save();
        p.setClipPath(path);
        if (!m_preview.isNull()) {
            // Covers the whole box and crops the excess evenly: a 600 by 337 picture in a 100 by
            // 100 box is drawn 178 by 100, starting at x = -39.
            const QSize scaled = m_preview.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_preview);
        } else if (m_previewFailed) {
            p.fillRect(rect(), AppColors::withOpacity(AppColors::getSurfaceVariantColor(), 0.5));
            p.setPen(AppColors::getTextSecondaryColor());
            p.setFont(AppIcons::font(m_options.iconSize * 2));
            p.drawText(rect(), Qt::AlignCenter, QString(QChar(AppIcons::brokenImage)));
        }
        // Black at about 30 percent (77 of 255) sets off the white icon and text. It is also what
        // shows while the picture is still loading.
        p.fillRect(rect(), QColor(0, 0, 0, 77));
        p.restore();
        const int iconSize = m_options.iconSize;
        const int blockTop = (height() - iconSize - fm.height() - 4) / 2;
        if (!m_uploading) {
            p.setPen(Qt::white);
            p.setFont(AppIcons::font(iconSize));
            p.drawText(QRect(0, blockTop, width(), iconSize), Qt::AlignCenter, QString(QChar(kCamera)));
        }
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(4, blockTop + iconSize + 4, width() - 8, fm.height()), Qt::AlignCenter,
                   fm.elidedText(text, Qt::ElideRight, width() - 8));
    } else {
        const int iconSize = m_options.iconSize;
        // Long text is cut so that icon and gap still fit: at width 100 with a 10 px icon it gets
        // at most 66 px, and the group starts at x = 9.
        const int textWidth = std::min(fm.horizontalAdvance(text), width() - iconSize - 24);
        const int left = (width() - iconSize - 6 - textWidth) / 2;
        if (!m_uploading) {
            p.setPen(iconColor);
            p.setFont(AppIcons::font(iconSize));
            p.drawText(QRect(left, 0, iconSize, height()), Qt::AlignCenter, QString(QChar(kCamera)));
        }
        p.setFont(f);
        p.setPen(textColor);
        p.drawText(QRect(left + iconSize + 6, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text, Qt::ElideRight, textWidth + 1));
    }
    // Drawn last and outside the clip, so the picture cannot cover it. The focus colour wins over
    // the border colour, even during an upload.
    p.setPen(QPen(hasFocus() ? AppColors::primary() : border, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void ImageUploadButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position test lets the user drag off to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !m_uploading)
        showImageSourceDialog();
}

void ImageUploadButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && !m_uploading) {
        // Returning without the base class leaves the key event accepted, so it does not travel on
        // to the parent widget.
        showImageSourceDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quorvel

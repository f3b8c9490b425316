#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvel {

class ImagePicker;

// Picks one image, uploads it ("upload-image/") and reports its address;
// "Remove" reports an empty address. This is the account forms' picture
// control until the catalogue's image upload button takes its place: every
// form creates it through makePictureUploadField(), the one hook to change.
class PictureUploadField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString uploadText;     // no picture yet: "Add Photo"
        QString replaceText;    // a picture is held: "Change Photo"
        QString uploadingText;  // "Uploading..."
        QString currentUrl;
    };
    explicit PictureUploadField(const Options &options, QWidget *parent = nullptr);

    QString currentUrl() const { return m_url; }
    void setCurrentUrl(const QString &url);
    bool isUploading() const { return m_uploading; }

    // Picks through `picker` and uploads the first file chosen.
    void pickAndUpload();
    // Uploads one file (what a pick does after the dialog).
    void upload(const QString &filePath);
    void remove();

    // Tests: the picker used instead of the file dialog (nullptr: the dialog).
    static void setPickerOverride(ImagePicker *picker);

signals:
    void uploadStarted();
    void imageUploaded(const QString &url);  // "" when removed
    void uploadEnded();

private:
    void refresh();

    Options m_options;
    QString m_url;
    bool m_uploading = false;
    QPushButton *m_pick = nullptr;
    QPushButton *m_remove = nullptr;
};

// Where the account forms get their picture control.
PictureUploadField *makePictureUploadField(const PictureUploadField::Options &options, QWidget *parent);

}  // namespace quorvel

#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quorvel {

class BusyIndicator;

// The one control with which a form attaches a single image: a box that, when
// tapped, offers the image sources ("Camera", "Gallery" and, while an image
// is held, "Remove Image"), picks one image, uploads it at once to
// "upload-image/" and hands the stored image's URL to its owner. With
// `showPreview` the held image fills the box.
//
// The upload outlives the button: when the owner closes its form while a
// picture uploads, `onUploadEnd` still runs (owners guard their own state)
// and `onImageUploaded` does not.
class ImageUploadButton : public QWidget {
    Q_OBJECT
public:
    enum class Source { Camera, Gallery };

    struct Options {
        std::function<void(const QString &url)> onImageUploaded;  // "" after "Remove Image"
        std::function<void(const QString &file)> onImageSelected;
        std::function<void()> onUploadStart;
        std::function<void()> onUploadEnd;
        std::optional<QString> currentImageUrl;
        QString uploadText;
        QString replaceText;
        QString uploadingText = QStringLiteral("Uploading...");
        std::optional<int> width = 100;  // none: as wide as the layout gives
        int height = 100;
        std::optional<QColor> borderColor;
        std::optional<QColor> textColor;
        std::optional<QColor> iconColor;
        int borderRadius = 8;
        int iconSize = 10;
        bool showPreview = false;
    };

    // Picks one image file from a source; returns "" when the user cancelled
    // and throws (with the reason) when the source cannot be used.
    using Picker = std::function<QString(Source)>;
    // The picker every button uses (tests set their own; an empty function
    // restores the system's file dialog).
    static void setPicker(Picker picker);

    explicit ImageUploadButton(Options options, QWidget *parent = nullptr);
    ~ImageUploadButton() override;

    // The owner's value of the stored image changed: it replaces the current
    // URL only when it differs from the value passed before.
    void setCurrentImageUrl(const std::optional<QString> &url);

    std::optional<QString> currentUrl() const { return m_currentUrl; }
    QString pickedFile() const { return m_pickedFile; }
    bool isUploading() const { return m_uploading; }
    bool showsPreview() const;
    QString buttonText() const;
    // The entries the source sheet offers right now.
    QStringList sourceEntries() const;

    // What a tap starts, reachable for tests and keyboard users.
    void showImageSourceDialog();
    void pickImage(Source source);
    void removeImage();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void uploadImage(const QString &file);
    void finishUpload(bool ok, const QString &urlOrReason);
    void showErrorSnackBar(const QString &text);
    void refresh();
    void loadPreview();

    Options m_options;
    std::optional<QString> m_ownerUrl;
    std::optional<QString> m_currentUrl;
    QString m_pickedFile;
    bool m_uploading = false;
    QImage m_preview;
    QString m_previewKey;
    bool m_previewFailed = false;
    QPointer<QObject> m_pendingImage;
    BusyIndicator *m_spinner = nullptr;
};

}  // namespace quorvel

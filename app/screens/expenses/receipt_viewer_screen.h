#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>


class QGraphicsView;
class QGraphicsScene;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;

namespace quorvel {

class BusyIndicator;
class NetworkImage;
class SnackBarHost;

// A receipt picture on a black page: zoom with the wheel (or Ctrl + / -),
// pan by dragging, and "Download Image" into the user's Downloads folder
// (else Documents). Only http and https addresses are fetched, never with the
// session token; the file is streamed to disk and always gets an image
// extension, so a downloaded receipt can never be opened as a program.
class ReceiptViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptViewerScreen(const QString &receiptUrl, QWidget *parent = nullptr);
    ~ReceiptViewerScreen() override;

    QString receiptUrl() const { return m_url; }
    bool isDownloading() const { return m_downloading; }
    bool imageFailed() const { return m_failed; }
    bool imageShown() const;
    double zoom() const;
    SnackBarHost *snackBars();

    void downloadImage();
    void zoomBy(double factor);

    // The extension the file is saved with: the one of the address's last
    // path segment when it is an image extension (lower-cased), else "jpg".
    static QString extensionFor(const QString &url);
    // The folder downloads go to: Downloads (created when missing), else
    // Documents. Empty when neither can be named.
    static QString downloadFolder();

signals:
    void downloadFinished(bool ok, const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadImage();
    void finishDownload(bool ok, const QString &message, const QString &folder, const QString &file);

    QString m_url;
    bool m_downloading = false;
    bool m_failed = false;
    QNetworkAccessManager *m_network = nullptr;
    QStackedWidget *m_body = nullptr;
    QGraphicsView *m_view = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QPushButton *m_downloadButton = nullptr;
    BusyIndicator *m_downloadRing = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel

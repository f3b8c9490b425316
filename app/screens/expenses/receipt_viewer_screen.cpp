/*
 * Shows one remote picture and can save a copy of it to disk. The constructor builds a stack of
 * three pages (spinner, picture, failure text) and starts the load, whose reply handler picks the
 * page to show. Saving issues a second request of its own through the same network manager and
 * streams the reply into a file. Its two reply callbacks share the file, the folder and a failure
 * text. Both the refused address and the finished reply end in finishDownload(), which restores
 * the button, reports the outcome and emits the signal.
 */
#include "app/screens/expenses/receipt_viewer_screen.h"

#include "app/screens/expenses/expense_ui.h"
#include "app/screens/reports/report_icons.h"
#include "app/services/desktop_opener.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace quorvel {

namespace {
// Page indices of m_body. The constructor must add the pages in this order, because loadImage()
// and imageShown() address them by number.
enum Body { kLoading = 0, kImage = 1, kFailed = 2 };

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkRequest plainRequest(const QUrl &url)
{
    // A plain GET: no session token goes to an image host.
    QNetworkRequest request(url);
    // Redirects are followed, also from http to https, but one leading from https down to http
    // ends the request with an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Zero switches the transfer timeout off, so a slow but living connection is not cut short.
    request.setTransferTimeout(0);
    return request;
}

// Wheel zoom about the pointer, drag to pan.
class ZoomView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    // Replaces the base class's wheel scrolling altogether; panning is left to dragging.
    void wheelEvent(QWheelEvent *event) override
    {
        // The two factors are inverses, so one notch up and one down return to the same scale: 1.0
        // to 1.15 and back to 1.0.
        const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        const double next = transform().m11() * factor;
        // A step that would leave the range is dropped whole, not cut to the limit: at scale 18
        // the next step would be 20.7, so the view stays at 18.
        if (next < 0.05 || next > 20)
            return;
        scale(factor, factor);
        event->accept();
    }
};
}  // namespace

ReceiptViewerScreen::ReceiptViewerScreen(const QString &receiptUrl, QWidget *parent)
    : QWidget(parent), m_url(receiptUrl), m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("ReceiptViewerScreen"));
    // Lets the page take keyboard focus by click or Tab; without focus keyPressEvent() would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    // A plain child widget paints its palette's Window colour only with this set; the black below
    // depends on it.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget;
    // The style sheet below selects by this name, so the translucent background stays on the bar
    // and is not inherited by the buttons in it.
    bar->setObjectName(QStringLiteral("receiptAppBar"));
    bar->setStyleSheet(QStringLiteral("QWidget#receiptAppBar { background: rgba(0, 0, 0, 204); }"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(8, 8, 8, 8);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("kind", QStringLiteral("text"));
    back->setIcon(QIcon(AppIcons::pixmap(AppIcons::chevronLeft, 24, Qt::white)));
    back->setToolTip(QStringLiteral("Back"));
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this, [this] { ExpenseUi::pop(this); });
    bl->addWidget(back);
    bl->addStretch(1);
    // The ring and the download button take turns in the same corner: downloadImage() swaps the
    // button for the ring and finishDownload() swaps them back.
    m_downloadRing = new BusyIndicator(bar, 20, 2);
    m_downloadRing->setColor(Qt::white);
    m_downloadRing->setVisible(false);
    bl->addWidget(m_downloadRing);
    m_downloadButton = new QPushButton;
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setProperty("kind", QStringLiteral("text"));
    m_downloadButton->setIcon(QIcon(AppIcons::pixmap(ReportIcons::download, 24, Qt::white)));
    m_downloadButton->setToolTip(QStringLiteral("Download Image"));
    m_downloadButton->setFixedSize(40, 40);
    connect(m_downloadButton, &QPushButton::clicked, this, &ReceiptViewerScreen::downloadImage);
    bl->addWidget(m_downloadButton);
    col->addWidget(bar);

    // The three pages are added in the order of the Body values: loading, picture, failed.
    m_body = new QStackedWidget;
    auto *loading = new QWidget;
    auto *ll = new QVBoxLayout(loading);
    auto *ring = new BusyIndicator(loading, 40, 3);
    ring->setColor(Qt::white);
    ll->addWidget(ring, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    // A view does not own its scene, so the scene is made a child of the screen to be freed with
    // it.
    m_scene = new QGraphicsScene(this);
    m_view = new ZoomView(m_scene);
    m_view->setObjectName(QStringLiteral("receiptView"));
    m_view->setBackgroundBrush(Qt::black);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setDragMode(QGraphicsView::ScrollHandDrag);
    // Makes scale() keep the picture point under the pointer in place, which is what the wheel
    // zoom in ZoomView relies on.
    m_view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    m_view->setRenderHint(QPainter::SmoothPixmapTransform);
    m_body->addWidget(m_view);
    auto *failed = new QWidget;
    auto *fl = new QVBoxLayout(failed);
    fl->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::brokenImage, 64, QColor(255, 255, 255, 178)));
    fl->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("Failed to load image"));
    text->setObjectName(QStringLiteral("failedText"));
    AppTextStyles::body().withColor(QColor(255, 255, 255, 178)).applyTo(text);
    fl->addWidget(text, 0, Qt::AlignHCenter);
    fl->addStretch(1);
    m_body->addWidget(failed);
    col->addWidget(m_body, 1);

    // Comes last because a refused address switches the page of m_body at once, within this call.
    loadImage();
}

ReceiptViewerScreen::~ReceiptViewerScreen() = default;

SnackBarHost *ReceiptViewerScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

// False both while loading and after a failure; imageFailed() tells those two apart.
bool ReceiptViewerScreen::imageShown() const
{
    return m_body->currentIndex() == kImage;
}

// The view is only scaled, never rotated, so the horizontal factor is the zoom. After loading it
// is whatever the fit gave: a wide picture of 2000 pixels in a view 1000 wide starts at about 0.5.
double ReceiptViewerScreen::zoom() const
{
    return m_view->transform().m11();
}

void ReceiptViewerScreen::zoomBy(double factor)
{
    m_view->scale(factor, factor);
}

// Handles the zoom keys and Escape; other keys go to the base class, which leaves them for the
// parent widget.
void ReceiptViewerScreen::keyPressEvent(QKeyEvent *event)
{
    // The equals key counts as plus because on many keyboards they share a key, so Shift is not
    // needed. The steps 1.25 and 0.8 are inverses: one in and one out restore the zoom.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)
        zoomBy(1.25);
    else if (event->key() == Qt::Key_Minus)
        zoomBy(0.8);
    else if (event->key() == Qt::Key_Escape) {
        // Without a navigator around the screen, Escape does nothing.
        if (Navigator *n = Navigator::of(this))
            n->pop();
    } else
        QWidget::keyPressEvent(event);
}

// Runs once, from the constructor. A refused address fails before any request is made; otherwise
// the spinner stays until the reply finishes, and the page then becomes the picture or the failure
// text.
void ReceiptViewerScreen::loadImage()
{
    const QUrl url(m_url);
    if (!isWebAddress(url)) {
        m_failed = true;
        m_body->setCurrentIndex(kFailed);
        return;
    }
    m_body->setCurrentIndex(kLoading);
    QNetworkReply *reply = m_network->get(plainRequest(url));
    // Passing the screen as context drops this callback when the screen is destroyed, so using the
    // members here is sound.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deletion is deferred because this runs inside the reply's own signal and the reader
        // below still takes its data from the reply.
        reply->deleteLater();
        QImageReader reader(reply);
        // Applies the orientation stored in the picture's metadata, so a photo taken with the
        // camera turned appears upright.
        reader.setAutoTransform(true);
        // A network error and data that cannot be decoded both give a null image, and so share the
        // failure branch below.
        const QImage image = reply->error() == QNetworkReply::NoError ? reader.read() : QImage();
        if (image.isNull()) {
            m_failed = true;
            m_body->setCurrentIndex(kFailed);
            return;
        }
        auto *item = m_scene->addPixmap(QPixmap::fromImage(image));
        item->setTransformationMode(Qt::SmoothTransformation);
        // Limits dragging to the picture's own area.
        m_scene->setSceneRect(item->boundingRect());
        // The fit is computed from the view's size, so its page is made current first. It is done
        // once; a later resize does not fit the picture again.
        m_body->setCurrentIndex(kImage);
        m_view->fitInView(item, Qt::KeepAspectRatio);
    });
}

QString ReceiptViewerScreen::extensionFor(const QString &url)
{
    static const QStringList images = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
                                       QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic")};
    const QString path = QUrl(url).path();
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = segment.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : segment.mid(dot + 1).toLower();
    return images.contains(ext) ? ext : QStringLiteral("jpg");
}

QString ReceiptViewerScreen::downloadFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // mkpath() also succeeds when the folder already exists, so this one call both creates and
    // checks it.
    if (!downloads.isEmpty() && QDir().mkpath(downloads))
        return downloads;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Fetches the address again instead of saving the decoded picture, so the file holds the bytes the
// server sent. It works independently of loadImage() and leaves m_failed alone.
void ReceiptViewerScreen::downloadImage()
{
    // A call during a running download is ignored: no second request, and no second signal.
    if (m_downloading)
        return;
    m_downloading = true;
    m_downloadButton->setVisible(false);
    m_downloadButton->setEnabled(false);
    m_downloadRing->setVisible(true);

    const QUrl url(m_url);
    if (!isWebAddress(url)) {
        // Even a refusal goes through the common end, which brings the button back; folder and
        // file are not read for a failure.
        finishDownload(false, QStringLiteral("Exception: Only web addresses can be downloaded"), {}, {});
        return;
    }
    QNetworkReply *reply = m_network->get(plainRequest(url));
    // The body is streamed into a file that only appears once complete.
    auto file = std::make_shared<std::unique_ptr<QSaveFile>>();
    // These are shared pointers because both reply callbacks use them after this function has
    // returned. An empty failure text means that nothing has gone wrong so far.
    auto folder = std::make_shared<QString>();
    auto failure = std::make_shared<QString>();
    // Opens the file when the first data arrives and may be called repeatedly: the first call does
    // the work, later ones only report whether a file is open. Once a failure is recorded it keeps
    // answering false, so the first reason is the one shown.
    auto begin = [reply, file, folder, failure, url]() -> bool {
        if (*file || !failure->isEmpty())
            return static_cast<bool>(*file);
        // Only status 200 creates a file; the body of a 404 answer is not saved as a picture.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            *failure = QStringLiteral("Exception: Failed to download image: %1").arg(status);
            return false;
        }
        *folder = downloadFolder();
        if (folder->isEmpty()) {
            *failure = QStringLiteral("Exception: Could not determine download directory");
            return false;
        }
        // The clock value is cut to thousands, so 5000123 becomes "expense_receipt_5000" plus the
        // extension. The extension comes from the address asked for, not from one it redirects to.
        const QString name = QStringLiteral("expense_receipt_%1.%2")
                                 .arg(Clock::current().now().micros() / 1000)
                                 .arg(extensionFor(url.toString()));
        *file = std::make_unique<QSaveFile>(QDir(*folder).filePath(name));
        if (!(*file)->open(QIODevice::WriteOnly)) {
            *failure = (*file)->errorString();
            // Dropping the unopened file keeps the rule that a non-null *file can be written to.
            // Its error text is copied out first.
            file->reset();
            return false;
        }
        return true;
    };
    // Writes each portion as it arrives, so a large picture is not gathered in memory.
    connect(reply, &QNetworkReply::readyRead, this, [reply, begin, file, failure] {
        if (!begin()) {
            // The reason is already recorded, so the finished handler that follows the abort
            // reports it and not the abort itself.
            reply->abort();
            return;
        }
        if ((*file)->write(reply->readAll()) < 0) {
            *failure = (*file)->errorString();
            (*file)->cancelWriting();
            reply->abort();
        }
    });
    QPointer<ReceiptViewerScreen> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, begin, file, folder, failure] {
        reply->deleteLater();
        // Status 0 means that no HTTP answer came, for example because the host was not found, so
        // the network's own text is used. An answer such as 404 gets its message from begin()
        // instead.
        if (failure->isEmpty() && reply->error() != QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0)
            *failure = reply->errorString();
        // Needed here too, because a reply with an empty body may finish without readyRead ever
        // having run. The commit below is what moves the temporary file to its final name.
        if (failure->isEmpty() && begin()) {
            const QByteArray rest = reply->readAll();
            if (!rest.isEmpty() && (*file)->write(rest) < 0)
                *failure = (*file)->errorString();
            else if (!(*file)->commit())
                *failure = (*file)->errorString();
        }
        const QString path = *file ? (*file)->fileName() : QString();
        if (!self)
            return;  // closed meanwhile: the file is written all the same
        self->finishDownload(failure->isEmpty(), *failure, *folder, path);
    });
}

// The single end of a download. State and buttons are restored before the signal goes out, so a
// listener may start another download from its handler.
void ReceiptViewerScreen::finishDownload(bool ok, const QString &message, const QString &folder, const QString &file)
{
    m_downloading = false;
    m_downloadRing->setVisible(false);
    m_downloadButton->setVisible(true);
    m_downloadButton->setEnabled(true);
    SnackBar bar;
    bar.floating = true;
    if (ok) {
        bar.message = QStringLiteral("Image saved to ") + folder;
        bar.background = QColor::fromRgba(0xFF4CAF50);
        // One day is 86,400,000 ms, which fits a 32-bit int.
        bar.durationMs = 24 * 3600 * 1000;  // stays until dismissed or used
        bar.actionLabel = QStringLiteral("Open");
        // Captures the path by value, since the action runs long after the reference parameter is
        // gone.
        bar.onAction = [file] { DesktopOpener::instance().openFile(file); };
    } else {
        bar.message = QStringLiteral("Failed to download image: ") + message;
        bar.background = QColor::fromRgba(0xFFF44336);
        log::error(bar.message);
    }
    snackBars()->show(bar);
    emit downloadFinished(ok, bar.message);
}

}  // namespace quorvel

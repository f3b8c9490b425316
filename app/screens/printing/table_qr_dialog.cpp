/*
 * Builds a card that shows one table's QR code and saves it as a PDF on request. The constructor
 * derives the QR text once, encodes it into the view and starts an asynchronous lookup of the
 * restaurant name, which fills a hidden label when it arrives. Saving draws the symbol again at a
 * higher resolution, looks the name up anew, passes both to TableQrSheet and reports the outcome
 * in a snack bar. The card never closes itself: it emits closeRequested, which open() connects to
 * the overlay around it.
 */
#include "app/screens/printing/table_qr_dialog.h"

#include "app/build_config.h"
#include "app/screens/printing/qr_code_view.h"
#include "app/services/table_qr_sheet.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/utils/file_opener.h"
#include "app/utils/log.h"
#include "app/utils/screen_utils.h"
#include "app/utils/settings_override.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar_host.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

QLabel *styledLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(style.font());
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return l;
}

}  // namespace

TableQrDialog::TableQrDialog(Table table, QString organizationSlug, QWidget *parent)
    : QFrame(parent)
    , m_table(std::move(table))
    , m_slug(std::move(organizationSlug))
{
    setObjectName(QStringLiteral("TableQrDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#TableQrDialog { background: white; border-radius: 16px; }"));
    // Has to be set before the QR view is built further down, because that view encodes this text.
    // The table and the slug are already in place from the initialiser list.
    m_content = TableQrSheet::content(buildSetting(build_config::kDineInBaseUrl, "QUORVEL_DINE_IN_BASE_URL"), m_slug, m_table);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("qrHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("QFrame#qrHeader { background: %1; border-top-left-radius: 16px; border-top-right-radius: 16px; }")
                              .arg(cssColor(AppColors::primary())));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 8, 12);
    auto *qrIcon = new QLabel(header);
    qrIcon->setPixmap(AppIcons::pixmap(AppIcons::qrCode, 22, Qt::white));
    headerRow->addWidget(qrIcon);
    headerRow->addWidget(styledLabel(QStringLiteral("Table QR Code"), AppFonts::heading6(), Qt::white, header));
    headerRow->addStretch(1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 22, Qt::white)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &TableQrDialog::closeRequested);
    headerRow->addWidget(close);
    col->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 16);
    body->setSpacing(12);
    auto *badge = styledLabel(QStringLiteral("TABLE ") + m_table.tableNumber, AppFonts::labelLarge(), Qt::black, this);
    badge->setObjectName(QStringLiteral("tableBadge"));
    // Replaces the whole style sheet that styledLabel set, so the text colour has to be given
    // again here.
    badge->setStyleSheet(QStringLiteral("color: black; background: white; border: 2px solid black; border-radius: 4px; padding: 6px 16px;"));
    body->addWidget(badge, 0, Qt::AlignHCenter);
    // Starts empty and hidden, so the layout reserves no room for it. It stays that way when the
    // lookup yields no name.
    m_nameLabel = styledLabel(QString(), AppFonts::bodyMedium(), QColor::fromRgb(0x616161), this);
    m_nameLabel->setObjectName(QStringLiteral("restaurantName"));
    m_nameLabel->hide();
    body->addWidget(m_nameLabel, 0, Qt::AlignHCenter);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("qrBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#qrBox { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }"));
    box->setFixedSize(240, 240);
    m_qrView = new QrCodeView(QrCode::encode(m_content.toUtf8()), Qt::black, 1.0, box);
    // Placed by hand, as the box has no layout: 240 minus 12 on each side leaves 216. This white
    // border is the symbol's margin, since the view adds none. A change of the size here also
    // concerns captureQrCode(), which repeats the 216.
    m_qrView->setGeometry(12, 12, 216, 216);
    body->addWidget(box, 0, Qt::AlignHCenter);
    body->addWidget(styledLabel(TableQrSheet::managedByLine(buildSetting(build_config::kWebsiteUrl, "QUORVEL_WEBSITE_URL")),
                                AppFonts::bodySmall(), QColor::fromRgb(0x757575), this),
                    0, Qt::AlignHCenter);
    col->addLayout(body);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    auto *closeText = new QPushButton(QStringLiteral("Close"), this);
    closeText->setObjectName(QStringLiteral("closeTextButton"));
    closeText->setProperty("kind", QStringLiteral("outlined"));
    connect(closeText, &QPushButton::clicked, this, &TableQrDialog::closeRequested);
    footer->addWidget(closeText, 1);
    m_downloadButton = new QPushButton(QIcon(AppIcons::pixmap(AppIcons::fileDownload, 18, Qt::white)),
                                       QStringLiteral("Download PDF"), this);
    m_downloadButton->setObjectName(QStringLiteral("downloadPdfButton"));
    // A layout inside the button keeps the spinner centred at any button width. The button's own
    // text and icon are not part of it, so setSaving() clears them while the spinner shows.
    auto *downloadLayout = new QHBoxLayout(m_downloadButton);
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusyIndicator(m_downloadButton, 18, 2);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
    downloadLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The empty callback drops the returned path, because saveQrCode() itself shows the message
    // and emits the signals.
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { QCoro::connect(saveQrCode(), this, [](const QString &) {}); });
    footer->addWidget(m_downloadButton, 1);
    col->addLayout(footer);

    // The lookup is asynchronous and may finish after the card has been closed, in which case the
    // guarded pointer reads null and the label is left alone.
    QPointer<TableQrDialog> self(this);
    QCoro::connect(restaurantName(), this, [self](const std::optional<QString> &name) {
        if (!self || !name)
            return;
        self->m_nameLabel->setText(*name);
        self->m_nameLabel->show();
    });
}

// Touches no member of the dialog, only the storage singleton, so it does not depend on the dialog
// still being there after the await. A standard exception is logged and turned into "no name",
// which lets the card and the PDF go on without one.
QCoro::Task<std::optional<QString>> TableQrDialog::restaurantName() const
{
    try {
        co_await StorageManager::instance().initialize();
        co_return StorageManager::instance().getOrganizationName();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error getting restaurant name: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// Renders from the symbol data rather than grabbing the widget, so the result does not depend on
// the widget's size or visibility. The caller hands an empty result on to generatePdf() as it is.
std::optional<QImage> TableQrDialog::captureQrCode() const
{
    if (!m_qrView || m_qrView->code().isNull()) {
        log::error(QStringLiteral("Error capturing QR code: no symbol"));
        return std::nullopt;
    }
    // Four times the on-screen side of 216, which gives 864 × 864 pixels.
    return m_qrView->render(216 * 4);
}

// Switches the flag and the button together. The flag is set first, so it holds the right state
// even when there is no button to update.
void TableQrDialog::setSaving(bool saving)
{
    m_saving = saving;
    if (!m_downloadButton)
        return;
    m_downloadButton->setEnabled(!saving);
    m_downloadButton->setText(saving ? QString() : QStringLiteral("Download PDF"));
    m_downloadButton->setIcon(saving ? QIcon() : QIcon(AppIcons::pixmap(AppIcons::fileDownload, 18, Qt::white)));
    m_spinner->setVisible(saving);
}

QCoro::Task<QString> TableQrDialog::saveQrCode()
{
    // A second call during a running save returns an empty path at once, the same value as a
    // failure. No await lies between this test and setSaving(true), so two calls on the GUI thread
    // cannot both get through.
    if (m_saving)
        co_return QString();
    setSaving(true);
    QPointer<TableQrDialog> self(this);
    // Assigned only once save() has returned, so a standard exception thrown on the way leaves it
    // empty for the caller.
    QString path;
    QString failure;
    try {
        const std::optional<QImage> capture = captureQrCode();
        const std::optional<QString> name = co_await restaurantName();
        const QByteArray pdf = TableQrSheet::generatePdf(
            m_table.tableNumber, name, capture,
            TableQrSheet::managedByLine(buildSetting(build_config::kWebsiteUrl, "QUORVEL_WEBSITE_URL")));
        path = TableQrSheet::save(pdf, TableQrSheet::fileName(m_table.tableNumber));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        log::error(QStringLiteral("Error saving QR code PDF: ") + failure);
    }
    if (!self)
        co_return path;  // closed while saving: the file is written, no message
    // May be null, and then no message is shown, while the signals and the returned path still
    // tell the outcome.
    SnackBarHost *host = SnackBarHost::of(this);
    if (failure.isEmpty()) {
        if (host) {
            SnackBar bar;
            bar.title = QStringLiteral("✅ QR code saved as PDF: ") + QFileInfo(path).fileName();
            bar.message = QStringLiteral("Location: ") + path;
            bar.background = AppColors::success();
            bar.durationMs = 5000;
            bar.actionLabel = QStringLiteral("Open");
            // Captures the path by value, because the snack bar stays up for five seconds while
            // the dialog is asked to close right below.
            bar.onAction = [path] { FileOpener::openOrReveal(path); };
            host->show(bar);
        }
        emit saved(path);
        setSaving(false);
        // Emitted last, as it can end the dialog; only the local path is used afterwards. The
        // failure branch does not emit it, so the card stays open for another try.
        emit closeRequested();
    } else {
        if (host) {
            SnackBar bar;
            bar.message = QStringLiteral("Failed to save QR code: ") + failure;
            bar.background = AppColors::error();
            bar.durationMs = 3000;
            host->show(bar);
        }
        setSaving(false);
    }
    co_return path;
}

ModalOverlay *TableQrDialog::open(QWidget *anchor, const Table &table, const QString &organizationSlug)
{
    // Created without a parent, so it belongs to this function until an overlay has been opened
    // around it.
    auto *dialog = new TableQrDialog(table, organizationSlug);
    // The pixel limit is lifted so that the shares decide: a 1000 × 800 window allows a card 900
    // wide and at most 640 high.
    ModalOverlay::Options options;
    // 90 % of the window wide, at most 80 % of it high.
    options.maxContentWidth = QWIDGETSIZE_MAX;
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.fitScrolledContent = true;
    options.maxHeightShare = 0.8;
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options);
    if (!overlay) {
        // Without an overlay nothing else owns the dialog, so it is deleted here and the caller
        // gets null.
        delete dialog;
        return nullptr;
    }
    QObject::connect(dialog, &TableQrDialog::closeRequested, overlay, [overlay] { overlay->close(); });
    return overlay;
}

}  // namespace quorvel

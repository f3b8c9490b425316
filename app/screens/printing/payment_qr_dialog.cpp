/*
 * Shows a QR code with which a customer pays an order by UPI, or a notice when no UPI ID is found.
 * The dialog starts on a loading page while a coroutine asks the callbacks in Sources for the ID,
 * the payee name and the logo. It then builds the payment link and adds the matching page to a
 * stacked layout. Because loading can outlast the dialog, the coroutine checks that the dialog
 * still exists after every wait. The QR card is placed by hand and laid out again on each resize.
 * Close buttons just emit a signal, which the opening function connects to the overlay.
 */
#include "app/screens/printing/payment_qr_dialog.h"

#include "app/providers/organization_provider.h"
#include "app/root_view.h"
#include "app/screens/printing/qr_code_view.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/screen_utils.h"
#include "app/utils/storage_manager.h"
#include "app/utils/upi_payment.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// Colour is written into the sheet once, so these labels keep the colour they were built with. The
// transparent background lets the panel behind show through.
QLabel *label(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(style.font());
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return l;
}

QToolButton *closeButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("closeButton"));
    // The pixmap has its colour drawn in, so a theme change needs a new icon and not just a new
    // style; the function builds one each time it runs.
    followTheme(b, QStringLiteral("icon"), [=] { b->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 22, AppColors::getTextSecondaryColor()))); });
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// Binds each source to the running application. The callables look up the store or the root view
// when they are called, not when this struct is made, so they see the state at that moment.
PaymentQrDialog::Sources PaymentQrDialog::Sources::fromApplication()
{
    Sources s;
    s.openPreferences = [] { return StorageManager::instance().initialize(); };
    s.storedUpiId = [] { return StorageManager::instance().getOrganizationUpiId(); };
    s.loadOrganization = []() -> QCoro::Task<void> {
        RootView *root = RootView::current();
        // Without a root view there is no provider to ask; the task ends normally and the caller
        // goes on with what it has.
        if (!root)
            co_return;
        OrganizationProvider &organization = root->scope().get<OrganizationProvider>();
        co_await organization.loadOrganizationData();
    };
    s.configUpiId = []() -> std::optional<QString> {
        RootView *root = RootView::current();
        if (!root)
            return std::nullopt;
        const Json value = root->scope().get<OrganizationProvider>().getConfigField(QStringLiteral("upi_id"));
        if (value.is_null())
            return std::nullopt;
        // A string is taken as it is, because dump() would wrap it in quotes. Other JSON types are
        // turned into their text, so the number 12345 becomes "12345".
        if (value.is_string())
            return QString::fromStdString(value.get<std::string>());
        return QString::fromStdString(value.dump());
    };
    s.organizationName = [] { return StorageManager::instance().getOrganizationName(); };
    s.logoUrl = [] { return StorageManager::instance().getOrganizationLogo(); };
    return s;
}

// The order and items are taken by value and kept, because loading may finish after the caller's
// own objects are gone.
PaymentQrDialog::PaymentQrDialog(Order order, QList<OrderItem> orderItems, Sources sources, QWidget *parent)
    : QFrame(parent)
    , m_order(std::move(order))
    , m_items(std::move(orderItems))
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("PaymentQrDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#PaymentQrDialog { background: %1; border-radius: 20px; }")
                      .arg(cssColor(AppColors::getSurfaceColor())); });
    // The first page added to a stacked layout becomes the current one, so the loading state shows
    // without being selected.
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(buildLoadingState());
    // The coroutine runs at once, up to its first real wait. If nothing has to wait, it reaches
    // showState during this call, so the stack must already exist.
    QCoro::connect(loadData(), this, [] {});
}

// The side follows the window width within limits that keep the code readable and the card inside
// the dialog. A mobile window 320 wide gives 256, and 360 gives 288, cut to 280. A larger window
// of 800 gives 320, and 1000 gives 400, cut to 350.
int PaymentQrDialog::qrCardSide(int windowWidth)
{
    if (ScreenUtils::isMobile(windowWidth))
        return std::clamp(static_cast<int>(0.8 * windowWidth), 200, 280);
    return std::clamp(static_cast<int>(0.4 * windowWidth), 250, 350);
}

// Looks for the UPI ID in order of cost: the stored value first, then the organization record,
// which is loaded just when the stored value is missing or empty. Any source may be unset and then
// counts as having no value.
QCoro::Task<void> PaymentQrDialog::loadData()
{
    // Turns null when the dialog is destroyed. After each co_await it must be tested before any
    // member is touched, since the cashier may have closed the dialog during the wait.
    QPointer<PaymentQrDialog> self(this);
    try {
        if (m_sources.openPreferences)
            co_await m_sources.openPreferences();
        if (!self)
            co_return;
        // Read after the preferences have been opened, since the value comes from them.
        m_upiId = m_sources.storedUpiId ? m_sources.storedUpiId() : std::nullopt;
        if ((!m_upiId || m_upiId->isEmpty()) && m_sources.loadOrganization) {
            // Not stored: the configuration holds it once the record is here;
            // without the record the dialog would call a set UPI id missing.
            co_await m_sources.loadOrganization();
            if (!self)
                co_return;
        }
        // Tested again because a stored ID, when there is one, takes precedence over the
        // configured one.
        if (!m_upiId || m_upiId->isEmpty())
            m_upiId = m_sources.configUpiId ? m_sources.configUpiId() : std::nullopt;
        m_payeeName = (m_sources.organizationName ? m_sources.organizationName() : std::nullopt)
                          .value_or(QStringLiteral("Restaurant"));
        m_logoUrl = m_sources.logoUrl ? m_sources.logoUrl() : std::nullopt;
        m_amount = UpiPayment::amount(m_order, m_items);
        // Returns here so that the fallback page at the end does not replace the QR page.
        if (m_upiId && !m_upiId->isEmpty()) {
            generateQrCode();
            co_return;
        }
    } catch (const std::exception &e) {
        // A source that throws is logged, and control goes on to the notice below, so the spinner
        // does not turn forever. No member is used here, as the dialog may already be gone.
        log::error(QStringLiteral("Payment QR: ") + QString::fromUtf8(e.what()));
    }
    // Tested once more because an exception thrown by an awaited task skips the checks inside the
    // try block.
    if (self)
        showState(State::NoUpiId);
}

// Guards the QR page, which dereferences the UPI ID and the amount without checks of its own. The
// link must be set before showState, because building the page encodes it.
void PaymentQrDialog::generateQrCode()
{
    if (!m_upiId || m_upiId->isEmpty() || !m_amount)
        return;
    m_link = UpiPayment::link(*m_upiId, m_payeeName, *m_amount, m_order.orderNumber);
    showState(State::Qr);
}

void PaymentQrDialog::showState(State state)
{
    m_state = state;
    // Pages are built when first needed, since the QR page depends on loaded values. A state
    // without a page here leaves the current one showing.
    QWidget *page = state == State::Qr ? buildQrCodeContent() : state == State::NoUpiId ? buildNoUpiIdState() : nullptr;
    if (page) {
        // A page has to be in the stack before it can be made current. The loading page stays in
        // the stack, hidden.
        m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
    }
}

// Runs inside the constructor before any source has been asked, so it must not use loaded values.
QWidget *PaymentQrDialog::buildLoadingState()
{
    auto *page = new QWidget(this);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 40, 32, 40);
    col->setSpacing(16);
    auto *spinner = new BusyIndicator(page, 40, 4);
    spinner->setColor(AppColors::primary());
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *text = label(QStringLiteral("Generating payment QR code..."), AppFonts::bodyMedium(),
                       AppColors::getTextSecondaryColor(), page);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    return page;
}

QWidget *PaymentQrDialog::buildNoUpiIdState()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("noUpiIdState"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 32, 32, 24);
    col->setSpacing(12);
    auto *icon = new QLabel(page);
    icon->setPixmap(AppIcons::pixmap(AppIcons::error, 56, AppColors::error()));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = label(QStringLiteral("UPI ID Not Configured"), AppFonts::heading5(), AppColors::getTextPrimaryColor(), page);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = label(QStringLiteral("Please configure UPI ID in Organization Settings to enable payment QR codes."),
                       AppFonts::bodyMedium(), AppColors::getTextSecondaryColor(), page);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close"), page);
    close->setObjectName(QStringLiteral("closeTextButton"));
    // The dialog does not close itself; it emits closeRequested and leaves closing to whoever
    // opened it.
    connect(close, &QPushButton::clicked, this, &PaymentQrDialog::closeRequested);
    col->addWidget(close, 0, Qt::AlignHCenter);
    return page;
}

// Needs the UPI ID, the amount and the link to be set, which generateQrCode sees to. The content
// sits in a scroll area so that a low window can still reach all of it.
QWidget *PaymentQrDialog::buildQrCodeContent()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("qrState"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The second selector reaches the page inside the viewport; both must be transparent for the
    // dialog's own surface colour to show.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent; setWidget at the end hands it to the scroll area.
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Scan to Pay"), AppFonts::heading5(), AppColors::getTextPrimaryColor(), page));
    header->addStretch(1);
    auto *close = closeButton(page);
    connect(close, &QToolButton::clicked, this, &PaymentQrDialog::closeRequested);
    header->addWidget(close);
    col->addLayout(header);

    col->addWidget(label(QStringLiteral("Scan with any UPI app"), AppFonts::bodySmall(), AppColors::getTextSecondaryColor(), page),
                   0, Qt::AlignHCenter);
    auto *apps = new QHBoxLayout;
    // A stretch goes before each name and one more after the last, so the four names are set apart
    // by equal flexible space, edges included.
    for (const char *name : {"GPay", "BHIM", "Paytm", "PhonePe"}) {
        apps->addStretch(1);
        apps->addWidget(label(QString::fromLatin1(name), AppFonts::labelMedium(), AppColors::getTextPrimaryColor(), page));
    }
    apps->addStretch(1);
    col->addLayout(apps);

    auto *amountPanel = new QFrame(page);
    amountPanel->setObjectName(QStringLiteral("amountPanel"));
    amountPanel->setAttribute(Qt::WA_StyledBackground, true);
    amountPanel->setStyleSheet(QStringLiteral("QFrame#amountPanel { background: %1; border-radius: 12px; }")
                                   .arg(cssColor(AppColors::withOpacity(AppColors::primary(), 0.1))));
    auto *amountRow = new QHBoxLayout(amountPanel);
    amountRow->setContentsMargins(16, 12, 16, 12);
    auto *amountCol = new QVBoxLayout;
    amountCol->addWidget(label(QStringLiteral("Amount to Pay"), AppFonts::bodySmall(), AppColors::getTextSecondaryColor(), amountPanel));
    auto *amount = label(Money::rupees(*m_amount), AppFonts::priceLarge(), AppColors::getTextPrimaryColor(), amountPanel);
    amount->setObjectName(QStringLiteral("amountText"));
    amountCol->addWidget(amount);
    amountRow->addLayout(amountCol);
    amountRow->addStretch(1);
    auto *badge = label(QStringLiteral("Order #%1").arg(m_order.orderNumber), AppFonts::labelMedium(), Qt::white, amountPanel);
    badge->setObjectName(QStringLiteral("orderBadge"));
    // Replaces the sheet from label(), so the text colour is given again along with the filled
    // background.
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 4px 10px;")
                             .arg(cssColor(AppColors::primary())));
    amountRow->addWidget(badge);
    col->addWidget(amountPanel);

    // The QR card: white, an inner margin of 16, the symbol filling the rest;
    // the logo square over the centre is covered by level H's redundancy.
    m_qrCard = new QFrame(page);
    m_qrCard->setObjectName(QStringLiteral("qrCard"));
    m_qrCard->setAttribute(Qt::WA_StyledBackground, true);
    m_qrCard->setStyleSheet(QStringLiteral("QFrame#qrCard { background: white; border-radius: 12px; }"));
    // Dark modules in a fixed colour on a white card, whatever the theme, keep the contrast that
    // scanners rely on.
    m_qrView = new QrCodeView(QrCode::encode(m_link.toUtf8()), QColor::fromRgba(0xFF212121), 0.5, m_qrCard);
    // Without a logo address no square is made, and layoutQrCard leaves that step out.
    if (m_logoUrl && !m_logoUrl->isEmpty()) {
        auto *square = new QFrame(m_qrCard);
        square->setObjectName(QStringLiteral("logoSquare"));
        square->setAttribute(Qt::WA_StyledBackground, true);
        square->setStyleSheet(QStringLiteral("QFrame#logoSquare { background: white; border: 1px solid #E0E0E0; }"));
        auto *image = new NetworkImage(square);
        image->setObjectName(QStringLiteral("logoImage"));
        image->setFit(NetworkImage::Fit::Contain);
        // Captures nothing, so one function can serve both the waiting and the failed image. The
        // icon is 0.4 of the width but at least 8: a width of 50 gives 20, and 15 gives 6, raised
        // to 8.
        auto placeholder = [](QPainter &p, const QRect &r) {
            p.fillRect(r, QColor::fromRgba(0xFFEEEEEE));
            const int icon = std::max(8, static_cast<int>(r.width() * 0.4));
            p.drawPixmap(r.center().x() - icon / 2, r.center().y() - icon / 2,
                         AppIcons::pixmap(AppIcons::business, icon, QColor::fromRgba(0xFF9E9E9E)));
        };
        image->setPlaceholderPainter(placeholder);
        image->setErrorPainter(placeholder);
        // Set after both painters, so they are in place before loading begins.
        image->setUrl(*m_logoUrl);
        // layoutQrCard dereferences this layout to set the margins in proportion to the card, so
        // the square must have one.
        auto *squareLayout = new QVBoxLayout(square);
        squareLayout->setContentsMargins(0, 0, 0, 0);
        squareLayout->addWidget(image);
        m_logoSquare = square;
    }
    col->addWidget(m_qrCard, 0, Qt::AlignHCenter);

    auto *upiRow = new QHBoxLayout;
    upiRow->addStretch(1);
    auto *walletIcon = new QLabel(page);
    walletIcon->setPixmap(AppIcons::pixmap(AppIcons::wallet, 18, AppColors::getTextSecondaryColor()));
    upiRow->addWidget(walletIcon);
    auto *upi = label(*m_upiId, AppFonts::bodyMedium(), AppColors::getTextSecondaryColor(), page);
    upi->setObjectName(QStringLiteral("upiIdText"));
    upi->setMaximumWidth(320);
    // Measured with the label's own font, hence after label() has set it. An ID wider than 320 px
    // ends in an ellipsis on screen, while the link holds it in full.
    upi->setText(upi->fontMetrics().elidedText(*m_upiId, Qt::ElideRight, 320));
    upiRow->addWidget(upi);
    upiRow->addStretch(1);
    col->addLayout(upiRow);
    col->addStretch(1);

    scroll->setWidget(page);
    // No layout manages what lies inside the card, so it is placed here once rather than waiting
    // for a resize that may not come.
    layoutQrCard();
    return scroll;
}

// Sizes the card and places its children by hand. For a side of 350 the symbol is 318 wide at
// offset 16, the logo square is 52 wide at offset 149, and its inner margin is 5.
void PaymentQrDialog::layoutQrCard()
{
    // Resize events also arrive while the loading page or the notice is showing, when there is no
    // card to lay out.
    if (!m_qrCard || !m_qrView)
        return;
    const int side = qrCardSide(ScreenUtils::getScreenSize(this).width());
    m_qrCard->setFixedSize(side, side);
    m_qrView->setGeometry(16, 16, side - 32, side - 32);
    if (m_logoSquare) {
        const int logo = static_cast<int>(0.15 * side);
        m_logoSquare->setGeometry((side - logo) / 2, (side - logo) / 2, logo, logo);
        const int inset = std::max(1, static_cast<int>(0.015 * side));
        m_logoSquare->layout()->setContentsMargins(inset, inset, inset, inset);
        // The square and the symbol are siblings that overlap, so the square must be on top to be
        // seen.
        m_logoSquare->raise();
    }
}

void PaymentQrDialog::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutQrCard();
}

ModalOverlay *PaymentQrDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems)
{
    auto *dialog = new PaymentQrDialog(order, orderItems, Sources::fromApplication());
    ModalOverlay::Options options;
    // 90 % of the window wide, at most 85 % of it high.
    options.maxContentWidth = QWIDGETSIZE_MAX;
    // With the pixel limit above lifted, this share alone decides the width.
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.fitScrolledContent = true;
    options.maxHeightShare = 0.85;
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options);
    // The dialog was made without a parent and no overlay took it over, so it has to be deleted
    // here.
    if (!overlay) {
        delete dialog;
        return nullptr;
    }
    // With the overlay as context, the connection ends with it, so the lambda cannot run on a
    // destroyed overlay.
    QObject::connect(dialog, &PaymentQrDialog::closeRequested, overlay, [overlay] { overlay->close(); });
    return overlay;
}

}  // namespace quorvel

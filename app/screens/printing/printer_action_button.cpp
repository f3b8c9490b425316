/*
 * Drives a print button whose look and click action depend on a stored default printer and on
 * whether that printer last answered. Status checks set `m_isConnected` and `m_printerType`,
 * `applyLook` turns the flags into text, icon and colours, and `handleClick` picks a route from
 * them: print, connect then print, or ask for a printer. The work runs in coroutines on the button
 * itself, which may be destroyed during any wait. They therefore take a QPointer to `m_lifetime`
 * before waiting and test it before touching members again.
 */
#include "app/screens/printing/printer_action_button.h"

#include "app/screens/printing/printer_selection_bottom_sheet.h"
#include "app/services/app_lifecycle.h"
#include "app/services/print_feedback.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/services/thermal_printer_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

namespace quorvel {

namespace {

// A snapshot of one default printer's settings. `exists` is the store's own answer and does not
// promise that the optionals are filled, so callers test those separately.
struct StoredPrinter {
    std::optional<QString> name, address, type;
    bool exists = false;
};

// The braces fill StoredPrinter by position, so the order must stay name, address, type, exists.
StoredPrinter storedPrinter(PrinterActionType kind)
{
    StorageManager &store = StorageManager::instance();
    if (kind == PrinterActionType::kot)
        return {store.getDefaultKotPrinterName(), store.getDefaultKotPrinterAddress(), store.getDefaultKotPrinterType(),
                store.hasDefaultKotPrinter()};
    return {store.getDefaultBillPrinterName(), store.getDefaultBillPrinterAddress(), store.getDefaultBillPrinterType(),
            store.hasDefaultBillPrinter()};
}

}  // namespace

PrinterActionButton::PrinterActionButton(PrinterActionType type, const Order &order, const QList<OrderItem> &orderItems,
                                         QWidget *parent)
    : QPushButton(parent)
    , m_type(type)
    , m_order(order)
    , m_orderItems(orderItems)
{
    setObjectName(QStringLiteral("PrinterActionButton"));
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    // The spinner stands at the left edge, where the symbol is otherwise.
    m_spinner = new BusyIndicator(this, 16, 2);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
    row->addWidget(m_spinner);
    row->addStretch(1);
    // Both flags are needed: a print on an already connected printer leaves the button enabled,
    // and then `m_isPrinting` alone stops a second click.
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_isConnecting && !m_isPrinting)
            handlePrintOrConnect();
    });
    // A hidden button skips the probe when the application resumes.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumed, this, [this] {
        if (isVisible())
            checkPrinterStatus();
    });
    applyLook();
}

PrinterActionButton::~PrinterActionButton()
{
    // A status check still waiting for the printer ends here, before any
    // member goes (see m_lifetime).
    m_lifetime.reset();
}

// The flag limits this to the first show; hiding and showing the button again starts no new check.
// The timer has the button as context, so nothing runs if it is destroyed first.
void PrinterActionButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] { checkPrinterStatus(); });
}

// Connecting is tested first, so it hides the connected state: status checks that run during a
// connection attempt may change `m_isConnected`, yet the label stays "Connecting..." until that
// flag is cleared.
QString PrinterActionButton::buttonLabel() const
{
    if (m_isConnecting)
        return QStringLiteral("Connecting...");
    if (!m_isConnected)
        return QStringLiteral("Connect");
    return m_type == PrinterActionType::kot ? QStringLiteral("Print KOT") : QStringLiteral("Print Bill");
}

// Derives the whole look from `m_isConnecting`, `m_isConnected` and `m_printerType`, so it must
// run after a change to any of them. Only connecting disables the button.
void PrinterActionButton::applyLook()
{
    ++m_redraws;
    const QString label = buttonLabel();
    setText(label);
    setEnabled(!m_isConnecting);
    m_spinner->setVisible(m_isConnecting);
    if (m_isConnecting) {
        setIcon(QIcon());
    } else {
        const QColor front = m_isConnected ? QColor(Qt::white) : AppColors::getTextPrimaryColor();
        char16_t glyph = AppIcons::print;
        // An unset type equals neither string, so a button without a known printer type keeps the
        // plain print glyph.
        if (m_printerType == QLatin1String("bluetooth"))
            glyph = m_isConnected ? AppIcons::bluetoothConnected : AppIcons::bluetooth;
        else if (m_printerType == QLatin1String("usb"))
            glyph = AppIcons::usb;
        // The not-connected symbol is the outlined look: the same glyph, faded.
        setIcon(QIcon(AppIcons::pixmap(glyph, 18, m_isConnected ? front : AppColors::withOpacity(front, 0.6))));
    }
    QString style;
    if (m_isConnecting)
        style = QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }")
                    .arg(cssColor(AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.5)));
    else if (m_isConnected)
        style = QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }")
                    .arg(cssColor(AppColors::primary()));
    else
        style = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; }")
                    // The secondary text colour thinned, so the primary-coloured label reads on it
                    // in both themes (at full strength the two are nearly the same dark grey).
                    .arg(cssColor(AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.25)),
                         cssColor(AppColors::getTextPrimaryColor()));
    // The text style first: its own colour gives way to the state's.
    setStyleSheet(QStringLiteral("QPushButton { ") + AppTextStyles::button().css() + QStringLiteral(" } ") + style);
    setToolTip(label);
}

void PrinterActionButton::paintEvent(QPaintEvent *)
{
    // One line, cut with an ellipsis when the button is too narrow.
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The icon takes its width plus 4 px from the contents area: with 120 px of contents and a 16
    // px icon, the text gets 100 px. `qMax` below keeps the room from going negative on a very
    // narrow button.
    const int iconRoom = opt.icon.isNull() ? 0 : opt.iconSize.width() + 4;
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).width() - iconRoom;
    opt.text = opt.fontMetrics.elidedText(text(), Qt::ElideRight, qMax(0, room));
    p.drawControl(QStyle::CE_PushButton, opt);
}

// Also clears `m_isChecking`, since this is how a check ends when no usable printer is stored or
// an error occurred. If the flag stayed set, every later check would be dropped.
void PrinterActionButton::resetToDisconnected()
{
    m_isConnected = false;
    m_printerType.reset();
    m_isChecking = false;
    applyLook();
}

void PrinterActionButton::setConnecting(bool connecting)
{
    m_isConnecting = connecting;
    applyLook();
}

QCoro::Task<void> PrinterActionButton::checkPrinterStatus()
{
    co_await checkPrinterStatus(PrintDeadline::forAttempt());
}

QCoro::Task<void> PrinterActionButton::checkPrinterStatus(PrintDeadline deadline)
{
    // A dropped call returns without emitting `statusChecked`, so awaiting it does not mean that a
    // fresh result is in.
    if (m_isChecking)
        co_return;
    QPointer<QObject> self(m_lifetime.get());
    // Set before the first wait, so that a second call arriving during that wait already sees it.
    m_isChecking = true;
    applyLook();
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        if (!self)
            co_return;
        const StoredPrinter stored = storedPrinter(m_type);
        if (!stored.exists || !stored.address || !stored.name) {
            resetToDisconnected();
        } else {
            const PrintDeadline probeLimit = deadline.endingWith(m_lifetime.get());
            const bool available = co_await ThermalPrinterDiscoveryService::isPrinterAvailable(*stored.address, probeLimit);
            if (!self)
                co_return;
            if (available != m_isConnected || stored.type != m_printerType) {
                m_isConnected = available;
                m_printerType = stored.type;
            }
            m_isChecking = false;
            applyLook();
        }
    } catch (const std::exception &e) {
        // Logging uses no member, so it can come before the test that the button still exists.
        log::error(QStringLiteral("Error checking printer status: ") + PrintFeedback::failureText(e));
        if (self)
            resetToDisconnected();
    }
    if (self)
        emit statusChecked();
}

QCoro::Task<void> PrinterActionButton::handleDefaultPrint(std::optional<DiscoveredThermalPrinter> printer,
                                                           PrintDeadline attempt)
{
    if (m_type == PrinterActionType::kot)
        co_await ThermalPrinterService::printKot(this, m_order, m_orderItems, printer, attempt);
    else
        co_await ThermalPrinterService::printBill(this, m_order, m_orderItems, printer, attempt);
}

// Failures to reach the printer are logged and not passed on; the caller learns the outcome from
// `m_isConnected`, which the closing status check updates. That check shares `attempt`, so it gets
// only the time left. Unlike the status check, this also requires a stored type, and without one
// it returns before any check.
QCoro::Task<void> PrinterActionButton::connectToPrinter(PrintDeadline attempt)
{
    QPointer<QObject> self(m_lifetime.get());
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        const StoredPrinter stored = storedPrinter(m_type);
        if (!stored.name || !stored.address || !stored.type)
            co_return;
        co_await ThermalPrinterDiscoveryService::getPrinterForPrinting(*stored.address, *stored.name, attempt);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error connecting to printer: ") + PrintFeedback::failureText(e));
    }
    if (self)
        co_await checkPrinterStatus(attempt);
}

QCoro::Task<void> PrinterActionButton::handlePrintOrConnect()
{
    // One click, one print: the button takes no further click until this one
    // is handled (the window around it stays in use).
    QPointer<QObject> self(m_lifetime.get());
    // Cleared on both the normal and the throwing path below; left set, it would make the button
    // ignore clicks for good.
    m_isPrinting = true;
    try {
        co_await handleClick();
    } catch (...) {
        if (self)
            m_isPrinting = false;
        throw;
    }
    if (self)
        m_isPrinting = false;
}

QCoro::Task<void> PrinterActionButton::handleClick()
{
    QPointer<QObject> self(m_lifetime.get());
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    if (!self)
        co_return;
    const StoredPrinter stored = storedPrinter(m_type);
    const PrinterSelectionType kind =
        m_type == PrinterActionType::kot ? PrinterSelectionType::kot : PrinterSelectionType::bill;
    // The connected state is the result of the last check, not a new probe, so this route prints
    // at once without showing "Connecting...".
    if (stored.exists && m_isConnected) {
        co_await handleDefaultPrint();
    } else if (stored.exists) {
        setConnecting(true);
        // Connecting and printing are one attempt with one time limit.
        const PrintDeadline attempt = PrintDeadline::forAttempt();
        try {
            // A USB printer skips the connection step and its probe: the print itself is the test.
            if (stored.type == QLatin1String("usb")) {
                co_await handleDefaultPrint(std::nullopt, attempt);
            } else {
                co_await connectToPrinter(attempt);
                if (self && m_isConnected)
                    co_await handleDefaultPrint(std::nullopt, attempt);
                else if (self && attempt.hasExpired())
                    PrintFeedback::failure(this, ThermalPrinterService::failurePrefix(kind)
                                                     + PrintFeedback::failureText(attempt.expired()));
            }
        } catch (...) {
            // The button is disabled while connecting, so the flag must be cleared before the
            // exception travels on.
            if (self)
                setConnecting(false);
            throw;
        }
        if (self)
            setConnecting(false);
    } else {
        // Set before the sheet opens, which keeps the button disabled for as long as the sheet
        // waits for a choice.
        setConnecting(true);
        const auto chosen = co_await PrinterSelectionBottomSheet::show(this, kind);
        if (!self)
            co_return;
        if (!chosen) {
            // Nothing was chosen, so nothing is printed, but the stored printer is read and probed
            // again.
            co_await checkPrinterStatus();
        } else {
            try {
                // Errors on this route end here with a message shown for 4000 ms, so the status
                // check and the reset of the connecting flag below still run.
                co_await handleDefaultPrint(chosen);
            } catch (const std::exception &e) {
                log::error(QStringLiteral("Error connecting/printing to selected printer: ") + PrintFeedback::failureText(e));
                if (self)
                    PrintFeedback::show(this, QStringLiteral("Failed to connect to printer: ") + PrintFeedback::failureText(e),
                                        AppColors::standardRed(), 4000);
            }
            if (self)
                co_await checkPrinterStatus();
        }
        if (self)
            setConnecting(false);
    }
    if (self)
        emit tapHandled();
}

}  // namespace quorvel

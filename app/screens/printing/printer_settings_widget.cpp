/*
 * Shows the USB printers as cards and lets the user set or remove the default KOT and bill
 * printers, print a test page and read a printer's details. The actions are coroutines that change
 * the member state and then call rebuild(), which derives the header, the cards and the visible
 * page from it. Two flags, m_isDiscovering and m_isLoading, mark the page as busy and keep a new
 * search from starting. Waits can outlast the page, so the coroutines hold a QPointer to it.
 */
#include "app/screens/printing/printer_settings_widget.h"

#include "app/screens/printing/printer_list_stack.h"
#include "app/screens/printing/printer_row.h"
#include "app/services/print_feedback.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Makes a flat, fixed-size button that shows a single glyph. It has no parent yet; adding it to
// the layout of a widget gives it one.
QPushButton *iconButton(char16_t glyph, const ThemeColor &color, const QString &tip, const QString &name)
{
    auto *b = new QPushButton;
    b->setObjectName(name);
    b->setProperty("kind", QStringLiteral("text"));
    // The callback holds the glyph and the button by value and draws the icon from whatever colour
    // it is handed, so it does not depend on this function's arguments staying alive.
    applyThemeColor(b, QStringLiteral("icon"), color, [=](const QColor &c) { b->setIcon(QIcon(AppIcons::pixmap(glyph, 22, c))); });
    b->setToolTip(tip);
    b->setFixedSize(40, 40);
    return b;
}

// A small label with an optional symbol before its text.
QWidget *chip(const QString &text, const QColor &color, const QString &name, std::optional<char16_t> glyph = std::nullopt)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    // The selector carries the object name, so the background and the rounded corners apply to
    // this frame alone. A plain rule would also reach the labels inside it, because QLabel is a
    // QFrame.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                           .arg(name, cssColor(AppColors::withOpacity(color, 0.12))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(3);
    if (glyph)
        row->addWidget(AppIcons::label(*glyph, 12, color, box));
    auto *l = new QLabel(text, box);
    // The text gets a name derived from the chip's, so "pairedLabel" holds "pairedLabelText" and
    // both can be found separately.
    l->setObjectName(name + QStringLiteral("Text"));
    AppTextStyles::caption().withColor(color).applyTo(l);
    row->addWidget(l);
    return box;
}
}  // namespace

PrinterSettingsWidget::PrinterSettingsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrinterSettingsWidget"));
    // Without a focus policy the widget would not take keyboard focus by click or Tab, and
    // keyPressEvent would miss F5.
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(12);

    auto *bar = new QHBoxLayout;
    auto *back = iconButton(AppIcons::chevronLeft, ThemeTextRole::Primary, QStringLiteral("Back"), QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at the click; when the page is shown outside of one, the
        // button does nothing.
        if (Navigator *n = Navigator::of(this))
            n->pop();
    });
    bar->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Printer Settings"), this);
    title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    bar->addWidget(title, 1);
    m_titleRing = new BusyIndicator(this, 20, 2);
    m_titleRing->setColor(AppColors::primary());
    bar->addWidget(m_titleRing);
    m_refreshButton = iconButton(AppIcons::refresh, ThemeTextRole::Primary, QStringLiteral("Refresh printers"), QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { discoverPrinters(true); });
    bar->addWidget(m_refreshButton);
    col->addLayout(bar);

    m_body = new PrinterListStack(72, 10, this);
    // The text stays empty until rebuild() finds an idle page without printers and fills it in.
    m_emptyMessage = m_body->addEmptyText(QStringLiteral("emptyMessage"), QString(),
                                          AppTextStyles::body().withThemeColor(ThemeTextRole::Secondary));
    // On the desktop the refresh button and F5 stand for pulling the list down.
    QLabel *hint = m_body->addEmptyText(QStringLiteral("emptyHint"),
                                        QStringLiteral("Press F5 or the refresh button to search again"),
                                        AppTextStyles::caption());
    QFont f = hint->font();
    f.setItalic(true);
    hint->setFont(f);
    col->addWidget(m_body, 1);

    // The controls are brought in line with the initial state first. The two tasks that follow are
    // not awaited; each calls rebuild() when its data arrives, so their order of completion does
    // not matter.
    rebuild();
    loadSelectedPrinters();
    // The first search passes false and so runs as loading, with "Loading printers..." under the
    // ring.
    discoverPrinters(false);
}

PrinterSettingsWidget::~PrinterSettingsWidget() = default;

// The text is the same whatever went wrong; the last error goes to the debug log and not to the
// user.
QString PrinterSettingsWidget::emptyStateMessage() const
{
    log::debug(QStringLiteral("🔍 Debug: printer list empty, last error: %1").arg(m_lastError.value_or(QStringLiteral("none"))));
    return QStringLiteral("No USB printers found.\nMake sure printers are connected and try refreshing.");
}

// Name and address must both match the stored default, so of two printers called "Front" just the
// one with the stored address is marked. An unset default compares unequal to any string, even an
// empty one.
bool PrinterSettingsWidget::isKotPrinter(const DiscoveredThermalPrinter &printer) const
{
    return m_kotPrinterName == printer.name && m_kotPrinterAddress == printer.address;
}

bool PrinterSettingsWidget::isBillPrinter(const DiscoveredThermalPrinter &printer) const
{
    return m_billPrinterName == printer.name && m_billPrinterAddress == printer.address;
}

void PrinterSettingsWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        // Returning without the base handler leaves the event accepted, so F5 does not travel on
        // to the parent widget.
        discoverPrinters(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Derives the whole page from the member state and may be called at any time on the GUI thread.
// Cards are made anew each time, so a changed default or connection state needs no separate update
// of labels and borders.
void PrinterSettingsWidget::rebuild()
{
    const bool busy = m_isDiscovering || m_isLoading;
    // The ring and the refresh button take turns in the header, so no search can be started from
    // the button while the page is busy.
    m_titleRing->setVisible(busy);
    m_refreshButton->setVisible(!busy);
    // A refresh sets m_isDiscovering; the first load and a test print set m_isLoading and share
    // the second text.
    m_body->busyText()->setText(m_isDiscovering ? QStringLiteral("Discovering printers...")
                                                : QStringLiteral("Loading printers..."));
    // The old cards go even when the page is busy; new ones are built once it is idle again.
    m_body->clearRows();
    if (!busy) {
        for (const DiscoveredThermalPrinter &printer : m_printers)
            m_body->appendRow(buildPrinterCard(printer));
    }
    // The message is fetched just when the empty page is about to show, because fetching it also
    // writes a log line.
    if (!busy && m_printers.isEmpty())
        m_emptyMessage->setText(emptyStateMessage());
    m_body->showFace(busy ? PrinterListStack::Face::Busy
                          : (m_printers.isEmpty() ? PrinterListStack::Face::Empty : PrinterListStack::Face::List));
    // Comes after the page has been switched, so listeners see the finished state.
    emit refreshed();
}

// Builds the card for one printer on top of PrinterRow: a border and labels for its state, then
// buttons in the trailing slot. The default marks are worked out here, at build time.
QWidget *PrinterSettingsWidget::buildPrinterCard(const DiscoveredThermalPrinter &printer)
{
    // The connection is shown as a label below, so the row is told to leave out its own line.
    auto *card = new PrinterRow(printer, PrinterRow::ConnectedMark::ByCaller);
    // Replaces the name that PrinterRow gave itself; the style sheet selector further down matches
    // this one.
    card->setObjectName(QStringLiteral("printerCard"));
    const bool kot = isKotPrinter(printer);
    const bool bill = isBillPrinter(printer);
    // A default mark takes precedence over the connection for the border. A connected default KOT
    // printer gets the primary colour at 0.5 opacity, not the success colour at 0.3; a printer
    // with neither state gets the thin neutral line.
    const bool marked = kot || bill;
    QString border;
    if (marked)
        border = QStringLiteral("2px solid %1").arg(cssColor(AppColors::withOpacity(AppColors::primary(), 0.5)));
    else if (printer.isConnected)
        border = QStringLiteral("2px solid %1").arg(cssColor(AppColors::withOpacity(AppColors::success(), 0.3)));
    else
        border = QStringLiteral("1px solid %1").arg(cssColor(AppColors::getGlassBorderLightColor()));
    card->setStyleSheet(QStringLiteral("QFrame#printerCard { border: %1; border-radius: 12px; }").arg(border));
    // Nothing listens to clicks on the card itself, so the hand cursor set by PrinterRow would
    // mislead.
    card->setCursor(Qt::ArrowCursor);

    // The labels under the port line.
    auto *labels = new QWidget(card);
    auto *flow = new FlowLayout(labels, 6, 4);
    flow->addWidget(chip(QStringLiteral("Paired"), AppColors::primary(), QStringLiteral("pairedLabel")));
    if (printer.isConnected)
        flow->addWidget(chip(QStringLiteral("Connected"), AppColors::success(), QStringLiteral("connectedLabel"), AppIcons::check));
    // Separate checks, not alternatives: one printer may serve as both defaults and then carries
    // both labels.
    if (kot)
        flow->addWidget(chip(QStringLiteral("Default KOT"), AppColors::primary(), QStringLiteral("defaultKotLabel"), AppIcons::restaurantMenu));
    if (bill)
        flow->addWidget(chip(QStringLiteral("Default Bill"), AppColors::warning(), QStringLiteral("defaultBillLabel"), AppIcons::receipt));
    card->details()->addWidget(labels);

    // A printer that is not connected gets no test button here, though its options sheet still
    // offers the test page.
    if (printer.isConnected) {
        auto *test = iconButton(AppIcons::print, AppColors::primary(), QStringLiteral("Print Test Page"), QStringLiteral("testPrintButton"));
        // The printer is captured by value, because the reference passed in points into
        // m_printers, which a later search replaces.
        connect(test, &QPushButton::clicked, this, [this, printer] { printTestPage(printer); });
        card->trailing()->addWidget(test);
    }
    auto *options = marked
        ? iconButton(AppIcons::check, AppColors::primary(), QStringLiteral("Selected Printer"), QStringLiteral("optionsButton"))
        : iconButton(AppIcons::moreVert, ThemeTextRole::Secondary, QStringLiteral("Printer Options"), QStringLiteral("optionsButton"));
    connect(options, &QPushButton::clicked, this, [this, printer] { showPrinterOptions(printer); });
    card->trailing()->addWidget(options);
    return card;
}

// Copies both stored defaults into the members that isKotPrinter and isBillPrinter compare
// against. Cards may already be on screen when the storage is ready, hence the rebuild at the end.
QCoro::Task<void> PrinterSettingsWidget::loadSelectedPrinters()
{
    QPointer<PrinterSettingsWidget> self(this);
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    // Checked after the wait and before the first member is written.
    if (!self)
        co_return;
    m_kotPrinterName = store.getDefaultKotPrinterName();
    m_kotPrinterAddress = store.getDefaultKotPrinterAddress();
    m_billPrinterName = store.getDefaultBillPrinterName();
    m_billPrinterAddress = store.getDefaultBillPrinterAddress();
    rebuild();
}

// Runs one search and shows its outcome. A refresh empties the list at once, while the first load
// leaves it alone; the two also differ in the busy text.
QCoro::Task<void> PrinterSettingsWidget::discoverPrinters(bool isRefresh)
{
    // A running test print sets m_isLoading too, so F5 is ignored until it has ended.
    if (m_isDiscovering || m_isLoading)
        co_return;
    QPointer<PrinterSettingsWidget> self(this);
    try {
        if (isRefresh) {
            m_isDiscovering = true;
            m_printers.clear();
        } else {
            m_isLoading = true;
        }
        m_lastError.reset();
        // Runs after the flag is set, so the ring is on screen before the search suspends this
        // coroutine.
        rebuild();
        QList<DiscoveredThermalPrinter> found;
        // A failed search is logged here and leaves `found` empty, so the page ends up on the
        // empty notice without an error popup. The outer handler deals with exceptions from the
        // remaining steps.
        try {
            found = co_await ThermalPrinterDiscoveryService::discoverUsbPrinters();
            log::plain(QStringLiteral("Found %1 USB printer(s)").arg(found.size()));
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Error discovering USB printers: ") + PrintFeedback::failureText(e));
        }
        if (!self)
            co_return;
        m_printers = found;
        // Both flags are reset, since either may have been set above; one left standing would keep
        // the page busy and block further searches.
        m_isDiscovering = false;
        m_isLoading = false;
        m_lastError.reset();
        rebuild();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = PrintFeedback::failureText(e);
        m_isDiscovering = false;
        m_isLoading = false;
        // Recorded before rebuild(), which reads it through emptyStateMessage() when there are no
        // printers to show.
        if (m_printers.isEmpty())
            m_lastError = QStringLiteral("discovery_failed");
        log::error(QStringLiteral("Printer discovery failed (%1): %2").arg(m_lastError.value_or(QString()), text));
        rebuild();
        PrintFeedback::failure(this, QStringLiteral("Error loading printers: ") +
                                         (text.contains(QLatin1String("Exception:")) ? PrintFeedback::afterLastException(text) : text),
                               5000);
    }
}

// Stores the printer as the KOT default when `kot` is true, otherwise as the bill default. The
// printer is taken by value, so it lives in the coroutine across the waits even if the card or
// sheet that started it is gone.
QCoro::Task<void> PrinterSettingsWidget::setDefault(DiscoveredThermalPrinter printer, bool kot)
{
    QPointer<PrinterSettingsWidget> self(this);
    const QString kind = kot ? QStringLiteral("KOT") : QStringLiteral("Bill");
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        const bool saved = kot ? co_await store.saveDefaultKotPrinter(printer.name, printer.address, QStringLiteral("usb"))
                               : co_await store.saveDefaultBillPrinter(printer.name, printer.address, QStringLiteral("usb"));
        // A refused save becomes an exception, so it ends in the same message as a storage error.
        // The members are still unchanged then, and the cards keep showing the old default.
        if (!saved)
            throw AppException(QStringLiteral("Failed to save %1 printer").arg(kind));
        // Leaving the page does not undo the save; just the update of the page is skipped.
        if (!self)
            co_return;
        (kot ? m_kotPrinterName : m_billPrinterName) = printer.name;
        (kot ? m_kotPrinterAddress : m_billPrinterAddress) = printer.address;
        rebuild();
        // arg() applies to the literal alone, before the name is joined on, so a "%1" inside a
        // printer name is not replaced. "Front" gives "Front set as default KOT printer".
        PrintFeedback::success(this, printer.name + QStringLiteral(" set as default %1 printer").arg(kind), 4000);
    } catch (const std::exception &e) {
        if (self)
            PrintFeedback::failure(this, QStringLiteral("Failed to set %1 printer: ").arg(kind) + PrintFeedback::failureText(e), 4000);
    }
}

QCoro::Task<void> PrinterSettingsWidget::setKotPrinter(DiscoveredThermalPrinter printer)
{
    co_await setDefault(printer, true);
}

QCoro::Task<void> PrinterSettingsWidget::setBillPrinter(DiscoveredThermalPrinter printer)
{
    co_await setDefault(printer, false);
}

QCoro::Task<void> PrinterSettingsWidget::clearPrinterSelection(DiscoveredThermalPrinter printer)
{
    QPointer<PrinterSettingsWidget> self(this);
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        const bool kot = isKotPrinter(printer);
        const bool bill = isBillPrinter(printer);
        // Stays empty when the printer holds neither default, and then no message is shown.
        std::optional<bool> last;
        if (kot) {
            last = co_await store.clearDefaultKotPrinter();
            // The page forgets the default once the storage confirms the removal, so a refused one
            // stays marked on the card.
            if (*last && self) {
                m_kotPrinterName.reset();
                m_kotPrinterAddress.reset();
                rebuild();
            }
        }
        // Worked out before the KOT part ran, so the rebuild there does not affect it. A printer
        // that holds both defaults loses both.
        if (bill) {
            last = co_await store.clearDefaultBillPrinter();
            if (*last && self) {
                m_billPrinterName.reset();
                m_billPrinterAddress.reset();
                rebuild();
            }
        }
        if (last.value_or(false) && self)
            PrintFeedback::success(this, printer.name + QStringLiteral(" removed as default printer"), 4000);
    } catch (const std::exception &e) {
        if (self)
            PrintFeedback::failure(this, QStringLiteral("Failed to clear printer selection: ") + PrintFeedback::failureText(e), 4000);
    }
}

// Sends a test page to one printer and keeps the page busy meanwhile. Success and failure meet
// again at the end, where the busy state is lifted.
QCoro::Task<void> PrinterSettingsWidget::printTestPage(DiscoveredThermalPrinter printer)
{
    QPointer<PrinterSettingsWidget> self(this);
    // Shows the ring and also makes discoverPrinters() return at once, so the list is not replaced
    // during the print.
    m_isLoading = true;
    rebuild();
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        const QByteArray bytes = ThermalPrinterByteGenerator::generateTestPageBytes(store.getOrganizationName());
        // A test page is a print like any other: one time limit in all.
        const PrintDeadline attempt = PrintDeadline::forAttempt();
        const bool sent = co_await ThermalPrinterDiscoveryService::printBytes(printer, bytes, attempt);
        // With the page gone this also throws, but the handler checks `self` and then stays
        // silent.
        if (!sent || !self)
            throw AppException(QStringLiteral("Failed to send print command"));
        PrintFeedback::success(this, QStringLiteral("Test page sent to ") + printer.name + QStringLiteral(" successfully"), 4000);
    } catch (const std::exception &e) {
        if (self)
            PrintFeedback::failure(this, QStringLiteral("Failed to generate test page: ") + PrintFeedback::failureText(e), 4000);
    }
    // Placed after the try block so that it runs for both outcomes; without it a failed print
    // would leave the page on the ring.
    if (self) {
        m_isLoading = false;
        rebuild();
    }
}

// Opens a bottom sheet with the actions for one printer. The rows reflect the defaults at the
// moment of opening, and each action runs later from a click, so it takes copies of what it needs.
void PrinterSettingsWidget::showPrinterOptions(const DiscoveredThermalPrinter &printer)
{
    const bool kot = isKotPrinter(printer);
    const bool bill = isBillPrinter(printer);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("printerOptions"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which is fine because it is called just within this function; what
    // must last is the action, and connect() stores a copy of that.
    auto row = [&](char16_t glyph, const QColor &color, const QString &text, std::function<void()> action) {
        auto *b = new QPushButton(literalButtonText(text), content);
        b->setObjectName(QStringLiteral("option"));
        b->setProperty("kind", QStringLiteral("text"));
        b->setIcon(QIcon(AppIcons::pixmap(glyph, 22, color)));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
        // With the content as context, the connection ends when the sheet's content is destroyed.
        connect(b, &QPushButton::clicked, content, action);
        col->addWidget(b);
    };
    const QColor ink = AppColors::getTextPrimaryColor();
    // Every row first closes the sheet, then does its work.
    auto closing = [content](std::function<void()> work) {
        return [content, work] {
            // The overlay is looked up at the click because the content has no parent while the
            // rows are built. It is expected two levels up; with a different nesting the cast
            // gives null, the sheet stays open and the work still runs.
            if (auto *overlay = qobject_cast<ModalOverlay *>(content->parentWidget() ? content->parentWidget()->parentWidget() : nullptr))
                overlay->close();
            work();
        };
    };
    // The page may be gone by the time a row is clicked, so each action checks this pointer first.
    QPointer<PrinterSettingsWidget> self(this);
    row(AppIcons::info, ink, QStringLiteral("Printer Details"), closing([self, printer] { if (self) self->showPrinterDetails(printer); }));
    // The row stays active when the printer already is the default; choosing it simply stores the
    // same printer again.
    row(kot ? AppIcons::checkCircle : AppIcons::restaurantMenu, kot ? AppColors::success() : ink,
        kot ? QStringLiteral("KOT Printer (Selected)") : QStringLiteral("Set as KOT Printer"),
        closing([self, printer] { if (self) self->setKotPrinter(printer); }));
    row(bill ? AppIcons::checkCircle : AppIcons::receipt, bill ? AppColors::success() : ink,
        bill ? QStringLiteral("Bill Printer (Selected)") : QStringLiteral("Set as Bill Printer"),
        closing([self, printer] { if (self) self->setBillPrinter(printer); }));
    row(AppIcons::print, ink, QStringLiteral("Print Test Page"), closing([self, printer] { if (self) self->printTestPage(printer); }));
    // Offered just for a printer that holds a default, since there would be nothing to remove
    // otherwise.
    if (kot || bill)
        row(AppIcons::close, AppColors::error(), QStringLiteral("Remove as Default"),
            closing([self, printer] { if (self) self->clearPrinterSelection(printer); }));
    // The empty action leaves closing the sheet as the row's sole effect.
    row(AppIcons::close, ink, QStringLiteral("Cancel"), closing([] {}));
    BottomSheet::show(this, content);
}

void PrinterSettingsWidget::showPrinterDetails(const DiscoveredThermalPrinter &printer)
{
    // Labels in a column of their own, so the values line up.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("printerDetails"));
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, 90);
    auto detail = [rows, grid](const QString &label, const QString &value) {
        // rowCount() is one past the last row, so each call opens a new one. An empty grid already
        // counts one row, so the first detail lands in row 1 and row 0 stays empty without taking
        // up height.
        const int at = grid->rowCount();
        auto *name = new QLabel(label + u':', rows);
        AppTextStyles::body().withThemeColor(ThemeTextRole::Secondary).withWeight(600).applyTo(name);
        auto *text = new QLabel(value, rows);
        text->setWordWrap(true);
        // Lets the user select and copy a value such as the address.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).applyTo(text);
        grid->addWidget(name, at, 0, Qt::AlignTop);
        grid->addWidget(text, at, 1);
    };
    detail(QStringLiteral("Type"), QStringLiteral("USB"));
    detail(QStringLiteral("Address"), printer.address);
    // A printer without a port gets no line for it, and the following details move up because rows
    // are numbered as they are added.
    if (printer.port)
        detail(QStringLiteral("Port"), *printer.port);
    detail(QStringLiteral("Paired"), QStringLiteral("Yes"));
    detail(QStringLiteral("Connected"), printer.isConnected ? QStringLiteral("Yes") : QStringLiteral("No"));
    AppDialog::Spec spec;
    spec.title = printer.name;
    spec.content = rows;
    spec.buttons.push_back({QStringLiteral("Close"), QVariant(true), std::nullopt, false});
    AppDialog::show(this, spec);
}

}  // namespace quorvel

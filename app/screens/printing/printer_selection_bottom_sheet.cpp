/*
 * Lets the user pick one discovered printer in a bottom sheet and returns it to a waiting
 * coroutine. Building the sheet starts two independent tasks, the lookup of the stored default and
 * the USB discovery; either may finish first, and both end in rebuild(), which brings the controls
 * in line with the member state. Confirming goes through a callback that records the printer and
 * closes the overlay, while the close and cancel buttons just ask for closing. Since the sheet can
 * vanish during a wait, the coroutines hold a QPointer to it.
 */
#include "app/screens/printing/printer_selection_bottom_sheet.h"

#include "app/screens/printing/printer_list_stack.h"
#include "app/screens/printing/printer_row.h"
#include "app/services/print_feedback.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/modal_overlay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace quorvel {

// Shows the sheet and suspends until its overlay has closed. The answer comes from the shared
// `result` and not from the value passed to close(), so any closing that bypasses the selection
// callback yields none.
QCoro::Task<std::optional<DiscoveredThermalPrinter>> PrinterSelectionBottomSheet::show(QWidget *context,
                                                                                       PrinterSelectionType type)
{
    if (!context)
        co_return std::nullopt;
    // Shared ownership lets the callback stored in the sheet and this coroutine use the same slot,
    // whichever of them lasts longer.
    auto result = std::make_shared<std::optional<DiscoveredThermalPrinter>>();
    // The callback must exist before the sheet, and the sheet before the overlay, so the overlay
    // is filled in later. Until then the pointer is null and the callback merely records the
    // printer.
    auto overlayRef = std::make_shared<QPointer<ModalOverlay>>();
    auto *sheet = new PrinterSelectionBottomSheet(type, [result, overlayRef](const DiscoveredThermalPrinter &printer) {
        // The result is recorded before the sheet closes.
        *result = printer;
        if (*overlayRef)
            (*overlayRef)->close(true);
    });
    QPointer<ModalOverlay> overlay = BottomSheet::show(context, sheet);
    if (!overlay)
        co_return std::nullopt;
    *overlayRef = overlay;
    // This path leaves `result` untouched, so the caller gets none.
    connect(sheet, &PrinterSelectionBottomSheet::closeRequested, overlay, [overlay] {
        if (overlay)
            overlay->close();
    });
    co_await qCoro(overlay.data(), &ModalOverlay::closed);
    co_return *result;
}

PrinterSelectionBottomSheet::PrinterSelectionBottomSheet(PrinterSelectionType type,
                                                         std::function<void(const DiscoveredThermalPrinter &)> onPrinterSelected,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_onPrinterSelected(std::move(onPrinterSelected))
{
    setObjectName(QStringLiteral("PrinterSelectionBottomSheet"));
    const QString kind = printerKindText(type);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(AppColors::getTextTertiaryColor())));
    col->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->addWidget(AppIcons::label(type == PrinterSelectionType::kot ? AppIcons::restaurantMenu : AppIcons::receipt, 24,
                                      AppColors::primary(), this));
    auto *title = new QLabel(QStringLiteral("Select ") + kind + QStringLiteral(" Printer"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    header->addWidget(title, 1);
    auto *close = new QPushButton(QString(QChar(AppIcons::close)), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFont(AppIcons::font(22));
    close->setProperty("kind", QStringLiteral("text"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &PrinterSelectionBottomSheet::closeRequested);
    header->addWidget(close);
    col->addLayout(header);

    m_defaultCheck = new QCheckBox(QStringLiteral("Set as default ") + kind + QStringLiteral(" printer"), this);
    m_defaultCheck->setObjectName(QStringLiteral("setAsDefault"));
    m_defaultCheck->setChecked(true);
    // Connected after setChecked(true), so the initial tick does not pass through here;
    // m_setAsDefault starts as true in its declaration to match. Changing one starting value means
    // changing the other.
    connect(m_defaultCheck, &QCheckBox::stateChanged, this, [this](int state) { m_setAsDefault = state != Qt::Unchecked; });
    col->addWidget(m_defaultCheck);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);

    m_body = new PrinterListStack(48, 6, this);
    m_body->busyText()->setText(QStringLiteral("Discovering printers..."));
    m_body->addEmptyText(QStringLiteral("emptyHint"), QStringLiteral("Make sure USB printers are connected"),
                         AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary));
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), m_body);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setProperty("kind", QStringLiteral("text"));
    refresh->setIcon(QIcon(AppIcons::pixmap(AppIcons::refresh, 18, AppColors::primary())));
    connect(refresh, &QPushButton::clicked, this, [this] { discoverPrinters(); });
    m_body->emptyExtras()->addWidget(refresh, 0, Qt::AlignHCenter);
    m_body->setMinimumHeight(260);
    col->addWidget(m_body, 1);

    auto *bar = new QHBoxLayout;
    m_clearButton = new QPushButton(QStringLiteral("Clear Default"), this);
    m_clearButton->setObjectName(QStringLiteral("clearDefaultButton"));
    m_clearButton->setProperty("kind", QStringLiteral("text"));
    m_clearButton->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::error())));
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearDefault(); });
    bar->addWidget(m_clearButton);
    bar->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &PrinterSelectionBottomSheet::closeRequested);
    bar->addWidget(cancel);
    auto *select = new QPushButton(QStringLiteral("Select"), this);
    select->setObjectName(QStringLiteral("selectButton"));
    connect(select, &QPushButton::clicked, this, [this] { saveAndReturn(); });
    bar->addWidget(select);
    col->addLayout(bar);

    m_radios = new QButtonGroup(this);
    // In an exclusive group, checking one radio unchecks the previous one, although each radio
    // sits in a different row.
    m_radios->setExclusive(true);
    // Needs m_body, m_clearButton and m_radios, so it comes after they are created.
    rebuild();
    // Neither task is awaited. A QCoro task runs at once up to its first real wait and carries on
    // after the returned object is dropped, so the constructor does not block.
    loadCurrentDefault();
    discoverPrinters();
}

PrinterSelectionBottomSheet::~PrinterSelectionBottomSheet() = default;

// Applies the current state to existing controls without creating or deleting rows, which makes it
// cheap enough for each selection change. When the printers themselves change, rebuildList() has
// to run first.
void PrinterSelectionBottomSheet::rebuild()
{
    m_body->showFace(m_isDiscovering ? PrinterListStack::Face::Busy
                                     : (m_printers.isEmpty() ? PrinterListStack::Face::Empty : PrinterListStack::Face::List));
    m_clearButton->setVisible(m_selectedAddress.has_value());
    for (QAbstractButton *radio : m_radios->buttons())
        radio->setChecked(m_selectedAddress && radio->property("address").toString() == *m_selectedAddress);
}

// Replaces the rows with one per entry of m_printers. The new radios start unchecked, so callers
// follow up with rebuild() to mark the selected address again.
void PrinterSelectionBottomSheet::rebuildList()
{
    // buttons() returns a list of its own, so removing from the group inside the loop does not
    // disturb the iteration.
    for (QAbstractButton *radio : m_radios->buttons())
        m_radios->removeButton(radio);
    m_body->clearRows();
    for (const DiscoveredThermalPrinter &printer : m_printers) {
        auto *row = new PrinterRow(printer);
        auto *radio = new QRadioButton(row);
        radio->setObjectName(QStringLiteral("printerRadio"));
        radio->setProperty("address", printer.address);
        row->trailing()->addWidget(radio);
        m_radios->addButton(radio);
        // clicked comes from the user and not from setChecked(), so rebuild() cannot trigger a
        // selection. The printer is captured by value because m_printers may be replaced while the
        // row exists.
        connect(radio, &QRadioButton::clicked, this, [this, printer] { selectPrinter(printer); });
        // A click beside the radio selects the printer too, so the whole row is the target.
        connect(row, &PrinterRow::clicked, this, [this, printer] { selectPrinter(printer); });
        m_body->appendRow(row);
    }
}

QCoro::Task<void> PrinterSelectionBottomSheet::loadCurrentDefault()
{
    QPointer<PrinterSelectionBottomSheet> self(this);
    // Copied before the wait, so choosing the storage entry afterwards does not touch a sheet that
    // may be gone.
    const PrinterSelectionType type = m_type;
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    const auto address = type == PrinterSelectionType::kot ? store.getDefaultKotPrinterAddress()
                                                           : store.getDefaultBillPrinterAddress();
    // Without a stored default the selection stays as it is. If discovery is still running, the
    // address is kept and its radio is checked once the rows exist.
    if (address && self) {
        m_selectedAddress = address;
        rebuild();
    }
}

// Searches for printers and refills the list, keeping the selected address so that a refresh marks
// the same printer again. A failed search is logged and treated like an empty result, which leads
// to the empty page with its Refresh button.
QCoro::Task<void> PrinterSelectionBottomSheet::discoverPrinters()
{
    // One search at a time: a call during a running one returns at once and emits no
    // discoveryFinished.
    if (m_isDiscovering)
        co_return;
    QPointer<PrinterSelectionBottomSheet> self(this);
    try {
        // Set before the first wait, because the guard above depends on it; both the success and
        // the failure path reset it.
        m_isDiscovering = true;
        m_printers.clear();
        rebuildList();
        rebuild();
        QList<DiscoveredThermalPrinter> found;
        try {
            found = co_await ThermalPrinterDiscoveryService::discoverUsbPrinters();
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Error discovering USB printers: ") + PrintFeedback::failureText(e));
        }
        // The sheet may have been closed during the search, so no member is touched before this
        // check.
        if (!self)
            co_return;
        m_printers = found;
        m_isDiscovering = false;
        rebuildList();
        rebuild();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_isDiscovering = false;
        rebuild();
        PrintFeedback::failure(this, QStringLiteral("Error discovering printers: ") + PrintFeedback::failureText(e), 4000);
    }
    // Emitted after success and failure alike, once the page is up to date.
    if (self)
        emit discoveryFinished();
}

void PrinterSelectionBottomSheet::selectPrinter(const DiscoveredThermalPrinter &printer)
{
    m_selectedAddress = printer.address;
    rebuild();
}

QCoro::Task<void> PrinterSelectionBottomSheet::saveAndReturn()
{
    if (!m_selectedAddress) {
        PrintFeedback::failure(this, QStringLiteral("Please select a printer"), 4000);
        co_return;
    }
    if (m_printers.isEmpty())
        co_return;  // a preselected default that discovery did not find, and nothing to fall back to
    // The first printer found is the starting value and stays chosen when no entry has the
    // selected address. The list is known not to be empty here, which first() requires.
    DiscoveredThermalPrinter chosen = m_printers.first();
    for (const DiscoveredThermalPrinter &printer : m_printers) {
        if (printer.address == *m_selectedAddress) {
            chosen = printer;
            break;
        }
    }
    QPointer<PrinterSelectionBottomSheet> self(this);
    // A copy of its own stays callable after the waits, whatever happens to the member.
    auto onSelected = m_onPrinterSelected;
    if (m_setAsDefault) {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        if (m_type == PrinterSelectionType::kot)
            co_await store.saveDefaultKotPrinter(chosen.name, chosen.address, QStringLiteral("usb"));
        else
            co_await store.saveDefaultBillPrinter(chosen.name, chosen.address, QStringLiteral("usb"));
    }
    // Comes last because the callback given by show() closes the sheet. With the box unticked,
    // this is reached without touching the storage.
    if (self && onSelected)
        onSelected(chosen);
}

QCoro::Task<void> PrinterSelectionBottomSheet::clearDefault()
{
    QPointer<PrinterSelectionBottomSheet> self(this);
    // Taken before the waits, so the stored default is removed even when the sheet closes in the
    // meantime.
    const PrinterSelectionType type = m_type;
    StorageManager &store = StorageManager::instance();
    co_await store.initialize();
    if (type == PrinterSelectionType::kot)
        co_await store.clearDefaultKotPrinter();
    else
        co_await store.clearDefaultBillPrinter();
    if (!self)
        co_return;
    // Dropping the address also hides the "Clear Default" button through rebuild().
    m_selectedAddress.reset();
    rebuild();
    PrintFeedback::success(this, QStringLiteral("Default ") + printerKindText(type) + QStringLiteral(" printer cleared"), 4000);
}

}  // namespace quorvel

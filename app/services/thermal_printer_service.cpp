/*
 * Turns a stored order into a bill or kitchen ticket and carries it through one shared print
 * coroutine. printBill and printKot differ only in the PrintJob they fill in: the kind, the texts,
 * when the busy ring appears and a function that makes the bytes. The coroutine settles the
 * printer, calls that function, hands the result to ThermalPrinterDiscoveryService and reports the
 * outcome. Widgets are held through QPointer because they may be destroyed during any wait.
 */
#include "app/services/thermal_printer_service.h"

#include "app/models/bill_receipt.h"
#include "app/models/kitchen_ticket.h"
#include "app/screens/printing/printer_selection_bottom_sheet.h"
#include "app/services/print_feedback.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/theme/app_colors.h"
#include "app/widgets/snack_bar_host.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <functional>

namespace quorvel {

namespace {

// An empty name counts as missing at both steps: an empty productName with a product called "Tea"
// prints "Tea".
QString lineName(const OrderItem &item)
{
    if (item.productName && !item.productName->isEmpty())
        return *item.productName;
    if (item.product && !item.product->productName.isEmpty())
        return item.product->productName;
    return QStringLiteral("Unknown Item");
}

// Used for both the bill and the kitchen ticket, so the two leave out the same lines.
QList<OrderItem> activeLines(const QList<OrderItem> &items)
{
    QList<OrderItem> out;
    for (const OrderItem &item : items)
        if (!item.isCancelled())
            out.append(item);
    return out;
}

// Only an absent name becomes "Walk-in"; a name that is present is used as it stands.
QString customerOf(const Order &order)
{
    return order.userName ? *order.userName : QStringLiteral("Walk-in");
}

struct StoredDefault {
    QString name, address, type;
};

// The stored default of one kind, or none when none is stored; throws when
// it is stored without all three parts.
std::optional<StoredDefault> storedDefault(PrinterSelectionType kind)
{
    // Reads the preferences directly, so the store must have been initialized; print does that
    // first.
    StorageManager &store = StorageManager::instance();
    const bool bill = kind == PrinterSelectionType::bill;
    if (!(bill ? store.hasDefaultBillPrinter() : store.hasDefaultKotPrinter()))
        return std::nullopt;
    const auto name = bill ? store.getDefaultBillPrinterName() : store.getDefaultKotPrinterName();
    const auto address = bill ? store.getDefaultBillPrinterAddress() : store.getDefaultKotPrinterAddress();
    const auto type = bill ? store.getDefaultBillPrinterType() : store.getDefaultKotPrinterType();
    // Throwing instead of returning none matters: none would open the selection sheet, while the
    // exception reaches print's handler and is shown to the user as a failure.
    if (!name || !address || !type)
        throw AppException(QStringLiteral("Default %1 printer information is incomplete").arg(printerKindText(kind)));
    return StoredDefault{*name, *address, *type};
}

void closeBusy(QPointer<QWidget> &busy)
{
    // The pointer is already null if the ring was destroyed along with its window. Clearing it
    // afterwards makes a second call harmless.
    if (busy)
        busy->close();
    busy = nullptr;
}

// What tells a bill's job from a kitchen ticket's.
struct PrintJob {
    // Selects which stored default is read and which choice the selection sheet offers.
    PrinterSelectionType kind = PrinterSelectionType::bill;
    // The loading dialog shows while the stored default printer is looked up.
    bool loadingWhileFinding = false;
    QString successText;
    // Put before the failure's text in both the log and the snack bar.
    QString failurePrefix;
    // The bytes to send, made once the store is ready and the dialog shows.
    std::function<QCoro::Task<QByteArray>()> bytes;
};

// Takes the order and lines by value, so the coroutine keeps its own copies while it waits for the
// logo.
QCoro::Task<QByteArray> billBytes(Order order, QList<OrderItem> items)
{
    const BillReceipt bill = ThermalPrinterService::billReceipt(order, items, StorageManager::instance().getOrganizationGstNumber());
    // Passed by reference to the generator, so it has to live until the download ends. That is why
    // the result is awaited here instead of handing the generator's task back to the caller.
    QNetworkAccessManager network;
    co_return co_await ThermalPrinterByteGenerator::generateBillBytes(
        bill, ThermalPrinterByteGenerator::organizationFromPreferences(), network);
}

// Nothing is awaited here; it is a coroutine only to fit the type of PrintJob::bytes.
QCoro::Task<QByteArray> kotBytes(Order order, QList<OrderItem> items)
{
    const KitchenTicket ticket = ThermalPrinterService::kitchenTicket(order, items, StorageManager::instance().getOrganizationName());
    co_return ThermalPrinterByteGenerator::generateKotBytes(ticket);
}

// The steps every print shares: the printer (the one given, else the stored
// default, else the user's choice), the busy ring, sending the job within the
// attempt's one limit, and the outcome in a snack bar.
QCoro::Task<bool> print(QWidget *context, std::optional<DiscoveredThermalPrinter> printer, PrintDeadline deadline,
                        PrintJob job)
{
    // Becomes null when the widget is destroyed, so it is tested again after each wait before it
    // is used.
    QPointer<QWidget> screen(context);
    // Where the outcome is told should the print button go meanwhile (its
    // preview closed): the cashier hears of every attempt.
    QPointer<SnackBarHost> messages(context ? SnackBarHost::of(context) : nullptr);
    QPointer<QWidget> busy;
    // Captures by reference, which holds because it is called only within this coroutine, whose
    // frame keeps the captured variables alive across waits.
    auto tell = [&](const QString &text, bool ok) {
        const int ms = ok ? 2000 : 3000;
        const QColor color = ok ? AppColors::success() : AppColors::error();
        if (screen)
            PrintFeedback::show(screen.data(), text, color, ms);
        else
            PrintFeedback::show(messages.data(), text, color, ms);
    };
    try {
        StorageManager &store = StorageManager::instance();
        // Comes before storedDefault and the making of the bytes, since both read the preferences.
        co_await store.initialize();
        if (!printer) {
            if (const auto stored = storedDefault(job.kind)) {
                if (job.loadingWhileFinding && screen)
                    busy = PrintFeedback::showBusy(screen);
                // The limit starts before the lookup, so discovery, probe and sending draw on the
                // same time.
                deadline = deadline.orForAttempt();
                printer = co_await ThermalPrinterDiscoveryService::getPrinterForPrinting(stored->address, stored->name,
                                                                                        deadline);
            } else {
                // The sheet needs a widget to open over. If that has gone, the attempt ends
                // without a message, as it does when the user closes the sheet without choosing.
                if (!screen)
                    co_return false;
                printer = co_await PrinterSelectionBottomSheet::show(screen, job.kind);
                if (!printer)
                    co_return false;
            }
        }
        // Skipped when the ring is already up from the lookup; a kitchen ticket, or a printer that
        // was given or chosen, gets its ring here.
        if (!busy && screen)
            busy = PrintFeedback::showBusy(screen);
        // Leaves a limit already set for the lookup in place. For a printer that was given or
        // chosen it starts only now, so the time the user spends in the sheet does not count.
        deadline = deadline.orForAttempt();

        const QByteArray bytes = co_await job.bytes();
        const bool sent = co_await ThermalPrinterDiscoveryService::printBytes(*printer, bytes, deadline);
        // Closed before the outcome is told, here and in the handler, so the ring does not keep
        // turning beside the message.
        closeBusy(busy);
        // printBytes reports its failures by throwing; this sends a plain false down the same path
        // to the handler.
        if (!sent)
            throw AppException(QStringLiteral("Print command failed"));
        tell(job.successText, true);
        co_return true;
    } catch (const std::exception &e) {
        closeBusy(busy);
        const QString text = job.failurePrefix + PrintFeedback::failureText(e);
        log::error(text);
        tell(text, false);
    }
    co_return false;
}

}  // namespace

BillReceipt ThermalPrinterService::billReceipt(const Order &order, const QList<OrderItem> &items,
                                               const std::optional<QString> &gstNumber)
{
    BillReceipt bill;
    // Price, quantity and GST are copied per line as stored; no totals are worked out here.
    for (const OrderItem &item : activeLines(items))
        bill.items.append({lineName(item), item.unitPrice, item.quantity, item.gst});
    bill.customerName = customerOf(order);
    bill.orderNumber = QString::number(order.orderNumber);
    bill.orderType = order.orderType;
    bill.deliveryCharge = order.deliveryCharge;
    bill.discount = order.discount;
    bill.usedCredits = order.usedCredits;
    bill.earnedCredits = order.earnedCredits;
    // An empty string prints no GSTIN line, as a missing number would.
    bill.gstNumber = gstNumber.value_or(QString());
    return bill;
}

KitchenTicket ThermalPrinterService::kitchenTicket(const Order &order, const QList<OrderItem> &items,
                                                   const std::optional<QString> &organizationName)
{
    KitchenTicket ticket;
    ticket.customerName = customerOf(order);
    ticket.createdOn = order.createdOn.toDateTime();
    ticket.orderNumber = QString::number(order.orderNumber);
    // An empty table number is treated like a missing one and leaves the ticket's field unset.
    if (order.tableNumber && !order.tableNumber->isEmpty())
        ticket.tableNumber = order.tableNumber;
    for (const OrderItem &item : activeLines(items))
        ticket.items.append({lineName(item), item.quantity});
    // Passed on as an optional, so an absent name stays absent in the ticket.
    ticket.organizationName = organizationName;
    return ticket;
}

QString ThermalPrinterService::failurePrefix(PrinterSelectionType kind)
{
    // Every kind other than kot gets the bill's text.
    return kind == PrinterSelectionType::kot ? QStringLiteral("Failed to print KOT: ")
                                             : QStringLiteral("Failed to print bill: ");
}

QCoro::Task<bool> ThermalPrinterService::printBill(QWidget *context, Order order, QList<OrderItem> items,
                                                   std::optional<DiscoveredThermalPrinter> printer,
                                                   PrintDeadline deadline)
{
    // Not a coroutine itself: it returns print's task. The order and lines move into the lambda,
    // which lives in the PrintJob inside print's frame, so they are still there when the bytes are
    // made after the waits.
    return print(context, std::move(printer), deadline,
                 PrintJob{.kind = PrinterSelectionType::bill,
                          .loadingWhileFinding = true,
                          .successText = QStringLiteral("Bill printed successfully"),
                          .failurePrefix = failurePrefix(PrinterSelectionType::bill),
                          .bytes = [order = std::move(order), items = std::move(items)] { return billBytes(order, items); }});
}

QCoro::Task<bool> ThermalPrinterService::printKot(QWidget *context, Order order, QList<OrderItem> items,
                                                  std::optional<DiscoveredThermalPrinter> printer,
                                                  PrintDeadline deadline)
{
    // Without loadingWhileFinding the ring appears only once the kitchen printer is known, so the
    // lookup of a stored default runs without one.
    return print(context, std::move(printer), deadline,
                 PrintJob{.kind = PrinterSelectionType::kot,
                          .loadingWhileFinding = false,
                          .successText = QStringLiteral("KOT printed successfully"),
                          .failurePrefix = failurePrefix(PrinterSelectionType::kot),
                          .bytes = [order = std::move(order), items = std::move(items)] { return kotBytes(order, items); }});
}

}  // namespace quorvel

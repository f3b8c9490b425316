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
#include "app/widgets/modal_overlay.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvel {

namespace {

QString lineName(const OrderItem &item)
{
    if (item.productName && !item.productName->isEmpty())
        return *item.productName;
    if (item.product && !item.product->productName.isEmpty())
        return item.product->productName;
    return QStringLiteral("Unknown Item");
}

QList<OrderItem> activeLines(const QList<OrderItem> &items)
{
    QList<OrderItem> out;
    for (const OrderItem &item : items)
        if (!item.isCancelled())
            out.append(item);
    return out;
}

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
    StorageManager &store = StorageManager::instance();
    const bool bill = kind == PrinterSelectionType::bill;
    if (!(bill ? store.hasDefaultBillPrinter() : store.hasDefaultKotPrinter()))
        return std::nullopt;
    const auto name = bill ? store.getDefaultBillPrinterName() : store.getDefaultKotPrinterName();
    const auto address = bill ? store.getDefaultBillPrinterAddress() : store.getDefaultKotPrinterAddress();
    const auto type = bill ? store.getDefaultBillPrinterType() : store.getDefaultKotPrinterType();
    if (!name || !address || !type)
        throw AppException(QStringLiteral("Default %1 printer information is incomplete").arg(printerKindText(kind)));
    return StoredDefault{*name, *address, *type};
}

void closeLoading(QPointer<ModalOverlay> &dialog)
{
    if (dialog && !dialog->isClosed())
        dialog->close();
    dialog = nullptr;
}

}  // namespace

BillReceipt ThermalPrinterService::billReceipt(const Order &order, const QList<OrderItem> &items,
                                               const std::optional<QString> &gstNumber)
{
    BillReceipt bill;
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
    for (const OrderItem &item : activeLines(items))
        ticket.items.append({lineName(item), item.quantity});
    ticket.organizationName = organizationName;
    return ticket;
}

QCoro::Task<bool> ThermalPrinterService::printBill(QWidget *context, Order order, QList<OrderItem> items,
                                                   std::optional<DiscoveredThermalPrinter> printer)
{
    QPointer<QWidget> screen(context);
    QPointer<ModalOverlay> loading;
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        if (!printer) {
            if (const auto stored = storedDefault(PrinterSelectionType::bill)) {
                if (screen)
                    loading = PrintFeedback::openLoadingDialog(screen);
                printer = co_await ThermalPrinterDiscoveryService::getPrinterForPrinting(stored->address, stored->name);
            } else {
                if (!screen)
                    co_return false;
                printer = co_await PrinterSelectionBottomSheet::show(screen, PrinterSelectionType::bill);
                if (!printer)
                    co_return false;
            }
        }
        if (!loading && screen)
            loading = PrintFeedback::openLoadingDialog(screen);

        const BillReceipt bill = billReceipt(order, items, store.getOrganizationGstNumber());
        QNetworkAccessManager network;
        const QByteArray bytes = co_await ThermalPrinterByteGenerator::generateBillBytes(
            bill, ThermalPrinterByteGenerator::organizationFromPreferences(), network);
        const bool sent = co_await ThermalPrinterDiscoveryService::printBytes(*printer, bytes);
        closeLoading(loading);
        if (!sent)
            throw AppException(QStringLiteral("Print command failed"));
        if (screen)
            PrintFeedback::success(screen, QStringLiteral("Bill printed successfully"));
        co_return true;
    } catch (const std::exception &e) {
        closeLoading(loading);
        const QString text = QStringLiteral("Failed to print bill: ") + PrintFeedback::failureText(e);
        log::error(text);
        if (screen)
            PrintFeedback::failure(screen, text);
    }
    co_return false;
}

QCoro::Task<bool> ThermalPrinterService::printKot(QWidget *context, Order order, QList<OrderItem> items,
                                                  std::optional<DiscoveredThermalPrinter> printer)
{
    QPointer<QWidget> screen(context);
    QPointer<ModalOverlay> loading;
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        if (!printer) {
            if (const auto stored = storedDefault(PrinterSelectionType::kot)) {
                printer = co_await ThermalPrinterDiscoveryService::getPrinterForPrinting(stored->address, stored->name);
            } else {
                if (!screen)
                    co_return false;
                printer = co_await PrinterSelectionBottomSheet::show(screen, PrinterSelectionType::kot);
                if (!printer)
                    co_return false;
            }
        }
        if (screen)
            loading = PrintFeedback::openLoadingDialog(screen);

        const KitchenTicket ticket = kitchenTicket(order, items, store.getOrganizationName());
        const QByteArray bytes = ThermalPrinterByteGenerator::generateKotBytes(ticket);
        const bool sent = co_await ThermalPrinterDiscoveryService::printBytes(*printer, bytes);
        closeLoading(loading);
        if (!sent)
            throw AppException(QStringLiteral("Print command failed"));
        if (screen)
            PrintFeedback::success(screen, QStringLiteral("KOT printed successfully"));
        co_return true;
    } catch (const std::exception &e) {
        closeLoading(loading);
        const QString text = QStringLiteral("Failed to print KOT: ") + PrintFeedback::failureText(e);
        log::error(text);
        if (screen)
            PrintFeedback::failure(screen, text);
    }
    co_return false;
}

}  // namespace quorvel

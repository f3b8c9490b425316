#pragma once

#include "app/models/discovered_thermal_printer.h"
#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/screens/printing/printer_selection_type.h"
#include "app/services/print_deadline.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class QWidget;

namespace quorvel {

struct BillReceipt;
struct KitchenTicket;

// Prints a stored order: its bill on the bill printer or its kitchen order
// ticket on the kitchen printer. Each call chooses the printer (the one given,
// else the stored default, else the user's choice in the selection sheet),
// shows a turning ring over `context` (the print button) while the job goes
// out, and reports the outcome in a snack bar: green for 2 s, or red for 3 s
// with "Failed to print bill: " / "Failed to print KOT: " and the failure's
// text. Finding the printer, probing and sending it share one time limit
// (`deadline`, else one attempt's limit from when the printer is looked up or
// known): a printer that does not answer within it is a failure told at once,
// and the window stays in use meanwhile. Answers true when printed; never
// throws. The outcome is told in the window `context` was in, even when
// `context` (a preview closed meanwhile) is gone.
class ThermalPrinterService {
public:
    ThermalPrinterService() = delete;

    static QCoro::Task<bool> printBill(QWidget *context, Order order, QList<OrderItem> items,
                                       std::optional<DiscoveredThermalPrinter> printer = std::nullopt,
                                       PrintDeadline deadline = {});
    static QCoro::Task<bool> printKot(QWidget *context, Order order, QList<OrderItem> items,
                                      std::optional<DiscoveredThermalPrinter> printer = std::nullopt,
                                      PrintDeadline deadline = {});
    // "Failed to print bill: " or "Failed to print KOT: ", before a failure's text.
    static QString failurePrefix(PrinterSelectionType kind);

    // The records printed for an order: its lines that are not cancelled, in
    // their order; a line's name is its product name, else its product's,
    // else "Unknown Item"; a missing customer is "Walk-in".
    static BillReceipt billReceipt(const Order &order, const QList<OrderItem> &items,
                                   const std::optional<QString> &gstNumber);
    static KitchenTicket kitchenTicket(const Order &order, const QList<OrderItem> &items,
                                       const std::optional<QString> &organizationName);
};

}  // namespace quorvel

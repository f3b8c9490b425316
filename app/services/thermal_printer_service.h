#pragma once

#include "app/models/discovered_thermal_printer.h"
#include "app/models/order.h"
#include "app/models/order_item.h"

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
// shows a modal loading dialog over `context`'s window while the job goes out,
// and reports the outcome in a snack bar: green for 2 s, or red for 3 s with
// "Failed to print bill: " / "Failed to print KOT: " and the failure's text.
// Answers true when printed; never throws. Nothing is shown once `context`
// is gone; the result is still returned.
class ThermalPrinterService {
public:
    ThermalPrinterService() = delete;

    static QCoro::Task<bool> printBill(QWidget *context, Order order, QList<OrderItem> items,
                                       std::optional<DiscoveredThermalPrinter> printer = std::nullopt);
    static QCoro::Task<bool> printKot(QWidget *context, Order order, QList<OrderItem> items,
                                      std::optional<DiscoveredThermalPrinter> printer = std::nullopt);

    // The records printed for an order: its lines that are not cancelled, in
    // their order; a line's name is its product name, else its product's,
    // else "Unknown Item"; a missing customer is "Walk-in".
    static BillReceipt billReceipt(const Order &order, const QList<OrderItem> &items,
                                   const std::optional<QString> &gstNumber);
    static KitchenTicket kitchenTicket(const Order &order, const QList<OrderItem> &items,
                                       const std::optional<QString> &organizationName);
};

}  // namespace quorvel

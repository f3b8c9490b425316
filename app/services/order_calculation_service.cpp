#include "app/services/order_calculation_service.h"

#include <cmath>

namespace quorvel {

OrderTotals OrderCalculationService::calculateOrderTotals(const Order &order, const std::vector<OrderItem> &items)
{
    OrderTotals t;
    for (const OrderItem &item : items) {
        if (item.isCancelled())
            continue;
        t.itemCount += item.quantity;
        t.total += item.lineTotal;
        t.tax += item.gst;
        t.subtotal += item.lineTotal - item.gst;
        ++t.activeLines;
    }
    t.discount = order.discount;
    const double raw = order.deliveryCharge + t.total - order.discount - static_cast<double>(order.usedCredits);
    t.finalAmount = std::round(raw);
    if (t.finalAmount == 0)
        t.finalAmount = 0;  // never -0
    return t;
}

}  // namespace quorvel

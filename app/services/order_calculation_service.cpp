/*
 * Adds up the items that are not cancelled and derives the rounded amount to pay; both overloads
 * share one template, so either container gives the same result.
 */
#include "app/services/order_calculation_service.h"

#include <cmath>

namespace quorvel {

namespace {
template <typename Items>
OrderTotals calculate(const Order &order, const Items &items)
{
    OrderTotals t;
    for (const OrderItem &item : items) {
        if (item.status.toLower() == QLatin1String("cancelled"))
            continue;
        t.items += int(item.quantity);
        t.total += item.lineTotal;
        t.tax += item.gst;
        // lineTotal includes gst: 105 with 5 of gst adds 100 here.
        t.subtotal += item.lineTotal - item.gst;
        ++t.active;
    }
    t.discount = order.discount;
    // Tax is already inside the total: 30 delivery + 105 total - 10 discount - 5 credits = 120.
    const double raw = ((order.deliveryCharge + t.total) - order.discount) - double(order.usedCredits);
    t.finalAmount = std::isfinite(raw) ? std::round(raw) + 0.0 : raw;  // + 0.0: never -0
    return t;
}
}  // namespace

OrderTotals OrderCalculationService::calculateOrderTotals(const Order &order, const std::vector<OrderItem> &items)
{
    return calculate(order, items);
}

OrderTotals OrderCalculationService::calculateOrderTotals(const Order &order, const QList<OrderItem> &items)
{
    return calculate(order, items);
}

}  // namespace quorvel

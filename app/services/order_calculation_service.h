#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/order_totals.h"

#include <QList>
#include <vector>

namespace quorvel {

// Totals of a stored order from its cached items; the order's own stored
// total, tax and final amount are not used.
class OrderCalculationService {
public:
    static OrderTotals calculateOrderTotals(const Order &order, const std::vector<OrderItem> &items);
    static OrderTotals calculateOrderTotals(const Order &order, const QList<OrderItem> &items);
};

}  // namespace quorvel

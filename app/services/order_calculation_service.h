#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/order_totals.h"

#include <vector>

namespace quorvel {

class OrderCalculationService {
public:
    // Totals over the items whose status, lower-cased, is not "cancelled";
    // the final amount is rounded to whole rupees, halves away from zero.
    static OrderTotals calculateOrderTotals(const Order &order, const std::vector<OrderItem> &items);
};

}  // namespace quorvel

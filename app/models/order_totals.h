#pragma once

#include <QString>

namespace quorvel {

// Totals of a stored order from its active (not cancelled) items
// (OrderCalculationService).
struct OrderTotals {
    double subtotal = 0;     // sum of line_total - gst
    double tax = 0;          // sum of gst
    double total = 0;        // sum of line_total
    double discount = 0;     // the order's discount
    double finalAmount = 0;  // whole rupees
    int items = 0;           // sum of the active items' quantities
    int active = 0;          // number of active items

    // "OrderTotals(subtotal: ₹200.00, ..., items: 2, active: 1)"
    QString toString() const;

    bool operator==(const OrderTotals &) const = default;
};

}  // namespace quorvel

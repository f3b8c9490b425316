#pragma once

#include <cstdint>

namespace quorvel {

// The figures of a saved order over its active (not cancelled) items.
struct OrderTotals {
    double subtotal = 0;     // line totals less tax
    double tax = 0;
    double total = 0;        // the summed line totals
    double discount = 0;     // the order's
    double finalAmount = 0;  // delivery + total - discount - used credits, whole rupees
    int64_t itemCount = 0;   // the summed quantities
    int64_t activeLines = 0;

    bool operator==(const OrderTotals &) const = default;
};

}  // namespace quorvel

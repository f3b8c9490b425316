#pragma once

#include <QString>

namespace quorvel {

// Totals of the bill being built (QuickBillCalculationService).
struct QuickBillTotals {
    double subtotal = 0;        // pre-tax line amounts
    double tax = 0;
    double productTotal = 0;    // subtotal + tax
    double discount = 0;
    double deliveryCharge = 0;
    double finalAmount = 0;     // always a whole number of rupees
    int items = 0;              // sum of the line quantities
    bool taxInclusive = true;   // the preference this computation used

    // "QuickBillTotals(subtotal: ₹200.00, ..., taxInclusive: true)"
    QString toString() const;
};

}  // namespace quorvel

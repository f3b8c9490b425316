#pragma once

#include "app/models/order.h"

#include <QString>

namespace quorvel {

// Display texts from the amounts stored on an order itself.
class OrderCalculations {
public:
    // (((total + tax) + delivery) - discount) - used credits, not rounded.
    static double finalAmount(const Order &order);

    static QString getSubtotalString(const Order &order);            // "₹200.00"
    static QString getTaxString(const Order &order);                 // "₹10.00"
    static QString getProductTotalString(const Order &order);        // "₹210.00"
    static QString getDiscountString(const Order &order);            // "-₹20.00"
    static QString getCashbackString(const Order &order);            // "-₹15"
    static QString getFinalAmountString(const Order &order);         // "₹205.00"
    static QString getFinalAmountRoundedString(const Order &order);  // "₹205"
    // True when the computed final amount lies less than 0.01 from the stored one.
    static bool validateCalculations(const Order &order);
    // Writes the figures to the debug log.
    static void debugCalculations(const Order &order);
};

}  // namespace quorvel

/*
 * Turns the amounts stored on an order into rupee texts and checks the stored final amount against
 * a recomputed one. Both final-amount texts and the check go through finalAmount, so they share
 * one formula, and the debug dump reuses the same text methods. The order itself is only read.
 */
#include "app/utils/order_calculations.h"

#include "app/utils/log.h"
#include "app/utils/money.h"

#include <cmath>

namespace quorvel {

// A total of 200, tax 10, delivery 30, discount 20 and 15 credits give 205. Nothing clamps the
// result, so deductions larger than the charges make it negative.
double OrderCalculations::finalAmount(const Order &order)
{
    return (((order.totalAmount + order.taxAmount) + order.deliveryCharge) - order.discount) - double(order.usedCredits);
}

QString OrderCalculations::getSubtotalString(const Order &order) { return Money::rupeesFixed(order.totalAmount, 2); }
QString OrderCalculations::getTaxString(const Order &order) { return Money::rupeesFixed(order.taxAmount, 2); }
QString OrderCalculations::getProductTotalString(const Order &order) { return Money::rupeesFixed(order.totalAmount + order.taxAmount, 2); }
QString OrderCalculations::getDiscountString(const Order &order) { return Money::minusRupeesFixed(order.discount, 2); }
// The minus sign is fixed text, so an order without credits reads "-₹0".
QString OrderCalculations::getCashbackString(const Order &order) { return QStringLiteral("-") + Money::kRupeeSign + QString::number(order.usedCredits); }
QString OrderCalculations::getFinalAmountString(const Order &order) { return Money::rupeesFixed(finalAmount(order), 2); }
QString OrderCalculations::getFinalAmountRoundedString(const Order &order) { return Money::rupees(finalAmount(order)); }

bool OrderCalculations::validateCalculations(const Order &order)
{
    // The tolerance absorbs binary rounding: 204.995 against a stored 205 passes, 204.98 does not.
    const double difference = std::fabs(finalAmount(order) - order.finalAmount);
    return difference < 0.01;  // false for NaN as well
}

void OrderCalculations::debugCalculations(const Order &order)
{
    log::plain(QStringLiteral("🔍 Order %1 Calculations:").arg(order.id));
    log::plain(QStringLiteral("  Subtotal: ") + getSubtotalString(order));
    log::plain(QStringLiteral("  Tax: ") + getTaxString(order));
    log::plain(QStringLiteral("  Product Total: ") + getProductTotalString(order));
    // Only this line is left out at zero; discount and cashback are logged regardless.
    if (order.deliveryCharge > 0)
        log::plain(QStringLiteral("  Delivery Charge: ") + Money::rupeesFixed(order.deliveryCharge, 2));
    log::plain(QStringLiteral("  Discount: ") + getDiscountString(order));
    log::plain(QStringLiteral("  Cashback: ") + getCashbackString(order));
    log::plain(QStringLiteral("  Final Amount: ") + getFinalAmountString(order));
    log::plain(QStringLiteral("  Validation: ") + (validateCalculations(order) ? QStringLiteral("✅ Valid") : QStringLiteral("❌ Invalid")));
}

}  // namespace quorvel

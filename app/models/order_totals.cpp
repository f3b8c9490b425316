/*
 * Formats an order's totals as one line of text, with amounts to two decimals.
 */
#include "app/models/order_totals.h"

#include "app/utils/money.h"

namespace quorvel {

QString OrderTotals::toString() const
{
    return QStringLiteral("OrderTotals(subtotal: %1, tax: %2, total: %3, discount: %4, final: %5, items: %6, active: %7)")
        .arg(Money::rupeesFixed(subtotal, 2), Money::rupeesFixed(tax, 2), Money::rupeesFixed(total, 2),
             Money::rupeesFixed(discount, 2), Money::rupeesFixed(finalAmount, 2))
        .arg(items)
        .arg(active);
}

}  // namespace quorvel

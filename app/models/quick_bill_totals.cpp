/*
 * Formats the totals of a bill being built as one line of text, with amounts to two decimals.
 */
#include "app/models/quick_bill_totals.h"

#include "app/utils/money.h"

namespace quorvel {

QString QuickBillTotals::toString() const
{
    // The first call fills %1 to %6 together; the next two take the lowest markers left, so their
    // order matters.
    return QStringLiteral("QuickBillTotals(subtotal: %1, tax: %2, productTotal: %3, discount: %4, deliveryCharge: %5, final: %6, items: %7, taxInclusive: %8)")
        .arg(Money::rupeesFixed(subtotal, 2), Money::rupeesFixed(tax, 2), Money::rupeesFixed(productTotal, 2),
             Money::rupeesFixed(discount, 2), Money::rupeesFixed(deliveryCharge, 2), Money::rupeesFixed(finalAmount, 2))
        .arg(items)
        .arg(taxInclusive ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace quorvel

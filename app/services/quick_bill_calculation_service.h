#pragma once

#include "app/models/bill_item.h"
#include "app/models/quick_bill_totals.h"
#include "app/utils/bill_line_rule.h"

#include <QList>
#include <functional>
#include <optional>

namespace quorvel {

// Totals of the bill being built on the point-of-sale screen, from its lines
// and the organization's tax-inclusive preference (read on every call).
class QuickBillCalculationService {
public:
    static QuickBillTotals calculateBillTotals(const QList<BillItem> &lines, double discount, double deliveryCharge = 0.0);
    // The same with the tax mode given instead of read from the preferences.
    static QuickBillTotals calculateBillTotals(const QList<BillItem> &lines, double discount, double deliveryCharge, bool taxInclusive);

    static QString getSubtotalString(const QuickBillTotals &t);            // "₹33.3": one decimal
    static QString getTaxString(const QuickBillTotals &t);                 // "₹12.50"
    static QString getFinalAmountRoundedString(const QuickBillTotals &t);  // "₹210"

    // A line's quantity: an integer as it is, a non-integral number truncated
    // toward zero, anything else (absent, text, not finite) 1.
    static int lineQuantity(const BillItem &line);
    // A line's tax rate in percent: absent 5, a number its value, a text its
    // decimal value or 5 when it does not parse, any other type 5.
    static double lineRate(const BillItem &line);
    // A line's unit price: a number its value; a text holding a decimal number
    // that number; absent or anything else 0.
    static double linePrice(const BillItem &line);
    // A line priced by the rule the back end stores it by (BillLineRule), in
    // paise; none when its price or rate is out of range.
    static std::optional<BillLineRule::Line> priceLine(const BillItem &line, bool taxInclusive);

    // Replaces where the tax-inclusive preference is read (by default the
    // preference store, which answers true when unset or not open); an empty
    // function restores the default.
    static void setTaxIncludedReader(std::function<bool()> reader);
};

}  // namespace quorvel

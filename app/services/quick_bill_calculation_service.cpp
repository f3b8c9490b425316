/*
 * Turns the loosely typed lines of a bill into numbers and adds them up to the totals on display.
 * Each line's quantity, rate and price are read from its variant map with a fallback for unusable
 * values, then priced in whole paise by BillLineRule. The sums stay integers until the end and
 * become rupees once, so no fraction drifts from line to line. The only state kept between calls
 * is the replaceable reader of the tax mode.
 */
#include "app/services/quick_bill_calculation_service.h"

#include "app/utils/money.h"
#include "app/utils/storage_manager.h"

#include <QMetaType>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// The function-local static is built on first use, so a reader can be set at any point of
// start-up; it starts empty, which selects the preference store.
std::function<bool()> &taxIncludedReader()
{
    static std::function<bool()> reader;
    return reader;
}

bool isIntegerType(int id)
{
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong
        || id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::Long || id == QMetaType::ULong;
}

bool isFloatType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

}  // namespace

void QuickBillCalculationService::setTaxIncludedReader(std::function<bool()> reader)
{
    taxIncludedReader() = std::move(reader);
}

int QuickBillCalculationService::lineQuantity(const BillItem &line)
{
    // An absent key gives an invalid variant, whose type matches neither group below, so it ends
    // at the final 1.
    const QVariant q = line.value(BillItemKey::kQuantity);
    const int id = q.typeId();
    if (isIntegerType(id)) {
        bool ok = false;
        const qlonglong v = q.toLongLong(&ok);
        if (ok && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
        return 1;
    }
    if (isFloatType(id)) {
        // Truncating before the range check makes 2.9 count as 2 and -2.9 as -2; infinity and NaN
        // fail the check and fall through to 1.
        const double v = std::trunc(q.toDouble());
        if (std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
    }
    return 1;
}

double QuickBillCalculationService::lineRate(const BillItem &line)
{
    const auto it = line.constFind(BillItemKey::kGstPercentage);
    if (it == line.constEnd())
        return 5;
    const int id = it->typeId();
    if (isIntegerType(id) || isFloatType(id))
        return it->toDouble();
    if (id == QMetaType::QString) {
        bool ok = false;
        // Parsing follows the C locale whatever the user's settings: " 12.5 " gives 12.5, while
        // "12,5" or "12%" does not parse and gives 5.
        const double v = it->toString().trimmed().toDouble(&ok);
        return ok ? v : 5;
    }
    return 5;
}

double QuickBillCalculationService::linePrice(const BillItem &line)
{
    const QVariant p = line.value(BillItemKey::kPrice);
    const int id = p.typeId();
    if (isIntegerType(id) || isFloatType(id))
        return p.toDouble();
    if (id == QMetaType::QString) {
        bool ok = false;
        // Grouped digits do not parse, so "1,250" is priced at 0 and not at 1250.
        const double v = p.toString().trimmed().toDouble(&ok);
        return ok ? v : 0;
    }
    return 0;
}

std::optional<BillLineRule::Line> QuickBillCalculationService::priceLine(const BillItem &line, bool taxInclusive)
{
    const std::optional<int64_t> price = BillLineRule::toPaise(linePrice(line));
    if (!price)
        return std::nullopt;
    return BillLineRule::price(*price, lineRate(line), lineQuantity(line), taxInclusive);
}

QuickBillTotals QuickBillCalculationService::calculateBillTotals(const QList<BillItem> &lines, double discount, double deliveryCharge)
{
    const auto &reader = taxIncludedReader();
    return calculateBillTotals(lines, discount, deliveryCharge, reader ? reader() : StorageManager::instance().getTaxIncluded());
}

QuickBillTotals QuickBillCalculationService::calculateBillTotals(const QList<BillItem> &lines, double discount, double deliveryCharge, bool taxInclusive)
{
    QuickBillTotals t;
    t.taxInclusive = taxInclusive;
    // Every line is priced by the rule the back end stores it by, in whole
    // paise, so the totals shown here are the sums of the stored lines. A
    // line the rule cannot price (a price or rate out of range) leaves the
    // figures not a number, which every display shows as "₹—".
    int64_t subtotal = 0, tax = 0;
    bool priced = true;
    for (const BillItem &line : lines) {
        const int quantity = lineQuantity(line);
        const std::optional<BillLineRule::Line> p = priceLine(line, taxInclusive);
        // The first line that fails clears the flag for good, and short-circuiting then leaves
        // later lines out of both sums; their quantities are still counted below.
        priced = priced && p && !__builtin_add_overflow(subtotal, p->unitPrice * quantity, &subtotal)
                 && !__builtin_add_overflow(tax, p->tax, &tax);
        t.items += quantity;
    }
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    t.subtotal = priced ? BillLineRule::toRupees(subtotal) : notANumber;
    t.tax = priced ? BillLineRule::toRupees(tax) : notANumber;
    t.productTotal = t.subtotal + t.tax;
    t.discount = discount;
    t.deliveryCharge = deliveryCharge;
    const double raw = (t.productTotal + deliveryCharge) - discount;
    // Halves round away from zero: 199.50 plus 20 delivery less 10 discount is 209.5, shown as
    // 210. A discount above the total leaves a negative amount, and NaN from an unpriced line
    // passes through.
    t.finalAmount = std::isfinite(raw) ? std::round(raw) + 0.0 : raw;  // + 0.0: never -0
    return t;
}

QString QuickBillCalculationService::getSubtotalString(const QuickBillTotals &t)
{
    return Money::rupeesFixed(t.subtotal, 1);
}

QString QuickBillCalculationService::getTaxString(const QuickBillTotals &t)
{
    return Money::rupeesFixed(t.tax, 2);
}

QString QuickBillCalculationService::getFinalAmountRoundedString(const QuickBillTotals &t)
{
    return Money::rupees(t.finalAmount);
}

}  // namespace quorvel

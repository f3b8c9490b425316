#include "app/services/quick_bill_calculation_service.h"
#include "app/services/simple_bill_service.h"
#include "app/utils/clock.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

BillItem line(QVariant price, QVariant quantity, QVariant rate = {})
{
    BillItem b{{BillItemKey::kName, QStringLiteral("x")}};
    if (price.isValid())
        b.insert(BillItemKey::kPrice, price);
    if (quantity.isValid())
        b.insert(BillItemKey::kQuantity, quantity);
    if (rate.isValid())
        b.insert(BillItemKey::kGstPercentage, rate);
    return b;
}

struct TotalsCase {
    const char *name;
    QList<BillItem> lines;
    bool inclusive;
    double discount, delivery;
    double subtotal, tax, productTotal, finalAmount;
    int items;
};

TEST(QuickBillCalculation, WorkedTotals)
{
    const TotalsCase cases[] = {
        {"inclusive", {line(105, 2, 5)}, true, 0, 0, 200, 10, 210, 210, 2},
        {"exclusive with delivery and discount", {line(100, 2, 5)}, false, 20, 30, 200, 10, 210, 220, 2},
        {"rate as text", {line(100, 1, QStringLiteral("12"))}, false, 0, 0, 100, 12, 112, 112, 1},
        {"rate not a number", {line(100, 1, QStringLiteral("abc"))}, false, 0, 0, 100, 5, 105, 105, 1},
        {"no rate", {line(100, 1)}, false, 0, 0, 100, 5, 105, 105, 1},
        {"rate of a bad type", {line(100, 1, QVariantList{1})}, false, 0, 0, 100, 5, 105, 105, 1},
        {"rate 0", {line(100, 1, 0)}, true, 0, 0, 100, 0, 100, 100, 1},
        {"quantity 2.7 counts 2", {line(10, 2.7, 0)}, false, 0, 0, 20, 0, 20, 20, 2},
        {"quantity as text counts 1", {line(10, QStringLiteral("3"), 0)}, false, 0, 0, 10, 0, 10, 10, 1},
        {"no quantity counts 1", {line(10, QVariant(), 0)}, false, 0, 0, 10, 0, 10, 10, 1},
        {"items add quantities", {line(10, 3, 0), line(10, 2, 0)}, false, 0, 0, 50, 0, 50, 50, 5},
        {"tie rounds up", {line(100.5, 1, 0)}, false, 0, 0, 100.5, 0, 100.5, 101, 1},
        {"below the tie", {line(100.49, 1, 0)}, false, 0, 0, 100.49, 0, 100.49, 100, 1},
        {"negative tie away from zero", {line(10, 1, 5)}, true, 10.5, 0, 10 / 1.05, 10 - 10 / 1.05, 10, -1, 1},
        {"discount above the bill is not clamped", {line(50, 1, 0)}, false, 80, 0, 50, 0, 50, -30, 1},
        {"empty bill", {}, true, 0, 30.5, 0, 0, 0, 31, 0},
        {"missing price counts 0", {line(QVariant(), 2, 5)}, true, 0, 0, 0, 0, 0, 0, 2},
        {"price as text", {line(QStringLiteral("40"), 1, 0)}, false, 0, 0, 40, 0, 40, 40, 1},
    };
    for (const auto &c : cases) {
        const QuickBillTotals t = QuickBillCalculationService::calculateBillTotals(c.lines, c.discount, c.delivery, c.inclusive);
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(t.subtotal, c.subtotal);
        EXPECT_DOUBLE_EQ(t.tax, c.tax);
        EXPECT_DOUBLE_EQ(t.productTotal, c.productTotal);
        EXPECT_EQ(t.finalAmount, c.finalAmount);
        EXPECT_FALSE(std::signbit(t.finalAmount) && t.finalAmount == 0);
        EXPECT_EQ(t.items, c.items);
        EXPECT_EQ(t.taxInclusive, c.inclusive);
        EXPECT_EQ(t.discount, c.discount);
        EXPECT_EQ(t.deliveryCharge, c.delivery);
    }
}

TEST(QuickBillCalculation, TextsAndPreference)
{
    QuickBillTotals t;
    t.subtotal = 33.25;
    t.tax = 12.5;
    t.finalAmount = 210;
    EXPECT_EQ(QuickBillCalculationService::getSubtotalString(t), QStringLiteral("₹33.3"));
    EXPECT_EQ(QuickBillCalculationService::getTaxString(t), QStringLiteral("₹12.50"));
    EXPECT_EQ(QuickBillCalculationService::getFinalAmountRoundedString(t), QStringLiteral("₹210"));

    const QList<BillItem> lines{line(66.5, 1, 5)};
    const QuickBillTotals inc = QuickBillCalculationService::calculateBillTotals(lines, 0, 0, true);
    EXPECT_EQ(QuickBillCalculationService::getSubtotalString(inc), QStringLiteral("₹63.3"));
    EXPECT_EQ(QuickBillCalculationService::getTaxString(inc), QStringLiteral("₹3.17"));
    EXPECT_EQ(QuickBillCalculationService::getFinalAmountRoundedString(inc), QStringLiteral("₹67"));
    EXPECT_EQ(inc.toString(), QStringLiteral("QuickBillTotals(subtotal: ₹63.33, tax: ₹3.17, productTotal: ₹66.50, discount: ₹0.00, deliveryCharge: ₹0.00, final: ₹67.00, items: 1, taxInclusive: true)"));

    // The preference is read on every call.
    bool included = false;
    QuickBillCalculationService::setTaxIncludedReader([&] { return included; });
    EXPECT_EQ(QuickBillCalculationService::calculateBillTotals({line(100, 1, 5)}, 0).finalAmount, 105);
    included = true;
    EXPECT_EQ(QuickBillCalculationService::calculateBillTotals({line(100, 1, 5)}, 0).finalAmount, 100);
    QuickBillCalculationService::setTaxIncludedReader({});
    EXPECT_TRUE(QuickBillCalculationService::calculateBillTotals({}, 0).taxInclusive);  // not ready: included
}

TEST(SimpleBill, OrderIdIsOrdAndTheDigitsFromTheNinthOn)
{
    ScopedTestClock clock(Timestamp::fromMillis(1733412534567));
    EXPECT_EQ(SimpleBillService::generateOrderId(), QStringLiteral("ORD34567"));
    clock.clock().set(Timestamp::fromMillis(1733412500042));
    EXPECT_EQ(SimpleBillService::generateOrderId(), QStringLiteral("ORD00042"));
}

}  // namespace

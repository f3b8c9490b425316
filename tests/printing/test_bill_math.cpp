/*
 * Checks the money figures of quick bills and stored orders against amounts worked out by hand,
 * along with the texts made from them and the order id taken from the clock. The quick bill cases
 * build lines as key-value maps and compare each total, then switch the tax mode through a reader
 * function and through the preference store. The order cases work on typed items and orders
 * instead. The reader, the store and the clock are shared by the whole process, so a test that
 * replaces one puts it back before it ends.
 */
#include "app/services/quick_bill_calculation_service.h"
#include "app/services/simple_bill_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "run_task.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;

namespace {

// An invalid QVariant leaves its key out of the map, which is how the cases tell a missing price,
// quantity or rate from a zero one.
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
    // The first three are exact to the paisa, while finalAmount is in whole rupees after delivery
    // is added and the discount taken off.
    double subtotal, tax, productTotal, finalAmount;
    int items;
};

TEST(QuickBillCalculation, WorkedTotals)
{
    // With tax included, 105 x 2 = 210 splits into 200 and 10 of tax; with tax on top, 200 + 10 +
    // 30 delivery - 20 discount = 220. A rate that is missing or unreadable counts as 5 %, but a
    // rate of 0 stays 0. Final amounts round ties away from zero: 10 - 10.5 = -0.5 gives -1.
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
        {"negative tie away from zero", {line(10, 1, 5)}, true, 10.5, 0, 9.52, 0.48, 10, -1, 1},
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
        // Minus zero compares equal to 0, so the sign bit is what tells them apart; a bill of
        // nothing must not come out as -0.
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
    // The three texts differ in precision: one decimal for the subtotal, two for the tax, none for
    // the final amount. 33.25 is exact in binary, so this is a true tie and goes up to 33.3.
    EXPECT_EQ(QuickBillCalculationService::getSubtotalString(t), QStringLiteral("₹33.3"));
    EXPECT_EQ(QuickBillCalculationService::getTaxString(t), QStringLiteral("₹12.50"));
    EXPECT_EQ(QuickBillCalculationService::getFinalAmountRoundedString(t), QStringLiteral("₹210"));

    // Tax included: 66.50 / 1.05 = 63.33, which leaves 3.17 of tax, and the final amount rounds
    // the tie 66.50 up to 67.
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
    // The reader refers to a local variable, so it must be gone before the test returns; an empty
    // function also brings back the default that the next checks rely on.
    QuickBillCalculationService::setTaxIncludedReader({});

    // By default the preference store decides: tax included while unset or
    // not open, else as stored.
    StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("bill-math")));
    // The store has not been opened yet here; the same check after initialize() covers a store
    // that is open but has no value saved.
    EXPECT_TRUE(QuickBillCalculationService::calculateBillTotals({}, 0).taxInclusive);
    quorvel::test::runTask(StorageManager::instance().initialize());
    EXPECT_TRUE(QuickBillCalculationService::calculateBillTotals({}, 0).taxInclusive);
    EXPECT_TRUE(quorvel::test::runTask(StorageManager::instance().saveTaxIncluded(false)));
    EXPECT_FALSE(QuickBillCalculationService::calculateBillTotals({line(100, 1, 5)}, 0).taxInclusive);
    EXPECT_EQ(QuickBillCalculationService::calculateBillTotals({line(100, 1, 5)}, 0).finalAmount, 105);
    // Lets go of the scratch store, so that the saved "tax on top" does not change the totals in
    // tests that run later.
    StorageManager::resetInstance();
}

TEST(SimpleBill, OrderIdIsOrdAndTheDigitsFromTheNinthOn)
{
    // 1733412534567 has thirteen digits; skipping the first eight leaves 34567.
    ScopedTestClock clock(Timestamp::fromMillis(1733412534567));
    EXPECT_EQ(SimpleBillService::generateOrderId(), QStringLiteral("ORD34567"));
    // 17334125 00042 keeps its leading zeros, so the id has the same length at any moment of these
    // thirteen-digit times.
    clock.clock().set(Timestamp::fromMillis(1733412500042));
    EXPECT_EQ(SimpleBillService::generateOrderId(), QStringLiteral("ORD00042"));
}

}  // namespace

#include "app/services/order_calculation_service.h"
#include "app/utils/order_calculations.h"

namespace {

// The line total covers the whole quantity and already contains the gst, so callers pass 210 with
// 10 of tax, not 200.
OrderItem orderItem(const char *status, qint64 quantity, double lineTotal, double gst)
{
    OrderItem i;
    i.status = QString::fromLatin1(status);
    i.quantity = quantity;
    i.lineTotal = lineTotal;
    i.gst = gst;
    return i;
}

TEST(OrderCalculation, ActiveItemsOnlyAndStoredTotalsIgnored)
{
    Order order;
    // Deliberately absurd stored totals: were either of them used, the results below would be far
    // off.
    order.totalAmount = 9999;
    order.finalAmount = 9999;
    order.deliveryCharge = 30;
    order.discount = 20;
    order.usedCredits = 15;
    // The cancelled status is matched in any letter case. That leaves 210 + 52.5 = 262.5 with 12.5
    // of tax, from two active lines that hold 2 + 1 = 3 items.
    const std::vector<OrderItem> items = {orderItem("placed", 2, 210, 10), orderItem("Cancelled", 5, 500, 25),
                                          orderItem("CANCELLED", 1, 1, 0), orderItem("served", 1, 52.5, 2.5)};
    const OrderTotals t = OrderCalculationService::calculateOrderTotals(order, items);
    EXPECT_DOUBLE_EQ(t.total, 262.5);
    EXPECT_DOUBLE_EQ(t.tax, 12.5);
    EXPECT_DOUBLE_EQ(t.subtotal, 250);
    EXPECT_EQ(t.items, 3);
    EXPECT_EQ(t.active, 2);
    EXPECT_EQ(t.discount, 20);
    EXPECT_EQ(t.finalAmount, 258);  // 30 + 262.5 - 20 - 15 = 257.5, away from zero
    // The text leaves out the delivery charge and the used credits, so the figures it shows do not
    // add up to the final amount by themselves.
    EXPECT_EQ(t.toString(), QStringLiteral("OrderTotals(subtotal: ₹250.00, tax: ₹12.50, total: ₹262.50, discount: ₹20.00, final: ₹258.00, items: 3, active: 2)"));

    // 0 - 0.4 rounds to zero from below, which in floating point gives -0; the result must be
    // plain 0.
    Order refund;
    refund.discount = 0.4;
    const OrderTotals z = OrderCalculationService::calculateOrderTotals(refund, std::vector<OrderItem>{});
    EXPECT_EQ(z.finalAmount, 0);
    EXPECT_FALSE(std::signbit(z.finalAmount));
}

TEST(OrderCalculations, TextsFromTheStoredAmounts)
{
    // Unlike the line totals above, totalAmount here is before tax: 200 + 10 = 210 for the
    // products, then + 30 - 20 - 15 = 205.
    Order o;
    o.totalAmount = 200;
    o.taxAmount = 10;
    o.deliveryCharge = 30;
    o.discount = 20;
    o.usedCredits = 15;
    EXPECT_EQ(OrderCalculations::getFinalAmountString(o), QStringLiteral("₹205.00"));
    EXPECT_EQ(OrderCalculations::getFinalAmountRoundedString(o), QStringLiteral("₹205"));
    EXPECT_EQ(OrderCalculations::getProductTotalString(o), QStringLiteral("₹210.00"));
    EXPECT_EQ(OrderCalculations::getSubtotalString(o), QStringLiteral("₹200.00"));
    EXPECT_EQ(OrderCalculations::getTaxString(o), QStringLiteral("₹10.00"));
    EXPECT_EQ(OrderCalculations::getDiscountString(o), QStringLiteral("-₹20.00"));
    EXPECT_EQ(OrderCalculations::getCashbackString(o), QStringLiteral("-₹15"));
    // The stored amount is compared with the recomputed 205: half a paisa off either way passes,
    // two paise off does not, and NaN must be refused, not slip through a comparison.
    const std::pair<double, bool> checks[] = {{205.005, true}, {204.995, true}, {205.02, false}, {204.98, false},
                                              {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto &[stored, valid] : checks) {
        o.finalAmount = stored;
        EXPECT_EQ(OrderCalculations::validateCalculations(o), valid) << stored;
    }
    // No final amount is stored here, yet the text shows 105.26, so it is built from the parts.
    Order preview;
    preview.totalAmount = 100.25;
    preview.taxAmount = 5.01;
    EXPECT_EQ(OrderCalculations::getFinalAmountString(preview), QStringLiteral("₹105.26"));
    EXPECT_EQ(OrderCalculations::getFinalAmountRoundedString(preview), QStringLiteral("₹105"));
    // The order still holds NaN as its final amount from the last check, so logging has to cope
    // with that too.
    OrderCalculations::debugCalculations(o);  // writes log lines only
}

}  // namespace

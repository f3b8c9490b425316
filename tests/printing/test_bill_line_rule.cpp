// The one rule every bill line follows (the till's totals and preview, the
// back end's stored lines): quantity x unit price + tax = total, exactly, in
// both tax modes; and whole-rupee amounts printed so that they add up.
#include "app/utils/bill_line_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace quorvel;

namespace {

struct RuleCase {
    const char *what;
    int64_t pricePaise;
    double rate;
    int64_t quantity;
    bool included;
    int64_t unit, tax, total;
};

TEST(BillLineRule, PricesEachLineToThePaisa)
{
    const RuleCase cases[] = {
        // Tax included: the total is the menu price times the quantity.
        {"lassi 70 x 2 at 5 %", 7000, 5, 2, true, 6667, 666, 14000},
        {"dal 220 x 2 at 5 %", 22000, 5, 2, true, 20952, 2096, 44000},
        {"biryani 200 x 1 at 5 %", 20000, 5, 1, true, 19048, 952, 20000},
        {"biryani 200 x 2 at 5 %", 20000, 5, 2, true, 19048, 1904, 40000},
        {"105 x 2 at 5 %: exact", 10500, 5, 2, true, 10000, 1000, 21000},
        {"199.99 x 3 at 18 %", 19999, 18, 3, true, 16948, 9153, 59997},
        {"33.33 x 7 at 12 %", 3333, 12, 7, true, 2976, 2499, 23331},
        {"0.01 x 1 at 5 %", 1, 5, 1, true, 1, 0, 1},
        {"rate 0", 4550, 0, 3, true, 4550, 0, 13650},
        {"rate 2.5", 10000, 2.5, 1, true, 9756, 244, 10000},
        {"rate 100", 999, 100, 1, true, 500, 499, 999},
        // Tax on top: the unit price is the menu price.
        {"on top 70 x 3 at 12 %", 7000, 12, 3, false, 7000, 2520, 23520},
        {"on top 199.99 x 3 at 5 %", 19999, 5, 3, false, 19999, 3000, 62997},
        {"on top 12.35 x 3 at 5 %: tie of 185.25 paise", 1235, 5, 3, false, 1235, 185, 3890},
        {"on top 0.05 at 12 %", 5, 12, 1, false, 5, 1, 6},
        {"on top 45.55 x 3 at 5 %", 4555, 5, 3, false, 4555, 683, 14348},
        {"on top rate 0", 999, 0, 2, false, 999, 0, 1998},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = BillLineRule::price(c.pricePaise, c.rate, c.quantity, c.included);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->unitPrice, c.unit);
        EXPECT_EQ(line->tax, c.tax);
        EXPECT_EQ(line->total, c.total);
        EXPECT_EQ(c.quantity * line->unitPrice + line->tax, line->total);
    }
}

TEST(BillLineRule, EveryLineAddsUpAcrossPricesRatesAndQuantities)
{
    // Every price from 0.01 to 50.00, at the rates a restaurant uses, for
    // quantities 1 to 12, in both modes: the line adds up exactly, its tax is
    // within half a paisa a unit of the exact tax, and never negative.
    for (const bool included : {true, false})
        for (const double rate : {0.0, 2.5, 5.0, 12.0, 18.0, 28.0})
            for (int64_t price = 1; price <= 5000; price += 7)
                for (int64_t q = 1; q <= 12; ++q) {
                    const auto line = BillLineRule::price(price, rate, q, included);
                    ASSERT_TRUE(line.has_value());
                    ASSERT_EQ(q * line->unitPrice + line->tax, line->total) << price << " " << rate << " " << q;
                    ASSERT_GE(line->tax, 0);
                    const double exact = included ? double(price * q) * rate / (100 + rate) : double(price * q) * rate / 100;
                    ASSERT_LE(std::fabs(double(line->tax) - exact), 0.5 * double(q) + 1e-9) << price << " " << rate << " " << q;
                    if (included)
                        ASSERT_EQ(line->total, price * q);
                    else
                        ASSERT_EQ(line->unitPrice, price);
                }
}

TEST(BillLineRule, RefusesWhatItCannotPrice)
{
    EXPECT_FALSE(BillLineRule::price(-1, 5, 1, true));
    EXPECT_FALSE(BillLineRule::price(BillLineRule::kMaxPricePaise + 1, 5, 1, true));
    EXPECT_FALSE(BillLineRule::price(100, -0.5, 1, false));
    EXPECT_FALSE(BillLineRule::price(100, 100.5, 1, false));
    EXPECT_FALSE(BillLineRule::price(100, std::nan(""), 1, false));
    EXPECT_FALSE(BillLineRule::price(100, 5, BillLineRule::kMaxQuantity + 1, false));
    // The largest line fits: no overflow in either mode.
    for (const bool included : {true, false}) {
        const auto big = BillLineRule::price(BillLineRule::kMaxPricePaise, 100, BillLineRule::kMaxQuantity, included);
        ASSERT_TRUE(big.has_value());
        EXPECT_EQ(BillLineRule::kMaxQuantity * big->unitPrice + big->tax, big->total);
    }
    EXPECT_FALSE(BillLineRule::toPaise(std::nan("")));
    EXPECT_FALSE(BillLineRule::toPaise(INFINITY));
    EXPECT_FALSE(BillLineRule::toPaise(1e14));
    EXPECT_EQ(BillLineRule::toPaise(66.67), 6667);
    EXPECT_EQ(BillLineRule::toPaise(-0.07), -7);
}

TEST(BillLineRule, WholeRupeeSharesAddUpToTheRoundedSums)
{
    struct Case {
        const char *what;
        std::vector<int64_t> paise;
        std::vector<int64_t> shares;
    };
    const Case cases[] = {
        {"three of 66.67", {6667, 6667, 6667}, {67, 66, 67}},
        {"99.40 and 0.40", {9940, 40}, {99, 1}},
        {"ties away from zero", {50, 50, -150}, {1, 0, -2}},
        {"whole rupees are kept", {10000, 4000, -1500}, {100, 40, -15}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BillLineRule::wholeRupeeShares(c.paise), c.shares);
    }
    // Every prefix of the shares adds up to its rounded sum.
    std::vector<int64_t> amounts;
    for (int i = 0; i < 200; ++i)
        amounts.push_back((i * 7919) % 10007 - 1500);
    const std::vector<int64_t> shares = BillLineRule::wholeRupeeShares(amounts);
    int64_t sum = 0, printed = 0;
    for (size_t i = 0; i < amounts.size(); ++i) {
        sum += amounts[i];
        printed += shares[i];
        ASSERT_EQ(printed, BillLineRule::wholeRupees(sum)) << i;
        ASSERT_LE(std::llabs(shares[i] * 100 - amounts[i]), 100) << i;  // each within a rupee of its own amount
    }
    EXPECT_EQ(BillLineRule::wholeRupees(50), 1);
    EXPECT_EQ(BillLineRule::wholeRupees(-50), -1);
    EXPECT_EQ(BillLineRule::wholeRupees(49), 0);
}

}  // namespace

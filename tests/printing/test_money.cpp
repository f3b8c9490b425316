#include "app/utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using quorvel::Money;

namespace {

struct FixedCase {
    double value;
    int decimals;
    const char *text;
};

TEST(Money, FixedDecimalsRoundExactTiesAwayFromZero)
{
    const FixedCase cases[] = {
        {33.25, 1, "33.3"},     // exact tie: away from zero (printf would give 33.2)
        {0.125, 2, "0.13"},     // exact tie
        {-0.125, 2, "-0.13"},
        {12.5, 2, "12.50"},
        {2.675, 2, "2.67"},     // stored just below the tie
        {1.45, 1, "1.4"},       // stored just below the tie
        {63.333333333, 1, "63.3"},
        {3.1666666, 2, "3.17"},
        {-5, 2, "-5.00"},
        {-0.001, 2, "0.00"},    // never "-0.00"
        {-0.04, 1, "0.0"},
        {-0.0, 2, "0.00"},
        {1234567.891, 2, "1234567.89"},  // no grouping
        {205, 2, "205.00"},
        {100.25 + 5.01, 2, "105.26"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " / " << c.decimals;
}

TEST(Money, WholeRupeesRoundHalfAwayFromZeroAndNeverNegativeZero)
{
    const std::pair<double, const char *> cases[] = {
        {100.5, "101"}, {100.49, "100"}, {-0.5, "-1"}, {-0.4, "0"}, {-0.0, "0"},
        {2.5, "3"},     {12.5, "13"},    {99.8, "100"}, {99.4, "99"}, {-2.5, "-3"},
        {105.26, "105"}, {250.5, "251"}, {250.4, "250"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(Money::whole(value), QString::fromLatin1(text)) << value;
}

TEST(Money, DisplayAndPrintForms)
{
    EXPECT_EQ(Money::rupees(210), QStringLiteral("₹210"));
    EXPECT_EQ(Money::rupees(-0.4), QStringLiteral("₹0"));
    EXPECT_EQ(Money::rupeesFixed(33.25, 1), QStringLiteral("₹33.3"));
    EXPECT_EQ(Money::rupeesFixed(-5, 2), QStringLiteral("₹-5.00"));
    EXPECT_EQ(Money::minusRupeesFixed(20, 2), QStringLiteral("-₹20.00"));
    EXPECT_EQ(Money::minusRupees(15), QStringLiteral("-₹15"));
    EXPECT_EQ(Money::rupeesShortest(120), QStringLiteral("₹120"));
    EXPECT_EQ(Money::rupeesShortest(66.5), QStringLiteral("₹66.5"));
    // Every number a person reads is written out in full.
    const std::pair<double, const char *> full[] = {{100000, "100000"}, {2e6, "2000000"}, {5e-4, "0.0005"},
                                                    {1234567.5, "1234567.5"}, {-0.0, "0"}, {1e21, "1000000000000000000000"}};
    for (const auto &[value, text] : full)
        EXPECT_EQ(Money::shortest(value), QString::fromLatin1(text)) << value;
    EXPECT_EQ(Money::printRs(12.5), QStringLiteral("Rs13"));
    EXPECT_EQ(Money::printMinusRs(20), QStringLiteral("-Rs20"));
    EXPECT_EQ(Money::printPlusRs(10), QStringLiteral("+Rs10"));
}

TEST(Money, NotANumberIsNeverWrittenAsAFigure)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(Money::printRs(nan), Money::NotANumber);
    EXPECT_THROW(Money::printRs(inf), Money::NotANumber);
    EXPECT_THROW(Money::whole(1e300), Money::NotANumber);
    EXPECT_THROW(Money::fixed(nan, 2), Money::NotANumber);
    EXPECT_EQ(Money::rupeesFixed(nan, 2), QStringLiteral("₹—"));
    EXPECT_EQ(Money::rupees(-inf), QStringLiteral("₹—"));
}

}  // namespace

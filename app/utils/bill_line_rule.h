#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// The one rule by which a bill line is priced, used by the till's totals and
// preview and by the back end that stores the line. Amounts are whole paise.
//
// - unit price: one unit before tax;
// - tax: the tax of the whole line (all units);
// - total: the whole line with its tax;
// and always quantity x unit price + tax = total, exactly.
//
// Prices tax included: total = quantity x menu price; unit price = menu price
// x 100 / (100 + rate), rounded to the paisa; tax = total - quantity x unit
// price. Prices tax on top: unit price = menu price; tax = quantity x menu
// price x rate / 100, rounded to the paisa; total = quantity x unit price +
// tax. Rounding is half away from zero; a rate counts to the hundredth of a
// percent.
//
// A printed bill that shows whole rupees prints each amount as the growth of
// the rounded running sum (wholeRupeeShares), so that every printed column
// adds up to the printed figure below it.
class BillLineRule {
public:
    struct Line {
        int64_t unitPrice = 0;  // paise, one unit before tax
        int64_t tax = 0;        // paise, the whole line
        int64_t total = 0;      // paise, the whole line with its tax
    };

    // The largest amount, in rupees, a bill figure may reach in paise
    // arithmetic (far above any bill; within a double's exact integers).
    static constexpr double kMaxRupees = 1e13;
    // The largest menu price and quantity of one line the rule prices (far
    // above what the back end takes), so that a line stays within 64 bits.
    static constexpr int64_t kMaxPricePaise = 100'000'000'000;  // a thousand million rupees
    static constexpr int64_t kMaxQuantity = 1'000'000;

    // Whole paise of an amount in rupees; none when it is not a finite number
    // or beyond kMaxRupees.
    static std::optional<int64_t> toPaise(double rupees);
    static double toRupees(int64_t paise) { return double(paise) / 100.0; }

    // A line priced by the rule; none when the menu price is negative or
    // beyond kMaxPricePaise, the rate is not a number from 0 to 100, or the
    // quantity is beyond kMaxQuantity either way.
    static std::optional<Line> price(int64_t menuPricePaise, double ratePercent, int64_t quantity, bool taxIncluded);

    // Paise rounded half away from zero to whole rupees.
    static int64_t wholeRupees(int64_t paise);

    // Whole rupees to print for amounts given in paise, in order: each is the
    // growth of the running sum rounded to whole rupees, so the printed
    // amounts add up to the rounded sum of all of them (and every prefix to
    // the rounded sum of that prefix).
    static std::vector<int64_t> wholeRupeeShares(const std::vector<int64_t> &paise);
};

}  // namespace quorvel

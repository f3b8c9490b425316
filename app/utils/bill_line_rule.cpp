#include "app/utils/bill_line_rule.h"

#include <cmath>

namespace quorvel {

namespace {

// n / d rounded half away from zero, for d > 0: floor(|n| / d + 1/2) with
// the sign of n. 128 bits hold every product the rule forms.
int64_t divideRounded(__int128 n, __int128 d)
{
    const __int128 magnitude = n >= 0 ? n : -n;
    const __int128 q = (2 * magnitude + d) / (2 * d);
    return int64_t(n >= 0 ? q : -q);
}

}  // namespace

std::optional<int64_t> BillLineRule::toPaise(double rupees)
{
    if (!std::isfinite(rupees) || std::fabs(rupees) > kMaxRupees)
        return std::nullopt;
    // Amounts are kept to the paisa, so the scaled value is within a hair
    // of a whole number.
    return int64_t(std::llround(rupees * 100.0));
}

std::optional<BillLineRule::Line> BillLineRule::price(int64_t menuPricePaise, double ratePercent, int64_t quantity, bool taxIncluded)
{
    if (menuPricePaise < 0 || menuPricePaise > kMaxPricePaise)
        return std::nullopt;
    if (!(ratePercent >= 0 && ratePercent <= 100))
        return std::nullopt;
    if (quantity > kMaxQuantity || quantity < -kMaxQuantity)
        return std::nullopt;
    const int64_t rate = std::llround(ratePercent * 100);  // hundredths of a percent
    Line line;
    if (taxIncluded) {
        line.total = menuPricePaise * quantity;
        line.unitPrice = divideRounded(__int128(menuPricePaise) * 10000, 10000 + rate);
        line.tax = line.total - line.unitPrice * quantity;
    } else {
        line.unitPrice = menuPricePaise;
        line.tax = divideRounded(__int128(menuPricePaise) * quantity * rate, 10000);
        line.total = line.unitPrice * quantity + line.tax;
    }
    return line;
}

int64_t BillLineRule::wholeRupees(int64_t paise)
{
    return divideRounded(paise, 100);
}

std::vector<int64_t> BillLineRule::wholeRupeeShares(const std::vector<int64_t> &paise)
{
    std::vector<int64_t> shares;
    shares.reserve(paise.size());
    int64_t running = 0, shownBefore = 0;
    for (const int64_t p : paise) {
        running += p;
        const int64_t shown = wholeRupees(running);
        shares.push_back(shown - shownBefore);
        shownBefore = shown;
    }
    return shares;
}

}  // namespace quorvel

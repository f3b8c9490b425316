/*
 * Turns widths, offsets and card sizes in pixels into column counts, tile widths, scroll offsets
 * and visibility answers, keeping no state.
 */
#include "app/screens/orders/orders_layout.h"

#include <algorithm>

namespace quorvel::OrdersLayout {

int gridColumns(int areaWidth)
{
    if (areaWidth < 900)
        return 0;
    return areaWidth >= 1400 ? 3 : 2;
}

double tileWidth(int areaWidth, int columns)
{
    return (areaWidth - 2.0 * kSideMargin - (columns - 1) * kGap) / columns;
}

int scrollTarget(int cardTop, int cardHeight, int viewportHeight, int maxOffset)
{
    // Top 900, height 420, viewport 600: 900 + 210 - 300 = 810, which a maxOffset of 700 cuts to
    // 700.
    const int target = cardTop + cardHeight / 2 - viewportHeight / 2;
    return std::clamp(target, 0, std::max(0, maxOffset));
}

bool isCardVisible(int offset, int cardTop, int cardHeight, int viewportHeight)
{
    return offset <= cardTop && cardTop + cardHeight <= offset + viewportHeight;
}

}  // namespace quorvel::OrdersLayout

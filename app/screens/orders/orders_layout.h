#pragma once

namespace quorvel {

// Where the order cards go, from the width the orders area is given (never
// the window's: the side bar takes part of it).
namespace OrdersLayout {

constexpr int kTileHeight = 420;
constexpr int kGap = 12;
constexpr int kSideMargin = 16;
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 80;
constexpr int kListGap = 8;

// 0 for the one-column list, else the grid's column count.
int gridColumns(int areaWidth);
double tileWidth(int areaWidth, int columns);

// The scroll offset that centres a card of the given geometry in a viewport
// of `viewportHeight`, clamped to [0, maxOffset].
int scrollTarget(int cardTop, int cardHeight, int viewportHeight, int maxOffset);
// Whether the card lies wholly inside the viewport at `offset`.
bool isCardVisible(int offset, int cardTop, int cardHeight, int viewportHeight);

}  // namespace OrdersLayout

}  // namespace quorvel

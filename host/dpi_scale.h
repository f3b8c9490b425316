#pragma once

namespace quorvel::host {

struct ScaledRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScaledRect &) const = default;
};

// Logical origin and size scaled by dpi / 96, each product truncated toward
// zero on its own (12.5 becomes 12).
ScaledRect ScaleToDpi(int x, int y, int width, int height, unsigned dpi);

}  // namespace quorvel::host

#pragma once

namespace quorvel {

// Style of a text on a receipt: alignment, bold, underline and height 1..3
// (the width factor is always 1).
struct EscPosStyle {
    enum class Align { Left, Center, Right };

    Align align = Align::Left;
    bool bold = false;
    bool underline = false;
    int height = 1;

    static EscPosStyle left(bool bold = false, int height = 1) { return {Align::Left, bold, false, height}; }
    static EscPosStyle center(bool bold = false, int height = 1) { return {Align::Center, bold, false, height}; }
    static EscPosStyle right(bool bold = false, int height = 1) { return {Align::Right, bold, false, height}; }

    bool operator==(const EscPosStyle &) const = default;
};

}  // namespace quorvel

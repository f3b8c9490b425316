#pragma once

namespace quorvel {

// Material Icons glyphs of the reports and expenses screens (drawn with
// AppIcons::pixmap).
struct ReportIcons {
    static constexpr char16_t wallet = 0xe850;
    static constexpr char16_t dateRange = 0xe916;
    static constexpr char16_t sort = 0xe164;
    static constexpr char16_t pdf = 0xe415;
    static constexpr char16_t trendingUp = 0xe8e5;
    static constexpr char16_t inventory = 0xe179;
    // No rupee glyph in the installed icon font: 0 asks for the "₹" sign as text.
    static constexpr char16_t rupee = 0;
    static constexpr char16_t schedule = 0xe8b5;
    static constexpr char16_t arrowUpward = 0xe5d8;
    static constexpr char16_t arrowDownward = 0xe5db;
    static constexpr char16_t filter = 0xef4f;
    static constexpr char16_t filterOutline = 0xe152;
    static constexpr char16_t search = 0xe8b6;
    static constexpr char16_t add = 0xe145;
    static constexpr char16_t store = 0xe8d1;
    static constexpr char16_t download = 0xf090;
};

}  // namespace quorvel

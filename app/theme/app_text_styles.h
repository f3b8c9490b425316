#pragma once

#include "app/theme/text_style.h"

namespace quorvel {

// Text styles for dark surfaces: AppFonts styles recoloured.
class AppTextStyles {
public:
    AppTextStyles() = delete;

    static TextStyle heading1();
    static TextStyle heading2();
    static TextStyle heading3();
    static TextStyle heading4();
    static TextStyle button();
    static TextStyle body();
    static TextStyle caption();
};

}  // namespace quorvel

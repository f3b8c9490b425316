#pragma once

#include "app/theme/text_style.h"

namespace quorvel {

// The application's named text styles, without colour. Inter for text,
// Roboto for prices and currency signs.
class AppFonts {
public:
    AppFonts() = delete;

    // Makes sure Inter and Roboto are known to Qt (registers the Debian font
    // files when fontconfig has not already). Safe to call repeatedly.
    static void ensureLoaded();

    static TextStyle heading1();
    static TextStyle heading2();
    static TextStyle heading3();
    static TextStyle heading4();
    static TextStyle heading5();
    static TextStyle heading6();
    static TextStyle bodyLarge();
    static TextStyle bodyMedium();
    static TextStyle bodySmall();
    static TextStyle labelLarge();
    static TextStyle labelMedium();
    static TextStyle button();
    static TextStyle buttonSmall();
    static TextStyle overline();
    static TextStyle inputLabel();
    static TextStyle inputText();
    static TextStyle menuItemName();
    static TextStyle restaurantTitle();
    static TextStyle restaurantSubtitle();
    static TextStyle otpText();
    static TextStyle price();
    static TextStyle cardPrice();
    static TextStyle priceLarge();
    static TextStyle priceOriginal();
    static TextStyle currencySymbol();
    static TextStyle currencySymbolLarge();
    static TextStyle currencySymbolSmall();
};

}  // namespace quorvel

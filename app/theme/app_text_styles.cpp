#include "app/theme/app_text_styles.h"

#include "app/theme/app_fonts.h"

namespace quorvel {

// The styles take the theme's text colours: in the dark theme the primary
// one is white and the secondary 0xFFB0B0B0, in the light theme dark greys,
// so they read on the surfaces of either theme and follow a theme change.
namespace {
constexpr ThemeTextRole kPrimary = ThemeTextRole::Primary;
constexpr ThemeTextRole kSecondary = ThemeTextRole::Secondary;
}  // namespace

TextStyle AppTextStyles::heading1() { return AppFonts::heading1().withThemeColor(kPrimary); }
TextStyle AppTextStyles::heading2() { return AppFonts::heading2().withThemeColor(kPrimary); }
TextStyle AppTextStyles::heading3() { return AppFonts::heading3().withThemeColor(kPrimary); }
TextStyle AppTextStyles::heading4() { return AppFonts::heading4().withThemeColor(kPrimary); }
TextStyle AppTextStyles::button() { return AppFonts::button().withThemeColor(kPrimary); }
TextStyle AppTextStyles::body() { return AppFonts::bodyMedium().withThemeColor(kSecondary); }
TextStyle AppTextStyles::caption() { return AppFonts::bodySmall().withThemeColor(kSecondary); }

}  // namespace quorvel

#include "app/theme/app_text_styles.h"

#include "app/theme/app_fonts.h"

namespace quorvel {

namespace {
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kGrey = QColor::fromRgba(0xFFB0B0B0);
}  // namespace

TextStyle AppTextStyles::heading1() { return AppFonts::heading1().withColor(kWhite); }
TextStyle AppTextStyles::heading2() { return AppFonts::heading2().withColor(kWhite); }
TextStyle AppTextStyles::heading3() { return AppFonts::heading3().withColor(kWhite); }
TextStyle AppTextStyles::heading4() { return AppFonts::heading4().withColor(kWhite); }
TextStyle AppTextStyles::button() { return AppFonts::button().withColor(kWhite); }
TextStyle AppTextStyles::body() { return AppFonts::bodyMedium().withColor(kGrey); }
TextStyle AppTextStyles::caption() { return AppFonts::bodySmall().withColor(kGrey); }

}  // namespace quorvel

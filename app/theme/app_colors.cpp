/*
 * Keeps the organization's primary colour with its lighter variant and picks the remaining theme
 * colours from dark and light pairs. setDynamicPrimaryColor sets or clears both stored colours
 * together, so the getters never mix a custom colour with a default. The overloads without an
 * argument read the theme's brightness at each call; a colour fetched earlier does not follow a
 * later theme change.
 */
#include "app/theme/app_colors.h"

#include "app/theme/app_theme.h"

#include <algorithm>

namespace quorvel {

namespace {
std::optional<QColor> g_primary;
std::optional<QColor> g_primaryLight;

// Accepts ASCII digits and letters only; QChar's own digit test would also admit digits of other
// scripts.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Takes the dark value first. fromRgba keeps the alpha byte, which the glass colours need:
// 0x40FFFFFF is white at 64/255, about a quarter opaque.
QColor pick(Brightness b, QRgb dark, QRgb light)
{
    return QColor::fromRgba(b == Brightness::Dark ? dark : light);
}
}  // namespace

QColor AppColors::primary()
{
    return g_primary.value_or(QColor::fromRgba(defaultPrimary));
}

// The default is a constant of its own, not lightVariantOf(defaultPrimary), which would give
// 0xFFF2BE90.
QColor AppColors::primaryLight()
{
    return g_primaryLight.value_or(QColor::fromRgba(defaultPrimaryLight));
}

// Integer division rounds down: 0xE67E22 has channels 230, 126, 34 and becomes 242, 190, 144.
QColor AppColors::lightVariantOf(QColor c)
{
    return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2, c.alpha());
}

void AppColors::setDynamicPrimaryColor(const std::optional<QString> &text)
{
    auto clear = [] {
        g_primary.reset();
        g_primaryLight.reset();
    };
    if (!text || text->isEmpty())
        return clear();
    QString hex = *text;
    hex.remove(QLatin1Char('#'));
    // Six digits carry no alpha, so the colour is made opaque: "#E67E22" ends up as FFE67E22.
    // Three-digit forms such as "#FFF" fail the length check below.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    // Exactly eight hex digits: toUInt alone would also take "0x" prefixes.
    if (hex.size() != 8 || !std::all_of(hex.cbegin(), hex.cend(), isHexDigit))
        return clear();
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return clear();
    const QColor c = QColor::fromRgba(value);
    g_primary = c;
    g_primaryLight = lightVariantOf(c);
}

QColor AppColors::getTextPrimaryColor(Brightness b) { return pick(b, 0xFFFFFFFF, 0xFF1A1A1A); }
QColor AppColors::getTextSecondaryColor(Brightness b) { return pick(b, 0xFFB0B0B0, 0xFF4A4A4A); }
QColor AppColors::getTextTertiaryColor(Brightness b) { return pick(b, 0xFF808080, 0xFF808080); }
QColor AppColors::getSurfaceColor(Brightness b) { return pick(b, 0xFF1A1A1A, 0xFFFFFFFF); }
QColor AppColors::getSurfaceVariantColor(Brightness b) { return pick(b, 0xFF2A2A2A, 0xFFF5F5F5); }
QColor AppColors::getBackgroundColor(Brightness b) { return pick(b, 0xFF0A0A0A, 0xFFFAFAFA); }
QColor AppColors::getGlassBorderColor(Brightness b) { return pick(b, 0x40FFFFFF, 0x40000000); }
// Against the plain border colour, this one has less alpha in the dark theme (0x20 to 0x40) but
// more in the light one (0x60 to 0x40).
QColor AppColors::getGlassBorderLightColor(Brightness b) { return pick(b, 0x20FFFFFF, 0x60000000); }
QColor AppColors::getGlassWhiteColor(Brightness b) { return pick(b, 0x40FFFFFF, 0x40FFFFFF); }
QColor AppColors::getGlassWhiteLightColor(Brightness b) { return pick(b, 0x20FFFFFF, 0x60FFFFFF); }

QColor AppColors::getTextPrimaryColor() { return getTextPrimaryColor(AppTheme::brightness()); }
QColor AppColors::getTextSecondaryColor() { return getTextSecondaryColor(AppTheme::brightness()); }
QColor AppColors::getTextTertiaryColor() { return getTextTertiaryColor(AppTheme::brightness()); }
QColor AppColors::getSurfaceColor() { return getSurfaceColor(AppTheme::brightness()); }
QColor AppColors::getSurfaceVariantColor() { return getSurfaceVariantColor(AppTheme::brightness()); }
QColor AppColors::getBackgroundColor() { return getBackgroundColor(AppTheme::brightness()); }
QColor AppColors::getGlassBorderColor() { return getGlassBorderColor(AppTheme::brightness()); }
QColor AppColors::getGlassBorderLightColor() { return getGlassBorderLightColor(AppTheme::brightness()); }
QColor AppColors::getGlassWhiteColor() { return getGlassWhiteColor(AppTheme::brightness()); }
QColor AppColors::getGlassWhiteLightColor() { return getGlassWhiteLightColor(AppTheme::brightness()); }

// Replaces the alpha rather than multiplying it: 0x40FFFFFF with 0.5 becomes half opaque, not an
// eighth.
QColor AppColors::withOpacity(QColor c, double opacity)
{
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

}  // namespace quorvel

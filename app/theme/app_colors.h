#pragma once

#include "app/theme/brightness.h"

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace quorvel {

// The application's colours: the organization's primary colour (process-wide)
// and colours chosen by the brightness of the theme in force.
class AppColors {
public:
    AppColors() = delete;

    static constexpr QRgb defaultPrimary = 0xFFE67E22;
    static constexpr QRgb defaultPrimaryLight = 0xFFF39C12;

    // Fixed colours with a meaning.
    static QColor success() { return QColor::fromRgba(0xFF27AE60); }
    static QColor error() { return QColor::fromRgba(0xFFE74C3C); }
    static QColor warning() { return QColor::fromRgba(0xFFF39C12); }
    static QColor info() { return QColor::fromRgba(0xFF3498DB); }
    // The standard green and red of messages that do not use the two above.
    static QColor standardGreen() { return QColor::fromRgba(0xFF4CAF50); }
    static QColor standardRed() { return QColor::fromRgba(0xFFF44336); }

    static QColor primary();
    static QColor primaryLight();
    // Sets both stored colours from a text such as "#E67E22", "E67E22" or
    // "40000000"; anything that is not six or eight hex digits (after every
    // "#" is removed) clears both, so the defaults apply.
    static void setDynamicPrimaryColor(const std::optional<QString> &text);
    // Halfway to white per channel, alpha kept.
    static QColor lightVariantOf(QColor c);

    static QColor getTextPrimaryColor(Brightness b);
    static QColor getTextSecondaryColor(Brightness b);
    static QColor getTextTertiaryColor(Brightness b);
    static QColor getSurfaceColor(Brightness b);
    static QColor getSurfaceVariantColor(Brightness b);
    static QColor getBackgroundColor(Brightness b);
    static QColor getGlassBorderColor(Brightness b);
    static QColor getGlassBorderLightColor(Brightness b);
    static QColor getGlassWhiteColor(Brightness b);
    static QColor getGlassWhiteLightColor(Brightness b);

    // The same colours for the theme in force now (AppTheme::brightness()).
    static QColor getTextPrimaryColor();
    static QColor getTextSecondaryColor();
    static QColor getTextTertiaryColor();
    static QColor getSurfaceColor();
    static QColor getSurfaceVariantColor();
    static QColor getBackgroundColor();
    static QColor getGlassBorderColor();
    static QColor getGlassBorderLightColor();
    static QColor getGlassWhiteColor();
    static QColor getGlassWhiteLightColor();

    // A colour with its opacity replaced.
    static QColor withOpacity(QColor c, double opacity);
};

}  // namespace quorvel

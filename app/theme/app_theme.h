#pragma once

#include "app/theme/brightness.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_mode.h"

class QApplication;

namespace quorvel {

// The light and dark themes, built anew from the current primary colours each
// time they are asked for, and the brightness of the theme in force.
//
// Widgets pick up the theme through the application palette and style sheet.
// Button kinds other than the filled (elevated) default are chosen with the
// dynamic property "kind": "outlined", "text" or "icon". Cards are QFrames
// with the property "card" set to true; an app bar is a widget named "appBar"
// with its title named "appBarTitle".
class AppTheme {
public:
    AppTheme() = delete;

    static ThemeData lightTheme();
    static ThemeData darkTheme();
    static ThemeData build(Brightness b);

    // The brightness that `mode` resolves to, given whether the desktop
    // prefers dark (unknown counts as light).
    static Brightness resolve(ThemeMode mode, bool systemPrefersDark);

    // Applies a theme to the whole application (palette, style sheet, default
    // font) and records its brightness as the one in force.
    static void apply(const ThemeData &theme);
    static Brightness brightness();
};

}  // namespace quorvel

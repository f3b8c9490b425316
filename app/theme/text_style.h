#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace quorvel {

// A text colour that is one of the theme's own and so changes with it.
enum class ThemeTextRole { None, Primary, Secondary };

// A named text style: family, pixel size, weight, line height (a multiple of
// the size), letter spacing in pixels and an optional colour. Sizes are
// pixels so the system's text scale never changes them.
struct TextStyle {
    QString family = QStringLiteral("Inter");
    int pixelSize = 14;
    int weight = 400;  // CSS-like 100..900
    double lineHeight = 1.4;
    double letterSpacing = 0.0;
    bool strikeOut = false;
    std::optional<QColor> color;
    // Without a colour of its own: the theme's text colour of this role, at
    // the time of use; widgets styled with it follow later theme changes.
    ThemeTextRole themeRole = ThemeTextRole::None;

    TextStyle withColor(const QColor &c) const;
    TextStyle withThemeColor(ThemeTextRole role) const;
    // The colour the text is drawn in now: its own, the theme's for its
    // role, or none (the widget's palette decides).
    std::optional<QColor> effectiveColor() const;
    TextStyle withSize(int px) const;
    TextStyle withWeight(int w) const;

    QFont font() const;
    // A style-sheet fragment ("font-family: ...; font-size: ...px; ...");
    // it names a colour only when the style has one of its own.
    QString css() const;
    // Applies font and colour to a widget (colour through its palette). A
    // colour of the theme's is applied again whenever a theme is applied.
    void applyTo(class QWidget *widget) const;
};

}  // namespace quorvel

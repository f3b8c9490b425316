#pragma once

#include "app/theme/text_style.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

// Colours a widget takes from the theme in force (style sheets, icons drawn
// in a theme colour, palettes) are fixed when they are set. These helpers
// set them again after every theme change, so a screen that is open when
// the theme changes (the Dashboard's button, the desktop's setting, a new
// organization colour) follows it without being built anew.

// Runs `restyle` now, and again after each theme change for as long as
// `widget` lives. A later call with the same `aspect` replaces the earlier
// one (a glyph set again, a style sheet made anew).
void followTheme(QWidget *widget, const QString &aspect, std::function<void()> restyle);

// `widget`'s style sheet, made by `make` from the theme in force: now and
// after each theme change.
void setThemedStyleSheet(QWidget *widget, std::function<QString()> make);

// A colour that is either fixed or one of the theme's text colours (read
// when used). Kit pieces that take one follow theme changes for the latter.
class ThemeColor {
public:
    ThemeColor(const QColor &color) : m_color(color) {}  // NOLINT: fixed colours convert as before
    ThemeColor(Qt::GlobalColor color) : m_color(QColor(color)) {}
    ThemeColor(ThemeTextRole role) : m_role(role) {}

    QColor resolve() const;
    bool followsTheme() const { return !m_color.has_value() && m_role != ThemeTextRole::None; }

private:
    std::optional<QColor> m_color;
    ThemeTextRole m_role = ThemeTextRole::None;
};

// Applies `apply(color)` now and, for a theme colour, after each theme change.
void applyThemeColor(QWidget *widget, const QString &aspect, const ThemeColor &color,
                     const std::function<void(const QColor &)> &apply);

}  // namespace quorvel

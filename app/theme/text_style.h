#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace quorvel {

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

    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(int px) const;
    TextStyle withWeight(int w) const;

    QFont font() const;
    // A style-sheet fragment ("font-family: ...; font-size: ...px; ...").
    QString css() const;
    // Applies font and colour to a widget (colour through its palette).
    void applyTo(class QWidget *widget) const;
};

}  // namespace quorvel

#include "app/theme/text_style.h"

#include "app/theme/css_color.h"

#include <QPalette>
#include <QWidget>

namespace quorvel {

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(int px) const
{
    TextStyle s = *this;
    s.pixelSize = px;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

QFont TextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStrikeOut(strikeOut);
    return f;
}

QString TextStyle::css() const
{
    QString out = QStringLiteral("font-family: '%1'; font-size: %2px; font-weight: %3;")
                      .arg(family)
                      .arg(pixelSize)
                      .arg(weight);
    if (strikeOut)
        out += QStringLiteral(" text-decoration: line-through;");
    if (color)
        out += QStringLiteral(" color: %1;").arg(cssColor(*color));
    return out;
}

void TextStyle::applyTo(QWidget *widget) const
{
    if (!widget)
        return;
    widget->setFont(font());
    if (color) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, *color);
        p.setColor(QPalette::Text, *color);
        p.setColor(QPalette::ButtonText, *color);
        widget->setPalette(p);
    }
}

}  // namespace quorvel

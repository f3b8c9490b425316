/*
 * Draws single glyphs of the icon font, either into a pixmap or as the text of a label. Both ways
 * go through font(), which makes sure the application fonts are loaded before the family is asked
 * for by name. Labels take a ThemeColor and are restyled through a callback, while a pixmap keeps
 * the colour it was painted with.
 */
#include "app/widgets/app_icons.h"

#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"

#include <QLabel>
#include <QPainter>

namespace quorvel {

QFont AppIcons::font(int pixelSize)
{
    AppFonts::ensureLoaded();
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    return f;
}

QPixmap AppIcons::pixmap(char16_t glyph, int size, const QColor &color, qreal dpr)
{
    // The buffer is in device pixels while painting stays in logical ones: size 24 at dpr 2 gives
    // 48 x 48 pixels, still drawn as a 24 x 24 square.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font(size));
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    return pm;
}

QLabel *AppIcons::label(char16_t glyph, int size, const ThemeColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    setGlyph(l, glyph, size, color);
    return l;
}

void AppIcons::setGlyph(QLabel *label, char16_t glyph, int size, const ThemeColor &color)
{
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font(size));
    label->setText(QString(QChar(glyph)));
    // The callback holds the bare label pointer and rebuilds the whole style sheet, so any other
    // style set on the label is replaced.
    applyThemeColor(label, QStringLiteral("styleSheet"), color, [label](const QColor &c) {
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(c)));
    });
}

}  // namespace quorvel

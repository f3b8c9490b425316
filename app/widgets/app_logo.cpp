/*
 * Paints the logo at any size from proportions instead of image files. drawMark() draws the ring
 * and tail into a given square, and the three public methods differ in what they put around it:
 * nothing, a rounded black tile, or the tile with the word beside it. Each allocates its pixmap in
 * device pixels and then paints in logical units.
 */
#include "app/widgets/app_logo.h"

#include "app/theme/app_colors.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace quorvel {

namespace {
// Every length scales with the square's width. For a width of 100 the stroke is 14 and the arc's
// rectangle runs from 14 to 86, so the outer edge of the stroke stays 7 inside the square.
void drawMark(QPainter &p, const QRectF &r, const QColor &ring)
{
    const double s = r.width();
    const double stroke = s * 0.14;
    const QRectF circle = r.adjusted(stroke, stroke, -stroke, -stroke);
    p.setPen(QPen(ring, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts in sixteenths of a degree, counterclockwise from three o'clock: the arc runs from
    // 60 to 360 degrees and leaves the upper right open.
    p.drawArc(circle, 60 * 16, 300 * 16);
    p.setPen(QPen(AppColors::primary(), stroke, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    // Drawn after the ring so that it lies over it. At width 100 it goes from (55, 55) to (86,
    // 86), past the ring's outer edge.
    p.drawLine(c + QPointF(s * 0.05, s * 0.05), c + QPointF(s * 0.36, s * 0.36));
}
}  // namespace

QPixmap AppLogo::pixmap(int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, QRectF(0, 0, size, size), Qt::white);
    return pm;
}

QPixmap AppLogo::tile(int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::black));
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    // An inset of 18% on each side leaves 64% for the mark: 18 + 64 + 18 = 100.
    drawMark(p, QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64), Qt::white);
    return pm;
}

QPixmap AppLogo::wordmark(int height, const QColor &textColor, qreal dpr)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(qRound(height * 0.45));
    f.setWeight(QFont::Bold);
    // Spacing and weight must be set before the word is measured below, or the pixmap would be too
    // narrow for it.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    const QString word = QStringLiteral("QUORVEL");
    const int textWidth = QFontMetrics(f).horizontalAdvance(word);
    // Tile, gap of 8, text and 2 spare pixels. A height of 40 gives an 18 pixel font and text
    // starting at x = 48.
    const int width = height + 8 + textWidth + 2;
    QPixmap pm(QSize(width, height) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::black));
    p.drawRoundedRect(QRectF(0, 0, height, height), height * 0.2, height * 0.2);
    drawMark(p, QRectF(height * 0.18, height * 0.18, height * 0.64, height * 0.64), Qt::white);
    p.setFont(f);
    p.setPen(textColor);
    p.drawText(QRect(height + 8, 0, textWidth + 2, height), Qt::AlignVCenter | Qt::AlignLeft, word);
    return pm;
}

}  // namespace quorvel

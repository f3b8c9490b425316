/*
 * Paints a section title straight onto the caller's painter: the upper-cased name centred in the
 * row, and a one-pixel gradient line in the space left on either side.
 */
#include "app/screens/pos/category_header.h"

#include "app/theme/app_colors.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace quorvel {

namespace {
constexpr int kSideMargin = 8;
}  // namespace

// Horizontal positions use only the width of `rect`, not its x, so the row has to start at the
// painter's left edge.
void CategoryHeader::paint(QPainter &p, const QRect &rect, const QString &name, const QFont &base)
{
    const QColor secondary = AppColors::getTextSecondaryColor();
    QFont f = base;
    f.setPixelSize(14);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    const QString text = name.toUpper();
    const int tw = QFontMetrics(f).horizontalAdvance(text) + 24;
    const QRect textRect((rect.width() - tw) / 2, rect.y(), tw, rect.height());
    p.setPen(secondary);
    p.drawText(textRect, Qt::AlignCenter, text);
    auto rule = [&](int x1, int x2) {
        // A long name can leave no room: in a row 200 wide with `tw` 180 the text starts at 10,
        // left of the rule's start at 16, and the rule is dropped.
        if (x2 <= x1)
            return;
        QLinearGradient g(x1, 0, x2, 0);
        QColor mid = secondary;
        mid.setAlphaF(0.8);
        QColor end = secondary;
        end.setAlpha(0);
        g.setColorAt(0, end);
        g.setColorAt(0.5, mid);
        g.setColorAt(1, end);
        p.fillRect(QRect(x1, rect.center().y(), x2 - x1, 1), g);
    };
    rule(kSideMargin + 8, textRect.left());
    rule(textRect.right(), rect.width() - kSideMargin - 8);
}

}  // namespace quorvel

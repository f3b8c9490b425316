/*
 * Paints a dashed, rounded tile with a round plus badge and, outside the compact view, two lines
 * of text placed relative to the badge's lower edge.
 */
#include "app/screens/pos/add_new_item_card.h"

#include "app/theme/app_colors.h"
#include "app/widgets/app_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace quorvel {

namespace {
constexpr char16_t kAdd = 0xe145;
}  // namespace

void AddNewItemCard::paint(QPainter &p, const QRect &tile, const QString &section, bool compact, const QFont &base)
{
    const QColor primary = AppColors::primary();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(primary, 0.6), 1.5, Qt::DashLine));
    p.setBrush(AppColors::withOpacity(primary, 0.06));
    // The inset of 1 pixel leaves room for the outer half of the 1.5 wide pen, 0.75, so the
    // outline is not cut off at the tile's edge.
    p.drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 12, 12);
    const int r = compact ? 14 : 22;
    // In the full view the badge's centre lies a third of the way down: a tile 150 high puts its
    // top at 50 - 22 = 28. The compact badge is 28 across and starts 6 below the top.
    const QRect badge(tile.center().x() - r, tile.y() + (compact ? 6 : tile.height() / 3 - r), 2 * r, 2 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawEllipse(badge);
    p.setPen(Qt::white);
    p.setFont(AppIcons::font(r));
    p.drawText(badge, Qt::AlignCenter, QString(QChar(kAdd)));
    QFont f = base;
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(AppColors::getTextPrimaryColor());
    if (!compact) {
        p.drawText(QRect(tile.x(), badge.bottom() + 8, tile.width(), 18), Qt::AlignCenter, QStringLiteral("Add New Item"));
        f.setBold(false);
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(AppColors::getTextSecondaryColor());
        // The text is shortened to the same width as its rectangle, which leaves 4 pixels free on
        // both sides.
        p.drawText(QRect(tile.x() + 4, badge.bottom() + 26, tile.width() - 8, 18), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(QStringLiteral("to ") + section, Qt::ElideRight, tile.width() - 8));
    }
    // The pen and font keep their last values, so whoever paints next with this painter must set
    // its own.
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace quorvel

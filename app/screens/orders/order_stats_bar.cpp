/*
 * Paints a row of status counters by hand and turns a click into the value of the counter under
 * it. The static builder makes the row from an order total and a map of counts; the setter stores
 * the row and asks for a repaint only when its comparison finds a change. Painting and click
 * handling take their columns from the same geometry function, so both follow one layout.
 */
#include "app/screens/orders/order_stats_bar.h"

#include "app/screens/orders/order_card_presenter.h"
#include "app/theme/app_colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace quorvel {

OrderStatsBar::OrderStatsBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("orderStatsBar"));
    setFixedHeight(60);
}

std::vector<OrderStatsBar::Item> OrderStatsBar::items(size_t orderCount, const std::map<QString, int64_t> &counts)
{
    auto count = [&](const char *status) {
        const auto it = counts.find(QString::fromLatin1(status));
        return it == counts.end() ? int64_t{0} : it->second;
    };
    return {{QStringLiteral("All"), QStringLiteral("all"), AppColors::primary(), static_cast<int64_t>(orderCount)},
            {QStringLiteral("Placed"), QStringLiteral("placed"), OrderColors::orange(), count("placed")},
            {QStringLiteral("Accepted"), QStringLiteral("accepted"), OrderColors::blue(), count("accepted")},
            {QStringLiteral("Paid"), QStringLiteral("paid"), OrderColors::green(), count("paid")},
            {QStringLiteral("Cancelled"), QStringLiteral("cancelled"), OrderColors::red(), count("cancelled")}};
}

void OrderStatsBar::setItems(std::vector<Item> items, const QString &selected)
{
    // The size test comes first, so the loop never indexes past m_items. Labels and values are not
    // compared: items() gives them in a fixed order, and a list that differed only there would
    // count as unchanged.
    bool same = selected == m_selected && items.size() == m_items.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = items[i].count == m_items[i].count && items[i].color == m_items[i].color;
    if (same)
        return;
    m_items = std::move(items);
    m_selected = selected;
    update();
}

QRect OrderStatsBar::itemRect(const QString &value) const
{
    const int n = static_cast<int>(m_items.size());
    // Multiplying before dividing spreads the rounding: at 504 px with five items the left edges
    // are 0, 100, 201, 302 and 403. An unknown value gives a null rectangle, which contains no
    // point.
    for (int i = 0; i < n; ++i)
        if (m_items[i].value == value)
            return QRect(i * width() / n, 0, width() / n, height());
    return {};
}

void OrderStatsBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Item &item : m_items) {
        const QRect r = itemRect(item.value);
        const bool on = item.value == m_selected;
        QFont count;
        count.setPixelSize(16);
        count.setBold(on);
        QFont label;
        label.setPixelSize(12);
        label.setBold(on);
        const QString number = QString::number(item.count);
        const int numberWidth = QFontMetrics(count).horizontalAdvance(number);
        // The 12 is the 8 px dot plus a 4 px gap, so dot and number are centred as one group:
        // centre 49 and a number 18 px wide give x = 34, with the number at 46.
        const int x = r.center().x() - (numberWidth + 12) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? item.color : AppColors::withOpacity(item.color, 0.7));
        p.drawEllipse(QRectF(x, 17, 8, 8));
        p.setFont(count);
        p.setPen(on ? item.color : AppColors::getTextPrimaryColor());
        p.drawText(QRect(x + 12, 8, numberWidth + 4, 26), Qt::AlignLeft | Qt::AlignVCenter, number);
        p.setFont(label);
        p.setPen(on ? item.color : AppColors::getTextSecondaryColor());
        p.drawText(QRect(r.left(), 34, r.width(), 20), Qt::AlignCenter, item.label);
    }
}

void OrderStatsBar::mouseReleaseEvent(QMouseEvent *event)
{
    for (const Item &item : m_items)
        if (itemRect(item.value).contains(event->position().toPoint()))
            emit selected(item.value);
}

}  // namespace quorvel

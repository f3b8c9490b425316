/*
 * Turns table and order records into the strings and colours a table card shows. The badge text
 * and the badge colour test the same conditions in the same order, so a change to one has to be
 * made to the other as well. The order panel is looked up through the table's active order id, and
 * a lookup that finds no id, order or totals ends with no panel.
 */
#include "app/screens/tables/table_card_presenter.h"
#include "app/utils/count_text.h"

#include "app/providers/order_provider.h"
#include "app/utils/money.h"

#include <algorithm>

namespace quorvel {

QString TableCardPresenter::statusText(const Table &table)
{
    // Occupied is tested first: a table in use that also has an upcoming reservation reads
    // OCCUPIED, not RESERVED.
    if (table.isOccupied)
        return QStringLiteral("OCCUPIED");
    if (table.hasUpcomingReservations())
        return QStringLiteral("RESERVED");
    return QStringLiteral("AVAILABLE");
}

QColor TableCardPresenter::statusColor(const Table &table)
{
    if (table.isOccupied)
        return QColor::fromRgba(0xFFF44336);
    if (table.hasUpcomingReservations())
        return QColor::fromRgba(0xFFFF9800);
    return QColor::fromRgba(0xFF4CAF50);
}

QString TableCardPresenter::title(const Table &table)
{
    return QStringLiteral("Table - ") + table.tableNumber;
}

QString TableCardPresenter::seatsText(const Table &table)
{
    return CountText::of(table.capacity, QStringLiteral("seat"), QStringLiteral("seats"));
}

std::optional<TableCardPresenter::OrderPanel> TableCardPresenter::orderPanel(const Table &table,
                                                                           const OrderProvider *orders)
{
    if (!table.activeOrderId || !orders)
        return std::nullopt;
    const auto &list = orders->orders();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Order &o) { return o.id == *table.activeOrderId; });
    if (it == list.end())
        return std::nullopt;
    const std::optional<OrderTotals> totals = orders->calculateOrderTotals(it->id);
    if (!totals)
        return std::nullopt;
    try {
        return panelFor(*it, orders->getOrderItems(it->id), totals->finalAmount);
    } catch (const std::exception &) {
        // An amount that is not a number: keep showing progress rather than a
        // made-up figure.
        return std::nullopt;
    }
}

TableCardPresenter::OrderPanel TableCardPresenter::panelFor(const Order &order, const std::vector<OrderItem> &items,
                                                           double finalAmount)
{
    // Cancelled items are left out whatever the letter case of their status: with three items, one
    // of them "Cancelled", the count is 2.
    const auto active = std::count_if(items.begin(), items.end(), [](const OrderItem &i) {
        return i.status.toLower() != QStringLiteral("cancelled");
    });
    OrderPanel p;
    p.orderNumber = QString::number(order.orderNumber);
    p.itemsText = CountText::of(active, QStringLiteral("item"), QStringLiteral("items"));
    p.amountText = Money::rupees(finalAmount);
    return p;
}

}  // namespace quorvel

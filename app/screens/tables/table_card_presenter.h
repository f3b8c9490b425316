#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/table.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

class OrderProvider;

// The texts and colours of one table card: its state badge (from the table's
// occupied flag and reservations) and, for a table with an active order, the
// order panel (from the order holder's cache).
class TableCardPresenter {
public:
    TableCardPresenter() = delete;

    static QString statusText(const Table &table);
    static QColor statusColor(const Table &table);
    static QString title(const Table &table);
    static QString seatsText(const Table &table);

    struct OrderPanel {
        QString orderNumber;  // "#" not included
        QString itemsText;    // "2 items"
        QString amountText;   // "₹250"
    };
    // None while the order is not in the cache (the card shows progress).
    static std::optional<OrderPanel> orderPanel(const Table &table, const OrderProvider *orders);
    // The panel of an order and its cached items with its final amount.
    static OrderPanel panelFor(const Order &order, const std::vector<OrderItem> &items, double finalAmount);
};

}  // namespace quorvel

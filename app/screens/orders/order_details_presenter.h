#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/table.h"
#include "app/screens/orders/order_card_presenter.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// What the order details page shows, decided from plain values.
namespace OrderDetailsPresenter {

struct SummaryRow {
    QString label;
    QString value;
    enum class Kind { Plain, ProductTotal, Discount, Credit, Total, Divider } kind = Kind::Plain;
    bool operator==(const SummaryRow &) const = default;
};

// "5/3/2026 09:07" in local time.
QString dateTimeText(const Timestamp &t);
// The table's number ("Reception" for the owner table), "N/A" without one.
QString tableText(const Order &order, const std::vector<Table> &tables);
std::vector<SummaryRow> summaryRows(const Order &order, const std::vector<Table> &tables);
QString cashbackBoxText(const Order &order);  // empty when none earned

QColor orderStatusColor(const QString &status);
QColor itemStatusColor(const QString &status);

QString shownItemStatus(const OrderItem &item, const Order &order);
bool showsOrderedBy(const OrderItem &item, const Order &order);
// "2x ₹120.00" and, when prices exclude tax, " + ₹13 tax".
QString priceText(const OrderItem &item, bool taxIncluded);
QString lineTotalText(const OrderItem &item);

std::optional<StatusAction> itemAction(const OrderItem &item, const Order &order);
std::vector<StatusAction> orderActions(const QString &orderStatus);

struct TimelineEntry {
    QString title;
    QString time;
    bool created = false;
    bool operator==(const TimelineEntry &) const = default;
};
std::vector<TimelineEntry> timeline(const Order &order);

// The order the page shows: the live one with this id, else the one it was
// opened with.
Order liveOrder(const std::vector<Order> &orders, const Order &openedWith);

}  // namespace OrderDetailsPresenter

}  // namespace quorvel

#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/order_totals.h"
#include "app/utils/timestamp.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// One action button of an order: its text, what it does (a new order status
// or one of "add_remove_items", "print_kot", "print_bill") and its colour.
struct StatusAction {
    QString label;
    QString value;
    QColor color;
    bool operator==(const StatusAction &) const = default;
};

// The standard colours of the order screens, defined once.
namespace OrderColors {
QColor orange();
QColor blue();
QColor green();
QColor red();
QColor teal();
QColor purple();
QColor grey();
// The red of failure snack bars on the order screens.
QColor standardRed();
constexpr int snackDurationMs = 4000;
}  // namespace OrderColors

// What the order card shows and allows, decided from plain values so that the
// card widget only paints and forwards gestures.
namespace OrderCardPresenter {

// "Just now", "5m ago", "3h ago", "2d ago" from truncated whole units.
QString ageText(const Timestamp &created, const Timestamp &now);
// "Reception" for the owner table, "Table N", or nothing.
std::optional<QString> notchText(const std::optional<QString> &tableNumber);
// The type badge: "Dine In" for "pickup"/"table", "Delivery" for any other
// value; nothing when the order has no type.
std::optional<QString> typeBadgeText(const std::optional<QString> &orderType);
QColor statusChipColor(const QString &status);

// An item added more than 30 s after its order was created.
bool isItemNew(const OrderItem &item, const Timestamp &orderCreated);
// New items newest first, then the others oldest first; a sorted copy.
std::vector<OrderItem> sortItemsByNewness(const std::vector<OrderItem> &items, const Timestamp &orderCreated);
// "cancelled" for every row of a cancelled order, else the item's status.
QString rowStatus(const OrderItem &item, const QString &liveOrderStatus);
// The name of a line, with the first variant's label when it has one.
QString lineName(const OrderItem &item);
// Whether the row carries the "ordered by" line.
bool showsOrderedBy(const OrderItem &item, const Order &order);

// The order information lines (totals, or the order's stored amounts when
// the order is no longer listed).
struct InfoLines {
    QString first;   // subtotal (and tax), empty in the fallback
    QString second;  // total and the optional extras
    QString final;
    bool showsQrButton = false;
};
InfoLines infoLines(const Order &order, const std::optional<OrderTotals> &totals);
QString earnedCreditsText(const Order &order);  // empty when none

std::vector<StatusAction> availableActions(const QString &orderStatus);

// The list form shows two rows and a toggle for the rest.
int listVisibleRows(int itemCount, bool showAll);
QString toggleText(int itemCount, bool showAll);  // empty: no toggle

bool canSwipeOrder(const QString &liveOrderStatus);
bool canSwipeItems(const QString &liveOrderStatus, const Order &order);
// Whether the back end still takes a cancel for an item in this status:
// served and cancelled lines are past it.
bool itemAllowsCancel(const QString &itemStatus);

// Serve-all: the unserved items and what the dialog says and sends.
std::vector<OrderItem> unservedItems(const std::vector<OrderItem> &items);
struct ServeAllPlan {
    QString question;
    QString buttonText;
    std::vector<int64_t> itemsToServe;  // in the cached order
};
ServeAllPlan serveAllPlan(const std::vector<OrderItem> &items);
QColor serveAllStatusColor(const QString &status);

QString orderCancelText(const Order &order);
QString itemCancelText(const OrderItem &item);

}  // namespace OrderCardPresenter

// The items handed to the bill and kitchen-ticket previews: those not
// cancelled, in the given order.
std::vector<OrderItem> activeOrderItems(const std::vector<OrderItem> &items);

}  // namespace quorvel

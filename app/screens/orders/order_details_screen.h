#pragma once

#include "app/models/order.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quorvel {

class OrderProvider;
class TableProvider;

// The page of one order: summary and amounts, the items with a next-step
// button each, the order's actions and a short timeline. It follows the
// live order with the same id, and keeps the one it was opened with when the
// order leaves the holder's list. Redrawn on every notification.
class OrderDetailsScreen : public QWidget {
    Q_OBJECT
public:
    OrderDetailsScreen(OrderProvider &orders, TableProvider &tables, Order order, QWidget *parent = nullptr);

    const Order &shownOrder() const { return m_shown; }
    void rebuildNow() { rebuild(); }
    // Buttons by their label, for tests.
    QPushButton *button(const QString &label) const;
    // Where a press leads; replaceable in tests.
    std::function<void(const Order &, const QList<OrderItem> &)> openKitchenTicket;
    std::function<void(const Order &, const QList<OrderItem> &)> openBill;

private:
    void rebuild();
    // Redraws on the next turn: a change may come from inside a click on one
    // of the page's own buttons, which must not be deleted under it.
    void scheduleRebuild();
    QCoro::Task<void> runOrderAction(QString value);
    QCoro::Task<void> runItemAction(int64_t itemId, QString value);
    void showFailure(const QString &text);

    OrderProvider &m_orders;
    TableProvider &m_tables;
    Order m_openedWith;
    Order m_shown;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_title = nullptr;
    bool m_rebuildPending = false;
    // Items whose action is on its way to the back end: one request per item
    // at a time, however often its button is pressed.
    QSet<int64_t> m_itemsInFlight;
};

}  // namespace quorvel

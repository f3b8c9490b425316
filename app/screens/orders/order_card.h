#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/order_totals.h"
#include "app/screens/orders/item_status_flow_indicator.h"
#include "app/screens/orders/swipe_tracker.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace quorvel {

// What one card draws, read from the order holder at each notification.
struct OrderCardData {
    Order order;
    std::vector<OrderItem> items;  // the holder's cached items, in its order
    std::optional<OrderTotals> totals;
    bool loading = false;
    QString age;
    bool operator==(const OrderCardData &) const = default;
};

// What a card remembers while the screen lives, also when the card itself
// is scrolled far out of view and dropped: the list form's "show all", the
// items with a change in flight and their indicators.
struct OrderCardState {
    bool showAll = false;
    QSet<int64_t> updatingItems;
    std::map<int64_t, ItemStatusFlowIndicator> indicators;
    int itemScroll = 0;  // grid form: the item list's own scroll offset
};

// The live card of one order, painted in one piece: header and age, notch,
// status chip and type badge, totals, items with their serve control, earned
// credits, action buttons, stamps. A left drag on an accepted order asks to
// cancel it; a left drag on an item row asks to cancel the item. The card
// changes nothing itself: everything goes out through its callbacks.
class OrderCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onTap;
        std::function<QCoro::Task<void>(QString)> onStatusUpdate;
        // True when the change went through.
        std::function<QCoro::Task<bool>(int64_t, QString, bool)> onItemStatusUpdate;
        std::function<void(const Order &)> onPrintBill;
        std::function<void(const Order &)> onPrintKot;
        std::function<void()> onAddItems;
        std::function<void(const Order &, const std::vector<OrderItem> &)> onShowPaymentQr;
    };

    OrderCard(std::shared_ptr<OrderCardState> state, Callbacks callbacks, QWidget *parent = nullptr);
    ~OrderCard() override;

    // Repaints only when what the card shows changed.
    void setData(const OrderCardData &data);
    const OrderCardData &data() const { return m_data; }
    // Grid form fills a fixed-height cell; list form takes its natural height.
    void setGridForm(bool grid);
    // Window at most 900 wide: compact notch and chips.
    void setCompact(bool compact);
    // Highlight frame opacity, none: no frame.
    void setHighlight(std::optional<double> value);

    static int listHeight(const OrderCardData &data, const OrderCardState &state, int width);

    // Where things are, for tests and the screen.
    QRect actionRect(const QString &value) const;
    QRect indicatorRect(int64_t itemId) const;
    QRect itemRowRect(int64_t itemId) const;
    QRect toggleRect() const;
    QRect qrButtonRect() const;
    // The text "Show Payment QR" as drawn on its button (none without it).
    QRect qrButtonTextRect() const;
    // The round "COMPLETED" or "CANCELLED" stamp with its outline (none on
    // other orders).
    QRect stampRect() const;
    double orderSwipeOffset() const { return m_orderSwipe.offset(); }
    double itemSwipeOffset(int64_t itemId) const;
    int paintCount() const { return m_paintCount; }

    // The serve-all sequence of "Mark as Paid" (after its dialog): every
    // unserved item is served and answered, then the order is marked paid.
    QCoro::Task<void> serveAllAndMarkPaid(std::vector<int64_t> itemIds);
    // The item's "Mark Served" tap.
    void tapIndicator(int64_t itemId);

signals:
    // The list form's height changed (items came or went, "show all").
    void naturalHeightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        OrderItem item;
        QString status;
        bool isNew = false;
        bool orderedBy = false;
        QRect rect;
    };
    struct Layout {
        QRect header, chips, customer, info1, info2, info3, qrButton, itemsHeading, itemsArea, toggle, credits, actions;
        std::vector<Row> rows;
        std::vector<std::pair<QString, QRect>> actionRects;
        int height = 0;
    };
    static Layout computeLayout(const OrderCardData &data, const OrderCardState &state, int width, int gridHeight, int itemScroll);
    void relayout();
    void handleClick(const QPoint &pos);
    void handleAction(const QString &value);
    void showServeAllDialog();
    void showOrderCancelConfirmation();
    void showItemCancelConfirmation(const OrderItem &item);
    void springBack(std::optional<int64_t> itemId);
    QCoro::Task<void> sendItemUpdate(int64_t itemId, QString status, bool autoTransition);
    void syncIndicators();
    void paintRow(QPainter &p, const Row &row);
    void paintShimmer(QPainter &p);
    const Row *rowAt(const QPoint &pos) const;

    std::shared_ptr<OrderCardState> m_state;
    Callbacks m_callbacks;
    OrderCardData m_data;
    Layout m_layout;
    bool m_grid = false;
    bool m_compact = false;
    std::optional<double> m_highlight;
    SwipeTracker m_orderSwipe = SwipeTracker::forOrder();
    std::map<int64_t, SwipeTracker> m_itemSwipes;
    QVariantAnimation *m_spring = nullptr;
    QVariantAnimation *m_shimmer = nullptr;
    QPoint m_pressPos;
    QPoint m_lastPos;
    bool m_pressed = false;
    enum class Drag { None, Order, Item, Rejected } m_drag = Drag::None;
    int64_t m_dragItem = 0;
    int m_paintCount = 0;
    bool m_hasData = false;
    bool m_heightSet = false;
};

}  // namespace quorvel

/*
 * Declares the screen widget together with the filter choices, rectangles and built cards it keeps
 * between layouts. Rectangles sit in m_entries and built cards in m_cards, both tied to an order
 * id, so an order can have a place in the list without having a widget. The order and table
 * providers are held by reference and must outlive the screen, while the auth provider is held
 * through a guarded pointer. Status changes and the refresh are coroutines, so their callers get
 * control back before the work has ended.
 */
#pragma once

#include "app/models/order.h"
#include "app/models/table.h"
#include "app/screens/orders/order_card.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Pointers are all this header needs of these types, so a source file that calls into them has to
// include their full headers.
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;
class QPropertyAnimation;

namespace quorvel {

class AuthProvider;
class OrderProvider;
class OrderStatsBar;
class ScrollToOrderController;
class ShortTextComboBox;
class TableProvider;

// The Orders tab: the live orders of the last days as cards, narrowed by
// table, order type and status, with a count per status. Only the cards in
// and near the visible part of the list exist; the rest are laid out by
// their measured heights and made when scrolled to. A change of one order
// repaints that card alone.
class OrdersScreen : public QWidget {
    Q_OBJECT
public:
    // An empty optional means that no table or order was handed over, so no id value has to be
    // reserved for that case.
    struct Inputs {
        std::optional<int64_t> tableId;
        std::optional<int64_t> orderId;
        // Calling an empty std::function throws, so test it before use when the opener may have
        // left it unset.
        std::function<void(std::optional<int>, std::optional<int>)> onNavigateToMenu;
    };

    OrdersScreen(OrderProvider &orders, TableProvider &tables, AuthProvider *auth, Inputs inputs, QWidget *parent = nullptr);
    ~OrdersScreen() override;

    void debugLog() const;

    enum class AreaState { Initializing, Loading, Error, Empty, Orders };
    // Static and fed with plain flags, so the choice of the area can be checked without building a
    // widget.
    static AreaState areaState(bool bound, bool loading, bool holdsOrders, bool hasError, bool filteredEmpty);
    static QString emptyText(const QString &status);
    // The tables the filter offers: every table but the owner's.
    static std::vector<Table> filterTables(const std::vector<Table> &tables);
    static QString tableFilterText(const std::vector<Table> &tables, std::optional<int64_t> selected);

    // For tests and benchmarks.
    AreaState currentAreaState() const { return m_state; }
    // QHash::value() gives a null pointer for an id without a built card, which is normal for an
    // order scrolled far out of view.
    OrderCard *cardFor(int64_t orderId) const { return m_cards.value(orderId); }
    int builtCardCount() const { return static_cast<int>(m_cards.size()); }
    int columns() const { return m_columns; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Has the shape of ScrollToOrderController::Probe::cardRect, where an empty result means "not
    // laid out yet, ask again".
    std::optional<QRect> cardRect(int64_t orderId) const;
    bool isHighlighting() const { return m_isHighlighting; }
    ScrollToOrderController *scrollController() const { return m_scrollToOrder; }
    OrderStatsBar *statsBar() const { return m_stats; }
    void selectStatus(const QString &status);
    void selectOrderType(std::optional<QString> type);
    void selectTable(std::optional<int64_t> tableId);
    QCoro::Task<void> refreshOrders();
    // Where the card's callbacks lead, replaceable in tests.
    std::function<void(QWidget *)> pushPage;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        int64_t id;
        QRect rect;
    };
    // Keeps the order, items, expansion and width beside the height they belong to, so a stored
    // height can be matched against the present ones: a height taken at width 320 says nothing
    // about width 280.
    struct MeasuredHeight {
        Order order;
        std::vector<OrderItem> items;
        bool showAll = false;
        int width = 0;
        int height = 0;
    };
    void buildHeader();
    void onOrdersChanged();
    void rebuildTableFilter();
    void updateStatusFilter();
    void relayoutCards();
    void syncVisibleCards();
    OrderCardData cardData(const Order &order) const;
    std::shared_ptr<OrderCardState> cardState(int64_t orderId);
    OrderCard *makeCard(const Order &order);
    void startHighlight();
    void stopHighlight();
    void requestScrollToOrder();
    void showStatusFailure(const QString &text);

    QCoro::Task<void> updateOrderStatus(int64_t orderId, QString status);
    QCoro::Task<bool> updateItemStatus(int64_t orderId, int64_t itemId, QString status, bool autoTransition);
    void printBill(const Order &order);
    void printKot(const Order &order);
    void openDetails(const Order &order);

    OrderProvider &m_orders;
    TableProvider &m_tables;
    // Turns null by itself when the provider is destroyed, so it needs a test before each use.
    QPointer<AuthProvider> m_auth;
    Inputs m_inputs;

    // Here the word "all" is the starting value, whereas the order type and the table start as
    // empty optionals.
    QString m_selectedStatus = QStringLiteral("all");
    std::optional<QString> m_selectedOrderType;
    std::optional<int64_t> m_selectedTableId;
    bool m_binding = false;

    QFrame *m_tableBox = nullptr;
    ShortTextComboBox *m_tableCombo = nullptr;
    QLabel *m_tableIcon = nullptr;
    QToolButton *m_tableClear = nullptr;
    std::vector<QPushButton *> m_typeButtons;
    OrderStatsBar *m_stats = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_emptyText = nullptr;
    QScrollArea *m_emptyScroll = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
    AreaState m_state = AreaState::Initializing;

    // Holds orders by value, so these are copies that do not follow later changes in the provider.
    std::vector<Order> m_filtered;
    std::vector<Entry> m_entries;
    QHash<int64_t, OrderCard *> m_cards;
    // Shared ownership lets a card's state live on after its widget is gone, ready for the next
    // card of the same order.
    QHash<int64_t, std::shared_ptr<OrderCardState>> m_cardStates;
    QHash<int64_t, MeasuredHeight> m_heights;  // list form
    // Stays 0 until a layout sets it, so do not divide by it before then.
    int m_columns = 0;
    bool m_compact = false;

    QVariantAnimation *m_highlightAnimation = nullptr;
    QTimer *m_highlightStop = nullptr;
    bool m_isHighlighting = false;
    ScrollToOrderController *m_scrollToOrder = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    int m_pullDistance = 0;
    bool m_relayoutPending = false;
};

}  // namespace quorvel

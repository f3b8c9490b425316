#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/order_totals.h"
#include "app/providers/load_generation.h"
#include "app/utils/json.h"
#include "app/utils/timestamp.h"
#include "engine/document_database.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvel {

class BackendCalls;
class NotificationSink;
class SessionPreferences;

// The restaurant's orders as they happen: one live query on the orders of
// roughly the last week and one live query on the items of each listed order.
// Every snapshot rebuilds the caches; new orders, status changes and new items
// are handed to the notifications. Status changes go through the back end and
// show at once. Lives on the UI thread; `changed` tells the screens to redraw.
class OrderProvider : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int tickMs = 5000;                    // redraw tick
        int retryMs = 5000;                   // restart after a query error
        int refreshPauseMs = 100;             // inside every refresh
        int invalidTransitionRefreshMs = 500; // refresh after a refused item change
    };

    OrderProvider(IDocumentDatabase *database, BackendCalls *backend, SessionPreferences *preferences,
                  NotificationSink *notifications, QObject *parent = nullptr);
    ~OrderProvider() override;

    void setTimings(const Timings &timings) { m_timings = timings; }

    // Binds to an organization and starts the live queries; completes when
    // the orders query is listening.
    QCoro::Task<void> initialize(int64_t organizationId);
    void clearAllData();
    void dispose();

    const std::vector<Order> &orders() const { return m_orders; }
    bool isLoading() const { return m_isLoading; }
    // True from binding until the orders query's first snapshot has arrived.
    bool isFirstLoad() const { return m_isFirstLoad; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<int64_t> organizationId() const { return m_organizationId; }
    // A copy of the order's cached items (empty when none have arrived).
    std::vector<OrderItem> getOrderItems(int64_t orderId) const;

    // Operations (status changes, refresh).
    QCoro::Task<void> updateOrderStatus(int64_t orderId, QString status);
    // Never throws; true when the back end accepted the change.
    QCoro::Task<bool> updateOrderItemStatus(int64_t itemId, int64_t orderId, QString status, bool autoTransition = false);
    QCoro::Task<void> refresh();

    // Filters and figures.
    std::vector<Order> filteredOrders() const;
    void setTableFilter(std::optional<int64_t> tableId);
    void setOrderTypeFilter(std::optional<QString> orderType);
    void setStatusFilter(const QString &status);
    const QString &statusFilter() const { return m_statusFilter; }
    const std::optional<QString> &orderTypeFilter() const { return m_orderTypeFilter; }
    std::optional<int64_t> tableFilter() const { return m_tableFilter; }
    std::map<QString, int64_t> allOrderCounts() const;
    Json todayPerformance() const;
    bool isOrderLoading(int64_t orderId) const;
    void clearError();
    // Totals of a listed order and its cached items; nullopt when the order
    // is not listed.
    std::optional<OrderTotals> calculateOrderTotals(int64_t orderId) const;

    // Observers for tests and diagnostics.
    bool hasOrdersSubscription() const { return m_ordersSubscription != nullptr; }
    size_t itemSubscriptionCount() const { return m_itemSubscriptions.size(); }
    bool hasItemSubscription(int64_t orderId) const { return m_itemSubscriptions.count(orderId) != 0; }

signals:
    void changed();

private:
    LoadGeneration m_generation;  // invalidated by clearAllData (sign-out)
    void notifyListeners() { emit changed(); }
    void startOrdersQuery();  // throws
    void startItemsQuery(int64_t orderId);
    void handleOrdersSnapshot(const QuerySnapshot &snapshot);
    // The order a document reads as (nullopt: it is not listed), from what
    // was read of it before when it has not changed since.
    const std::optional<Order> &readOrder(const StoredDocument &doc, const std::optional<QString> &phone);
    void handleOrdersError(const QString &message);
    void handleItemsSnapshot(int64_t orderId, const std::vector<StoredDocument> &docs);
    void handleItemsError(int64_t orderId, const QString &message);
    void scheduleOrdersRestart();
    void startTick();
    void onTick();

    // Change detection.
    bool isStartupWindowOpen() const;
    static bool hasOrderChanged(const Order &previous, const Order &current);
    void triggerOrderNotification(const Order &order);
    void triggerStatusNotification(const Order &previous, const Order &current);
    std::vector<OrderItem> detectNewItems(const std::vector<OrderItem> &previous, const std::vector<OrderItem> &read) const;
    void announceNewItems(const std::vector<OrderItem> &items, int64_t orderId);  // throws
    void triggerItemNotification(const std::vector<OrderItem> &items, const Order &order);
    void cleanupOldNotificationTimestamps();
    Order orderOrPlaceholder(int64_t orderId) const;
    std::vector<OrderItem> mergeRecentItemUpdates(int64_t orderId, const std::vector<OrderItem> &read);
    static bool itemsChanged(const std::vector<OrderItem> &previous, const std::vector<OrderItem> &next);
    static QString recentKey(int64_t orderId, int64_t itemId);

    IDocumentDatabase *m_database;
    BackendCalls *m_backend;
    SessionPreferences *m_preferences;
    NotificationSink *m_notifications;
    Timings m_timings;

    std::vector<Order> m_orders;
    std::map<int64_t, std::vector<OrderItem>> m_orderItems;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::map<int64_t, bool> m_loadingOrders;
    std::unique_ptr<DocumentSubscription> m_ordersSubscription;
    std::map<int64_t, std::unique_ptr<DocumentSubscription>> m_itemSubscriptions;
    std::map<QString, Timestamp> m_recentItemUpdates;
    // Where each order is in m_orders, by id (the last one should an id
    // repeat): what the next snapshot is compared with.
    std::unordered_map<int64_t, size_t> m_orderIndex;
    // Each document of the orders query as last read, by path, so that a
    // snapshot reads only the documents that changed; kept for one
    // subscription and for one signed-in phone number (names are shown
    // without it).
    std::unordered_map<QString, std::optional<Order>> m_readOrders;
    std::optional<QString> m_readOrdersPhone;
    bool m_isFirstLoad = true;
    std::optional<Timestamp> m_loadStartedAt;
    QTimer *m_refreshTimer = nullptr;
    std::optional<Timestamp> m_lastRefreshAt;
    std::map<int64_t, Timestamp> m_announcedOrders;
    std::map<int64_t, Timestamp> m_lastOrderNotificationAt;
    std::map<QString, Timestamp> m_lastItemNotificationAt;
    std::optional<int64_t> m_organizationId;
    std::optional<QString> m_organizationSlug;
    QString m_statusFilter = QStringLiteral("all");
    std::optional<QString> m_orderTypeFilter;
    std::optional<int64_t> m_tableFilter;
    bool m_disposed = false;
};

// Whether an order of `orderType` passes the order-type filter `filter`:
// "pickup" (the "Dine In" filter) takes "pickup" and "table" orders; any
// other filter matches its own type exactly.
bool orderTypeMatches(const QString &filter, const std::optional<QString> &orderType);

// Whether a slug can name one document (no "/", not "." or "..", not empty),
// so that it cannot point a query at another path.
bool isValidDocumentId(const QString &id);

}  // namespace quorvel

#pragma once

#include "app/services/desktop_notifier.h"
#include "app/services/notification_sink.h"
#include "app/utils/timestamp.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <optional>

namespace quorvel {

class TextToSpeechService;

// Desktop notifications for orders (a new order, items added to an order, a
// status change), with the new orders and new items handed on to the spoken
// announcements. One instance per process.
//
// New orders and single new items wait for the end of the current turn of
// the event loop, so several hand-overs of one order give one notification
// with the latest data. During the first 5 s after start-up only active
// orders are shown, at most three; an order held back then is spoken
// instead. New items are not shown within 10 s of the order's last
// notification. A notification that cannot be shown is logged and the order
// is still spoken.
class NotificationService : public QObject, public NotificationSink {
    Q_OBJECT
public:
    static constexpr int64_t kStartupPhaseMillis = 5000;
    static constexpr int kStartupLimit = 3;
    static constexpr int64_t kNewItemsQuietMillis = 10000;
    static constexpr int kTestNotificationId = 9999;

    static NotificationService &instance();
    NotificationService(DesktopNotifier &notifier, TextToSpeechService &speech, QObject *parent = nullptr);

    // Never throws: a failed set-up is tried again by the next call.
    QCoro::Task<void> initialize() override;
    bool isInitialized() const { return m_initialized; }

    // The hand-overs of the live orders; each runs on its own and logs its
    // failures.
    void showNewOrderNotification(const Order &order) override;
    void showNewItemsNotification(const std::vector<OrderItem> &items, const Order &order) override;
    void showStatusUpdateNotification(const QString &orderId, const QString &previousStatus, const QString &newStatus,
                                      const std::optional<QString> &userName) override;

    // The same operations to wait for. newItems and statusUpdate throw when
    // the notification cannot be shown; statusUpdate also when the order id
    // is not a whole number.
    QCoro::Task<void> newOrder(Order order);
    QCoro::Task<void> newItems(std::vector<OrderItem> items, Order order);
    QCoro::Task<void> newItem(OrderItem item, Order order);
    QCoro::Task<void> statusUpdate(QString orderId, QString previousStatus, QString newStatus,
                                   std::optional<QString> userName);

    // The desktop needs no permission: always false and true.
    QCoro::Task<bool> requestPermissions() { co_return false; }
    bool areNotificationsEnabled() const { return true; }
    // Throws when the desktop refused.
    QCoro::Task<void> cancelAllNotifications();
    // The fixed test notification (id 9999); throws when it cannot be shown.
    QCoro::Task<void> testIOSNotifications();

    bool inStartupPhase() const { return m_startupPhase; }
    int startupCount() const { return m_startupCount; }

    // Titles and bodies; each body line ends with a line break.
    static QString newOrderTitle(const Order &order);
    static QString newOrderBody(const Order &order);
    static QString newItemsTitle(size_t count);
    static QString newItemsBody(const std::vector<OrderItem> &items, const Order &order);
    static QString statusBody(const QString &orderId, const std::optional<QString> &userName, const QString &previousStatus,
                              const QString &newStatus);
    static QString newItemsPayload(const std::vector<OrderItem> &items, const Order &order);
    // Every status except "paid", "completed" and "cancelled" (any case).
    static bool isOrderRecentEnoughToAnnounce(const Order &order);

private:
    QCoro::Task<void> ensureNotifierInitialized();
    QCoro::Task<void> safeShow(int id, QString title, QString body, QString payload);
    bool shouldSkipStartupNotification();
    bool isInCooldownPeriod(int64_t orderId) const;
    QCoro::Task<void> sendOrderNotification(Order order);
    QCoro::Task<void> runPendingOrder(Order order, QPointer<QTimer> timer);
    QCoro::Task<void> sendBatchedItemNotification(int64_t orderId, Order order);
    QCoro::Task<void> runPendingBatch(Order order, QPointer<QTimer> timer);
    QCoro::Task<void> showItems(std::vector<OrderItem> items, Order order);
    QCoro::Task<void> logged(QCoro::Task<void> task, QString prefix);

signals:
    void initializationFinished();

private:
    DesktopNotifier &m_notifier;
    TextToSpeechService &m_speech;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_notifierInitialized = false;
    std::map<int64_t, QPointer<QTimer>> m_pendingOrders;
    std::map<int64_t, QPointer<QTimer>> m_pendingBatches;
    std::map<int64_t, std::vector<OrderItem>> m_pendingItems;
    std::map<int64_t, Timestamp> m_lastNotification;
    bool m_startupPhase = true;
    std::optional<Timestamp> m_initializedAt;
    int m_startupCount = 0;
};

}  // namespace quorvel

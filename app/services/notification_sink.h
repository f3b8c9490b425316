#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel {

// What the live order state hands to the desktop notifications and spoken
// announcements. The notification service decides for itself what it shows
// or speaks for each hand-over.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    // Once per process; throws when the set-up failed (a later call retries).
    virtual QCoro::Task<void> initialize() = 0;
    virtual void showNewOrderNotification(const Order &order) = 0;
    virtual void showNewItemsNotification(const std::vector<OrderItem> &items, const Order &order) = 0;
    virtual void showStatusUpdateNotification(const QString &orderId, const QString &previousStatus,
                                              const QString &newStatus, const std::optional<QString> &userName) = 0;
};

}  // namespace quorvel

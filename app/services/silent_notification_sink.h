#pragma once

#include "app/services/notification_sink.h"

namespace quorvel {

// Hand-overs of the live orders while no notification service is attached:
// nothing is shown or spoken.
class SilentNotificationSink final : public NotificationSink {
public:
    QCoro::Task<void> initialize() override { co_return; }
    void showNewOrderNotification(const Order &) override {}
    void showNewItemsNotification(const std::vector<OrderItem> &, const Order &) override {}
    void showStatusUpdateNotification(const QString &, const QString &, const QString &,
                                      const std::optional<QString> &) override
    {
    }
};

}  // namespace quorvel

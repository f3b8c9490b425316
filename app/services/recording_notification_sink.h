#pragma once

#include "app/services/notification_sink.h"

#include <QStringList>

namespace quorvel {

// Keeps every hand-over as one line of text and shows nothing: the stand-in
// until the desktop notification service is built, and the tests' witness.
//   "order:<id>", "items:<orderId>:<id>,<id>", "status:<id>:<prev>:<new>:<user>"
class RecordingNotificationSink final : public NotificationSink {
public:
    QCoro::Task<void> initialize() override;
    void showNewOrderNotification(const Order &order) override;
    void showNewItemsNotification(const std::vector<OrderItem> &items, const Order &order) override;
    void showStatusUpdateNotification(const QString &orderId, const QString &previousStatus,
                                      const QString &newStatus, const std::optional<QString> &userName) override;

    QStringList calls;
    bool failInitialize = false;
    int initializeCalls = 0;
};

}  // namespace quorvel

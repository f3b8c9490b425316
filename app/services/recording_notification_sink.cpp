/*
 * Shows nothing and instead appends each notification to a list as one colon-separated text, in
 * call order, so a caller can check what was asked for.
 */
#include "app/services/recording_notification_sink.h"

#include <stdexcept>

namespace quorvel {

QCoro::Task<void> RecordingNotificationSink::initialize()
{
    // Counted before the failure check, so failed attempts are included.
    ++initializeCalls;
    if (failInitialize)
        throw std::runtime_error("notification set-up failed");
    co_return;
}

void RecordingNotificationSink::showNewOrderNotification(const Order &order)
{
    calls << QStringLiteral("order:%1").arg(order.id);
}

void RecordingNotificationSink::showNewItemsNotification(const std::vector<OrderItem> &items, const Order &order)
{
    QStringList ids;
    for (const auto &item : items)
        ids << QString::number(item.id);
    // Items 3 and 7 of order A1 give "items:A1:3,7".
    calls << QStringLiteral("items:%1:%2").arg(order.id).arg(ids.join(QLatin1Char(',')));
}

void RecordingNotificationSink::showStatusUpdateNotification(const QString &orderId, const QString &previousStatus,
                                                             const QString &newStatus, const std::optional<QString> &userName)
{
    // A missing user name is recorded like an empty one, leaving a trailing colon.
    calls << QStringLiteral("status:%1:%2:%3:%4").arg(orderId, previousStatus, newStatus, userName.value_or(QString()));
}

}  // namespace quorvel

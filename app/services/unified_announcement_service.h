#pragma once

#include "app/models/order.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

namespace quorvel {

class NotificationService;
class TextToSpeechService;

// One entry for announcing an order event both on the desktop and aloud.
// Failures are logged and dropped.
class UnifiedAnnouncementService {
public:
    static UnifiedAnnouncementService &instance();
    UnifiedAnnouncementService(NotificationService &notifications, TextToSpeechService &speech);

    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    QCoro::Task<void> announceNewOrder(Order order);
    QCoro::Task<void> announceNewItems(std::vector<OrderItem> items, Order order);
    QCoro::Task<void> announceStatusUpdate(QString orderId, QString status);
    QCoro::Task<void> announceGeneric(QString text);

private:
    NotificationService &m_notifications;
    TextToSpeechService &m_speech;
    bool m_initialized = false;
};

}  // namespace quorvel

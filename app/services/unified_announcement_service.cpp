/*
 * Passes one order event on to haptics, desktop notifications and speech. Where an event is both
 * shown and spoken, the speech task is started first and awaited last, with the notification's
 * exceptions caught in between, so a failed notification does not cut the speech short. Orders,
 * items and texts are taken by value: they live in the coroutine's own frame and stay valid across
 * its awaits.
 */
#include "app/services/unified_announcement_service.h"

#include "app/services/haptics_service.h"
#include "app/services/notification_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/log.h"

namespace quorvel {

namespace {

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

UnifiedAnnouncementService &UnifiedAnnouncementService::instance()
{
    static UnifiedAnnouncementService service(NotificationService::instance(), TextToSpeechService::instance());
    return service;
}

// Both services are only referred to and must outlive this object.
UnifiedAnnouncementService::UnifiedAnnouncementService(NotificationService &notifications, TextToSpeechService &speech)
    : m_notifications(notifications), m_speech(speech)
{
}

QCoro::Task<void> UnifiedAnnouncementService::initialize()
{
    try {
        // Speech is set up by the first announcement that speaks.
        co_await m_notifications.initialize();
        // Reached only when the await did not throw; after a failure the flag stays false and
        // initialize can be called again. The announce methods do not look at it.
        m_initialized = true;
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Announcements could not be set up: %1").arg(describe(e)));
    }
}

QCoro::Task<void> UnifiedAnnouncementService::announceNewOrder(Order order)
{
    // Nothing is spoken from here. The haptic step is awaited first, so the notification is raised
    // after it has ended.
    try {
        co_await HapticsService::instance().notificationReceived();
        co_await m_notifications.newOrder(order);
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("New order announcement failed: %1").arg(describe(e)));
    }
}

QCoro::Task<void> UnifiedAnnouncementService::announceNewItems(std::vector<OrderItem> items, Order order)
{
    // Both start before either is waited for: the items are spoken right
    // away and the batched notification follows at the end of the turn.
    std::vector<QCoro::Task<void>> shows;
    for (const auto &item : items)
        shows.push_back(m_notifications.newItem(item, order));
    auto speech = m_speech.announceNewItems(items, order);
    for (auto &show : shows) {
        // Each notification has its own try: with three items and a failure in the second, one
        // warning is logged and the third is still awaited.
        try {
            co_await std::move(show);
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("New item notification failed: %1").arg(describe(e)));
        }
    }
    co_await std::move(speech);
}

QCoro::Task<void> UnifiedAnnouncementService::announceStatusUpdate(QString orderId, QString status)
{
    co_await HapticsService::instance().orderStatusChange();
    // Started after the haptic step but before the notification, so the speech does not wait for
    // the notification to finish.
    auto speech = m_speech.announceStatusUpdate(orderId, status);
    try {
        co_await m_notifications.statusUpdate(orderId, QString(), status, std::nullopt);
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Status notification failed: %1").arg(describe(e)));
    }
    co_await std::move(speech);
}

QCoro::Task<void> UnifiedAnnouncementService::announceGeneric(QString text) { co_await m_speech.announceGeneric(text); }

}  // namespace quorvel

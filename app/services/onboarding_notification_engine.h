#pragma once

#include "app/services/desktop_notifier.h"
#include "app/services/notification_engine.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel {

class StorageManager;

// How much an onboarding notification matters: only low ones skip weekends.
enum class NotificationPriority { High, Medium, Low };

// The onboarding series: seven notifications introducing the product to a
// newly signed-in restaurant, at 10:00 local time over its first week.
class OnboardingNotificationEngine final : public NotificationEngine {
public:
    struct Config {
        int id;
        QString key;
        QString title;
        QString body;
        NotificationPriority priority;
        int dayOffset;
        int minuteOffset;
        bool repeating;
    };
    struct Planned {
        int id;
        QDateTime due;  // local time; invalid when the notification is left out
    };

    OnboardingNotificationEngine(DesktopNotifier &notifier, StorageManager &store);

    QCoro::Task<void> initialize() override;
    QCoro::Task<void> scheduleOnboardingNotifications() override;
    QCoro::Task<bool> requestPermissions() { co_return true; }

    static const std::vector<Config> &series();
    // When one notification of the series falls due for a series started at
    // `start`, seen at `now`; nullopt when it is left out (more than 7 days
    // after the start).
    static std::optional<QDateTime> dueTime(const Config &config, const QDateTime &start, const QDateTime &now);

private:
    DesktopNotifier &m_notifier;
    StorageManager &m_store;
    bool m_initialized = false;
};

}  // namespace quorvel

#pragma once

#include <qcoro/qcorotask.h>

namespace quorvel {

// The notification engine: scheduled notifications such as the onboarding
// series shown to a newly signed-in restaurant. One process-wide instance.
// Until the notifications area provides its engine, the installed instance
// schedules nothing; tests install their own to observe the calls.
class NotificationEngine {
public:
    virtual ~NotificationEngine() = default;

    // Once per process: opens the preference store and prepares notifications.
    virtual QCoro::Task<void> initialize() = 0;
    // Schedules the onboarding series unless it was scheduled before or all
    // notifications are off. Failures reach the caller.
    virtual QCoro::Task<void> scheduleOnboardingNotifications() = 0;

    static NotificationEngine &instance();
    // Installs `engine` as the process-wide instance (nullptr restores the
    // built-in one). The caller keeps ownership.
    static void setInstance(NotificationEngine *engine);
};

}  // namespace quorvel

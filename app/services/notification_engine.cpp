#include "app/services/notification_engine.h"

namespace quorvel {

namespace {

// Schedules nothing: the notifications area replaces it with its engine.
class InertNotificationEngine final : public NotificationEngine {
public:
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<void> scheduleOnboardingNotifications() override { co_return; }
};

NotificationEngine *g_installed = nullptr;

}  // namespace

NotificationEngine &NotificationEngine::instance()
{
    static InertNotificationEngine inert;
    return g_installed ? *g_installed : inert;
}

void NotificationEngine::setInstance(NotificationEngine *engine)
{
    g_installed = engine;
}

}  // namespace quorvel

#include "app/screens/notifications/notification_settings_screen.h"

namespace quorvel {

NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Notification Settings"), parent)
{
    setObjectName(QStringLiteral("NotificationSettingsScreen"));
}

}  // namespace quorvel

#pragma once

#include "app/screens/placeholder_screen.h"

namespace quorvel {

// Notification Settings: pushed as a full page without arguments; back returns to the screen
// that pushed it. A plain page until its area is built.
class NotificationSettingsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget *parent = nullptr);
};

}  // namespace quorvel

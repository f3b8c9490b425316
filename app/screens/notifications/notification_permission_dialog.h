#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

// The card that asks whether the application may show notifications: what
// they are for, "Allow Notifications" and "Not Now". It holds no state; its
// two actions are given by the caller.
class NotificationPermissionDialog : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;

    NotificationPermissionDialog(std::function<void()> onAllow, std::function<void()> onDecline, QWidget *parent = nullptr);

private:
    QWidget *buildFeatureItem(char16_t icon, const QString &title, const QString &description);
};

// Shows the question modally over `context`: true for "Allow Notifications",
// false for "Not Now", none when it was closed otherwise (Esc). A click
// outside the card does not close it.
QCoro::Task<std::optional<bool>> showNotificationPermissionDialog(QWidget *context);

}  // namespace quorvel

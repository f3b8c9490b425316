#pragma once

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace quorvel {

// The modal "Stay Updated" question: true for "Allow Notifications", false
// for "Not Now", none when the dialog could not be shown.
QCoro::Task<std::optional<bool>> showNotificationPermissionDialog(QWidget *context);

}  // namespace quorvel

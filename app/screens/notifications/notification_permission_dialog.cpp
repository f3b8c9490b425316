#include "app/screens/notifications/notification_permission_dialog.h"

namespace quorvel {

QCoro::Task<std::optional<bool>> showNotificationPermissionDialog(QWidget *)
{
    co_return std::nullopt;
}

}  // namespace quorvel

#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quorvel {

// The signed-in user's own record. Stateless, through globalApiClient().
class UserService {
public:
    QCoro::Task<Json> getCurrentUser();
    QCoro::Task<Json> updateCurrentUser(QString firstName, QString lastName, QString profilePicture);
};

}  // namespace quorvel

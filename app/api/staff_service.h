#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

// Staff members of the organization (role "admin"). Stateless, through
// globalApiClient().
class StaffService {
public:
    QCoro::Task<Json> getStaff();  // a JSON list
    QCoro::Task<Json> createStaff(QString firstName, std::optional<QString> lastName, QString phoneNumber,
                                  QString profilePicture);
    // `role` is "admin" unless the member is the owner, whose role is kept.
    QCoro::Task<Json> updateStaff(QString firstName, QString lastName, QString profilePicture, int64_t id,
                                  QString role = QStringLiteral("admin"));
    QCoro::Task<void> deleteStaff(int64_t id);
    QCoro::Task<Json> activateStaff(int64_t id);
    QCoro::Task<Json> deactivateStaff(int64_t id);
};

}  // namespace quorvel

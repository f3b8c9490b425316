#pragma once

#include "app/models/organization.h"
#include "app/utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The signed-in person. Roles: "owner", "admin" (staff) or "customer".
struct User {
    int64_t id = 0;
    QString phoneNumber;
    QString firstName;
    QString lastName;
    QString role;
    std::optional<Organization> organization;

    // Strict: "id" is required; the texts default to "" when absent or null;
    // a present "organization" is read strictly. Throws ModelError.
    static User fromJson(const Json &json);
    // "id", "phone_number", "first_name", "last_name", "role", "organization"
    // (null when there is none).
    Json toJson() const;

    bool operator==(const User &) const = default;
};

}  // namespace quorvel

#pragma once

#include "app/models/config.h"
#include "app/utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The restaurant the user signed in to.
struct Organization {
    int64_t id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QString> slug;
    std::optional<QString> logo;
    std::optional<QString> appIcon;
    std::optional<Config> config;  // none only in the reduced record of a restored sign-in

    // Strict: "id" and the "config" object are required; the name comes from
    // "organization_name", else "name", else "". Throws ModelError.
    static Organization fromJson(const Json &json);
    // "id", "name", "description", "slug", "logo", "app_icon", "config" (an
    // empty object when there is none).
    Json toJson() const;

    bool operator==(const Organization &) const = default;
};

}  // namespace quorvel

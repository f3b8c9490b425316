#pragma once

#include "app/services/session_preferences.h"

namespace quorvel {

// The session values of the live state holders, read from the preference store.
class StoredSessionPreferences final : public SessionPreferences {
public:
    std::optional<QString> organizationSlug() const override;
    std::optional<int64_t> organizationId() const override;
    std::optional<QString> phoneNumber() const override;
};

}  // namespace quorvel

#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel {

// The stored session values the live state holders read: the organization's
// slug and id and the signed-in user's phone number. The preference store
// serves them; tests give their own values.
class SessionPreferences {
public:
    virtual ~SessionPreferences() = default;
    virtual std::optional<QString> organizationSlug() const = 0;
    virtual std::optional<int64_t> organizationId() const = 0;
    virtual std::optional<QString> phoneNumber() const = 0;
};

// Values held in memory.
class FixedSessionPreferences final : public SessionPreferences {
public:
    std::optional<QString> slug;
    std::optional<int64_t> orgId;
    std::optional<QString> phone;
    std::optional<QString> organizationSlug() const override { return slug; }
    std::optional<int64_t> organizationId() const override { return orgId; }
    std::optional<QString> phoneNumber() const override { return phone; }
};

}  // namespace quorvel

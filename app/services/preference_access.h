#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// The few text operations of the preference store that small services need,
// so they can be tested with a store of their own.
class PreferenceAccess {
public:
    virtual ~PreferenceAccess() = default;
    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

}  // namespace quorvel

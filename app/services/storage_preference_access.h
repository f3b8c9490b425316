#pragma once

#include "app/services/preference_access.h"

namespace quorvel {

// PreferenceAccess over the application's preference store.
class StoragePreferenceAccess final : public PreferenceAccess {
public:
    std::optional<QString> getString(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
};

}  // namespace quorvel

#include "app/services/storage_preference_access.h"

#include "app/utils/storage_manager.h"

namespace quorvel {

std::optional<QString> StoragePreferenceAccess::getString(const QString &key) const
{
    return StorageManager::instance().getString(key);
}

void StoragePreferenceAccess::setString(const QString &key, const QString &value)
{
    // The store writes in the background; the value is readable at once.
    auto task = StorageManager::instance().saveString(key, value);
    Q_UNUSED(task);
}

void StoragePreferenceAccess::remove(const QString &key)
{
    auto task = StorageManager::instance().removeKey(key);
    Q_UNUSED(task);
}

}  // namespace quorvel

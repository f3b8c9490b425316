/*
 * Each getter passes straight through to the shared storage manager and caches nothing, so callers
 * see what the store holds at that moment, or no value.
 */
#include "app/services/stored_session_preferences.h"

#include "app/utils/storage_manager.h"

namespace quorvel {

std::optional<QString> StoredSessionPreferences::organizationSlug() const
{
    return StorageManager::instance().getOrganizationSlug();
}

std::optional<int64_t> StoredSessionPreferences::organizationId() const
{
    return StorageManager::instance().getOrganizationId();
}

std::optional<QString> StoredSessionPreferences::phoneNumber() const
{
    return StorageManager::instance().getPhoneNumber();
}

}  // namespace quorvel

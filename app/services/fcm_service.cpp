/*
 * Logs the missing push support on the first start of the shared service, stays silent on later
 * starts, and builds the message handler over the shared stores only when first asked for it.
 */
#include "app/services/fcm_service.h"

#include "app/services/push_message_handler.h"
#include "app/services/unified_announcement_service.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

namespace quorvel {

FCMService &FCMService::instance()
{
    static FCMService service;
    return service;
}

QCoro::Task<void> FCMService::initialize()
{
    if (!m_initialized)
        log::plain(kNotAvailable);
    m_initialized = true;
    co_return;
}

PushMessageHandler &FCMService::backgroundHandler()
{
    static PushMessageHandler handler(StorageManager::instance(), UnifiedAnnouncementService::instance());
    return handler;
}

}  // namespace quorvel

#include "app/services/fcm_service.h"

#include "app/services/push_message_handler.h"
#include "app/services/unified_announcement_service.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

namespace quorvel {

FcmService &FcmService::instance()
{
    static FcmService service;
    return service;
}

QCoro::Task<void> FcmService::initialize()
{
    if (!m_initialized)
        log::plain(kNotAvailable);
    m_initialized = true;
    co_return;
}

PushMessageHandler &FcmService::backgroundHandler()
{
    static PushMessageHandler handler(StorageManager::instance(), UnifiedAnnouncementService::instance());
    return handler;
}

}  // namespace quorvel

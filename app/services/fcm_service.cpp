#include "app/services/fcm_service.h"

namespace quorvel {

FcmService &FcmService::instance()
{
    static FcmService service;
    return service;
}

QCoro::Task<void> FcmService::initialize()
{
    m_initialized = true;
    co_return;
}

}  // namespace quorvel

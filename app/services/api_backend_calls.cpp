/*
 * Forwards each request to the shared client, moving path and body along; the client's result or
 * exception reaches the awaiting caller.
 */
#include "app/services/api_backend_calls.h"

#include "app/api/api_client.h"

namespace quorvel {

QCoro::Task<Json> ApiBackendCalls::post(QString path, Json body)
{
    co_return co_await m_client.post(std::move(path), std::move(body));
}

QCoro::Task<Json> ApiBackendCalls::patch(QString path, Json body)
{
    co_return co_await m_client.patch(std::move(path), std::move(body));
}

}  // namespace quorvel

/*
 * Passes each request to the ApiClient, which is held by reference and must stay alive while
 * requests are made.
 */
#include "app/providers/api_client_backend_calls.h"

#include "app/api/api_client.h"

namespace quorvel {

QCoro::Task<Json> ApiClientBackendCalls::post(QString path, Json body)
{
    co_return co_await m_client.post(std::move(path), std::move(body));
}

QCoro::Task<Json> ApiClientBackendCalls::patch(QString path, Json body)
{
    co_return co_await m_client.patch(std::move(path), std::move(body));
}

}  // namespace quorvel

#pragma once

#include "app/providers/backend_calls.h"

namespace quorvel {

class ApiClient;

// The live state holders' requests through the back-end client (its global
// error handling, time-out and failures as they are).
class ApiClientBackendCalls final : public BackendCalls {
public:
    explicit ApiClientBackendCalls(ApiClient &client) : m_client(client) {}
    QCoro::Task<Json> post(QString path, Json body) override;
    QCoro::Task<Json> patch(QString path, Json body) override;

private:
    ApiClient &m_client;
};

}  // namespace quorvel

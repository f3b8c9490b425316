#pragma once

#include "app/providers/backend_calls.h"

namespace quorvel {

class ApiClient;

// The live state holders' back-end requests, sent through the shared client.
class ApiBackendCalls final : public BackendCalls {
public:
    explicit ApiBackendCalls(ApiClient &client) : m_client(client) {}
    QCoro::Task<Json> post(QString path, Json body) override;
    QCoro::Task<Json> patch(QString path, Json body) override;

private:
    ApiClient &m_client;
};

}  // namespace quorvel

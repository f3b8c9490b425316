#pragma once

#include "app/providers/backend_calls.h"

#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace quorvel::test {

// Records each request and answers it from a script: by default success
// ({}), or a failure (`failWith`, `failWithTimeout`); `delayMs` lets the answer come
// later, so snapshots can arrive while a request is out.
class FakeBackendCalls final : public BackendCalls {
public:
    struct Request {
        QString verb;
        QString path;
        Json body;
    };
    QCoro::Task<Json> post(QString path, Json body) override { return answer(QStringLiteral("POST"), path, body); }
    QCoro::Task<Json> patch(QString path, Json body) override { return answer(QStringLiteral("PATCH"), path, body); }

    // Answers still to come: a test whose requests may still be out waits
    // for none before it ends, so that no request's coroutine is left waiting.
    int pendingAnswers() const { return m_pending; }

    std::vector<Request> requests;
    QString failWith;       // fails as the back end's refusal with this message
    bool failWithTimeout = false;  // fails as a request that got no answer
    int delayMs = 0;

private:
    QCoro::Task<Json> answer(QString verb, QString path, Json body);
    int m_pending = 0;
};

}  // namespace quorvel::test

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace quorvel::test {

using TestJson = nlohmann::ordered_json;

// The answer of one blocking HTTP call made by a test.
struct HttpResult
{
    int status = 0;               // 0: no answer (network error or time-out)
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString error;                // network error text, if any

    QByteArray header(const QByteArray &name) const;
    // The body parsed as JSON; a discarded value when it is not JSON.
    TestJson json() const;
};

// Sends one request and waits (spinning the event loop) for the answer.
// `headers` are sent as given; nothing is added.
HttpResult httpCall(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 30000);

}  // namespace quorvel::test

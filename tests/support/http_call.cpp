/*
 * Makes one HTTP request look like a plain function call: it starts the request, spins a local
 * event loop until the reply finishes or the timer fires, and copies the outcome into an
 * HttpResult. Other events of the thread are handled during the wait, so slots of the calling test
 * may run.
 */
#include "tests/support/http_call.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace quorvel::test {

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

TestJson HttpResult::json() const
{
    // The false turns parse exceptions off.
    return TestJson::parse(body.toStdString(), nullptr, false);
}

HttpResult httpCall(const QByteArray &method, const QUrl &url, const QByteArray &body,
                    const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    QNetworkAccessManager net;
    QNetworkRequest req(url);
    for (const auto &h : headers) req.setRawHeader(h.first, h.second);
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QNetworkReply *reply = net.sendCustomRequest(req, method, body.isEmpty() && method == "GET" ? nullptr : &buffer);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    HttpResult result;
    // Both the reply and the timer quit the loop; this tells which one did.
    if (!reply->isFinished()) {
        reply->abort();
        result.error = QStringLiteral("timed out");
    } else {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        for (const auto &h : reply->rawHeaderPairs()) result.headers.append(h);
        // Qt reports a 404 as an error too, but it has a status and so counts as an answer.
        if (reply->error() != QNetworkReply::NoError && result.status == 0) result.error = reply->errorString();
    }
    delete reply;
    return result;
}

}  // namespace quorvel::test

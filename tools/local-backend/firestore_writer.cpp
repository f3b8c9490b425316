/*
 * Turns writes and reads into HTTP requests to the configured host and hands each result to a
 * callback. With no host set, commit and read answer at once, before they return; otherwise the
 * answer comes from the event loop when the reply finishes. commit does not split its list, so the
 * caller keeps it within kMaxWrites.
 */
#include "firestore_writer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace quorvel::backend {

void FirestoreWriter::configure(const QString &host, const QString &project)
{
    m_host = host;
    m_project = project;
}

void FirestoreWriter::commit(const std::vector<FirestoreWrite> &writes, std::function<void(QString, bool)> done)
{
    if (!enabled() || writes.empty()) {
        done({}, false);
        return;
    }
    const std::string root = "projects/" + str(m_project) + "/databases/(default)/documents/";
    Json list = Json::array();
    // An update goes without a mask, so it replaces the whole document: a field missing from
    // w.fields is gone afterwards.
    for (const FirestoreWrite &w : writes) {
        if (w.remove)
            list.push_back(Json{{"delete", root + str(w.path)}});
        else
            list.push_back(Json{{"update", Json{{"name", root + str(w.path)}, {"fields", w.fields}}}});
    }
    const QUrl url(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents:commit").arg(m_host, m_project));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer owner");
    req.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_net.post(req, QByteArray::fromStdString(Json{{"writes", list}}.dump()));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)]() {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status / 100 != 2) {
            // Without an HTTP answer status is 0, so refused stays false. 400 counts as refused;
            // 408, 429 and 503 do not, as the same writes may pass later.
            const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
            done(QStringLiteral("HTTP %1 %2 %3").arg(status).arg(reply->errorString(), QString::fromUtf8(reply->readAll().left(500))),
                 refused);
            return;
        }
        done({}, false);
    });
}

// A 404 reaches done as a plain status, like any other; reply errors are not looked at.
void FirestoreWriter::read(const QString &path, std::function<void(int)> done)
{
    if (!enabled()) {
        done(0);
        return;
    }
    QNetworkRequest req(QUrl(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3").arg(m_host, m_project, path)));
    req.setRawHeader("Authorization", "Bearer owner");
    req.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_net.get(req);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)]() {
        reply->deleteLater();
        done(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    });
}

}  // namespace quorvel::backend

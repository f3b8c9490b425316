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

void FirestoreWriter::commit(const std::vector<FirestoreWrite> &writes, std::function<void(QString)> done)
{
    if (!enabled() || writes.empty()) {
        done({});
        return;
    }
    // A commit takes at most 500 writes: send larger sets in turn.
    constexpr size_t kLimit = 500;
    if (writes.size() > kLimit) {
        std::vector<FirestoreWrite> head(writes.begin(), writes.begin() + kLimit);
        std::vector<FirestoreWrite> rest(writes.begin() + kLimit, writes.end());
        commit(head, [this, rest = std::move(rest), done = std::move(done)](const QString &error) mutable {
            if (!error.isEmpty()) {
                done(error);
                return;
            }
            commit(rest, std::move(done));
        });
        return;
    }
    const std::string root = "projects/" + str(m_project) + "/databases/(default)/documents/";
    Json list = Json::array();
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
    req.setTransferTimeout(30000);
    QNetworkReply *reply = m_net.post(req, QByteArray::fromStdString(Json{{"writes", list}}.dump()));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)]() {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status / 100 != 2) {
            done(QStringLiteral("HTTP %1 %2 %3").arg(status).arg(reply->errorString(), QString::fromUtf8(reply->readAll().left(500))));
            return;
        }
        done({});
    });
}

}  // namespace quorvel::backend

/*
 * Fills and queries a Firestore emulator over HTTP for the tests. The fs... functions wrap plain
 * values in the typed JSON that the REST API expects, and the EmulatorRest methods put them into
 * request bodies. Requests all go through call(), which blocks until the answer is there; document
 * writes reach it through write(), which repeats a certain refusal. Failures are reported as false
 * or an empty list, not thrown. Two free helpers give each test its own project id and wait for a
 * condition while events are handled.
 */
#include "tests/live/emulator_rest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <QRegularExpression>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

namespace quorvel::test {

// Firestore's JSON form carries 64-bit integers as decimal strings, since a JSON number may lose
// precision above 2^53.
RestJson fsInt(int64_t v) { return {{"integerValue", std::to_string(v)}}; }
RestJson fsDouble(double v) { return {{"doubleValue", v}}; }
RestJson fsString(const QString &v) { return {{"stringValue", v.toStdString()}}; }
RestJson fsBool(bool v) { return {{"booleanValue", v}}; }
RestJson fsNull() { return {{"nullValue", nullptr}}; }
RestJson fsTimestampMicros(int64_t micros)
{
    // Rounds down, not towards zero, so that frac stays within 0 to 999999 before 1970 too:
    // -1500000 gives secs -2 and frac 500000, while plain division would give -1 and a negative
    // fraction.
    const int64_t secs = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    const int64_t frac = micros - secs * 1000000;
    const QString base = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The fraction is padded to six digits: 5 microseconds must read ".000005", not ".5".
    return {{"timestampValue", (base + QStringLiteral(".%1Z").arg(frac, 6, 10, QLatin1Char('0'))).toStdString()}};
}
RestJson fsArray(const std::vector<RestJson> &values)
{
    // Starts as an array so that an empty list is sent as [] and not as null.
    RestJson a = RestJson::array();
    for (const auto &v : values) a.push_back(v);
    return {{"arrayValue", {{"values", a}}}};
}
RestJson fsMap(const RestJson &fields) { return {{"mapValue", {{"fields", fields}}}}; }

EmulatorRest::EmulatorRest(QString hostPort, QString projectId) : m_host(std::move(hostPort)), m_project(std::move(projectId)) {}

QString EmulatorRest::documentsUrl() const
{
    return QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents").arg(m_host, m_project);
}

// The nested event loop keeps running timers, sockets and slots of the code under test, so a
// caller's objects may change during a call.
std::pair<int, QByteArray> EmulatorRest::call(const QByteArray &verb, const QString &url, const QByteArray &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer owner");
    // On expiry the request is aborted and still emits finished, which is what ends the loop
    // below.
    req.setTransferTimeout(30000);
    QNetworkReply *reply = nam.sendCustomRequest(req, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and exec() would then
    // never return.
    if (!reply->isFinished())
        loop.exec();
    // Without an HTTP answer the attribute is an invalid QVariant, whose toInt() is 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    return {status, data};
}

std::pair<int, QByteArray> EmulatorRest::write(const QByteArray &verb, const QString &url, const QByteArray &body)
{
    // The emulator refuses a write ("call already cancelled") when a Listen
    // stream it tells about the write has just been cancelled under it (a
    // connection a test cut): a fault of the emulator, not of the client
    // under test. The same write is made again.
    for (int attempt = 1;; ++attempt) {
        auto answer = call(verb, url, body);
        // Only this one refusal is repeated, at once and up to five attempts in all; the fifth
        // answer is returned whatever it is. The writes made here replace or delete whole
        // documents, so repeating one leaves the same result.
        if (answer.first != 499 || !answer.second.contains("call already cancelled") || attempt == 5)
            return answer;
    }
}

bool EmulatorRest::putDocument(const QString &path, const RestJson &fields)
{
    const RestJson body = {{"fields", fields}};
    // No update mask is sent, so fields of an existing document that are missing from `fields` are
    // removed.
    const auto [status, data] = write("PATCH", documentsUrl() + QLatin1Char('/') + path, QByteArray::fromStdString(body.dump()));
    if (status != 200)
        qWarning("putDocument %s failed: %d %s", qPrintable(path), status, data.constData());
    return status == 200;
}

bool EmulatorRest::putDocuments(const std::vector<std::pair<QString, RestJson>> &documents)
{
    const QString root = QStringLiteral("projects/%1/databases/(default)/documents").arg(m_project);
    // 1200 documents go out as commits of 500, 500 and 200. Each commit is atomic but the series
    // is not: when the second fails, the first 500 documents stay written.
    for (size_t start = 0; start < documents.size(); start += 500) {
        RestJson writes = RestJson::array();
        for (size_t i = start; i < std::min(documents.size(), start + 500); ++i)
            writes.push_back({{"update", {{"name", (root + "/" + documents[i].first).toStdString()}, {"fields", documents[i].second}}}});
        const RestJson body = {{"writes", writes}};
        const auto [status, answer] = write("POST", QStringLiteral("http://%1/v1/%2:commit").arg(m_host, root), QByteArray::fromStdString(body.dump()));
        if (status != 200) {
            qWarning("commit failed: %d %s", status, answer.constData());
            return false;
        }
    }
    return true;
}

bool EmulatorRest::deleteDocument(const QString &path)
{
    return write("DELETE", documentsUrl() + QLatin1Char('/') + path).first == 200;
}

bool EmulatorRest::clear()
{
    // Uses the emulator's own /emulator/v1 endpoint, which the real service does not have.
    return call("DELETE", QStringLiteral("http://%1/emulator/v1/projects/%2/databases/(default)/documents").arg(m_host, m_project)).first == 200;
}

// An empty result can mean no match or a failed request; callers cannot tell the two apart.
std::vector<QString> EmulatorRest::runQueryIds(const QString &parentPath, const RestJson &structuredQuery)
{
    const RestJson body = {{"structuredQuery", structuredQuery}};
    const QString url = documentsUrl() + (parentPath.isEmpty() ? QString() : QLatin1Char('/') + parentPath) + QStringLiteral(":runQuery");
    const auto [status, data] = call("POST", url, QByteArray::fromStdString(body.dump()));
    std::vector<QString> ids;
    if (status != 200)
        return ids;
    // With exceptions off, malformed JSON gives a discarded value, which the array check then
    // turns away.
    const RestJson answer = RestJson::parse(data.toStdString(), nullptr, false);
    if (!answer.is_array())
        return ids;
    for (const auto &row : answer) {
        // A row may carry no document, as when a query matches nothing. The id is the last part of
        // the resource name: ".../documents/users/alice" gives "alice".
        if (row.contains("document"))
            ids.push_back(QString::fromStdString(row["document"]["name"].get<std::string>()).section('/', -1));
    }
    return ids;
}

QString uniqueProjectId(const char *tag)
{
    // Null when no test is running; "x" then takes the place of the test name.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QStringLiteral("%1-%2-%3").arg(QLatin1String(tag), info ? QString::fromLatin1(info->name()).toLower() : QStringLiteral("x"),
        QString::number(QCoreApplication::applicationPid()));
    // Only the test name was lowered above, so capitals in `tag` become dashes. Tag "q", test
    // "ReadsAll" and process 4242 give "q-readsall-4242".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9-]")), QStringLiteral("-"));
    // Keep the end (it holds the process id), but a project id must start
    // with a letter: the emulator answers 500 to one that starts with "-".
    name = name.right(60);
    name.remove(QRegularExpression(QStringLiteral("^[^a-z]+")));
    return name.isEmpty() ? QStringLiteral("p") : name;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0. It is called again on each round and should be cheap.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; the short sleep keeps the loop
        // from using a full core.
        QThread::msleep(2);
    }
    return true;
}

}  // namespace quorvel::test

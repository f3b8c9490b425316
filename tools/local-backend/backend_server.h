#pragma once

#include "backend_api.h"
#include "firestore_sync.h"
#include "http_connection.h"
#include "http_exchange.h"

#include <QPointer>
#include <QTcpServer>
#include <optional>

namespace quorvel::backend {

// HTTP side of the local back end: takes connections (HttpConnection bounds
// their size and time), turns requests into ApiRequest, refuses JSON nested
// deeper than the limit before anything walks it, answers with the handlers'
// ApiReply after (or, when asked, before) their Firestore writes, serves
// /media/ without authentication, and offers the test hooks under /_test/
// when started with --test-hooks.
class BackendServer : public QObject
{
    Q_OBJECT
public:
    BackendServer(BackendApi *api, FirestoreSync *firestore, bool testHooks, QObject *parent = nullptr);

    void setAnswerBeforeWrite(bool on) { m_answerBeforeWrite = on; }
    void setLimits(const HttpLimits &limits) { m_limits = limits; }
    // Starts serving the connections of a listening server.
    void bind(QTcpServer *server);

private:
    using Connection = QPointer<HttpConnection>;
    void handleRequest(HttpRequest request, Connection connection);
    // A scripted answer for one route (test hooks).
    struct Fault
    {
        qint64 id = 0;
        QString method;          // empty: any
        QString path;            // path after /api/, e.g. "orders/quick_bill/"; "*" for every path
        std::optional<int> status;  // none: the real handler answers (after the delay)
        QByteArray body;         // sent as is
        int delayMs = 0;
        bool neverAnswer = false;
        bool dieAfterCommit = false;   // the process ends once the change is stored, before any answer
        bool dropAfterCommit = false;  // the connection is closed once the change is stored, unanswered
        int times = -1;          // -1: until cleared
    };

    void serveApi(ApiRequest req, Connection socket);
    void serveMedia(const QString &name, Connection socket, bool headOnly);
    void serveTestHook(const QString &method, const QString &path, const QByteArray &body, Connection socket);
    void finish(const ApiReply &reply, Connection socket, int delayMs);
    std::optional<Fault> takeFault(const ApiRequest &req);
    void logRequest(const ApiRequest &req);

    static void writeRaw(Connection socket, int status, const QByteArray &contentType, const QByteArray &body,
                         const QList<QPair<QByteArray, QByteArray>> &headers = {});
    static void writeJson(Connection socket, int status, const Json &body);

    BackendApi *m_api;
    FirestoreSync *m_firestore;
    HttpLimits m_limits;
    bool m_testHooks;
    bool m_answerBeforeWrite = false;
    Json m_requestLog = Json::array();
    std::vector<Fault> m_faults;
    qint64 m_nextFaultId = 1;
    std::vector<Connection> m_unanswered;
    HttpBudget m_budget;
};

}  // namespace quorvel::backend

#pragma once

#include "backend_api.h"
#include "firestore_writer.h"
#include "http_exchange.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <optional>

namespace quorvel::backend {

// HTTP side of the local back end: turns requests into ApiRequest, answers
// with the handlers' ApiReply after (or, when asked, before) their Firestore
// writes, serves /media/ without authentication, and offers the test hooks
// under /_test/ when started with --test-hooks.
class BackendServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    BackendServer(BackendApi *api, FirestoreWriter *firestore, bool testHooks, QObject *parent = nullptr);

    void setAnswerBeforeWrite(bool on) { m_answerBeforeWrite = on; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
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
        int times = -1;          // -1: until cleared
    };

    void serveApi(ApiRequest req, QPointer<QTcpSocket> socket);
    void serveMedia(const QString &name, QPointer<QTcpSocket> socket, bool headOnly);
    void serveTestHook(const QString &method, const QString &path, const QByteArray &body, QPointer<QTcpSocket> socket);
    void finish(const ApiReply &reply, QPointer<QTcpSocket> socket, int delayMs);
    std::optional<Fault> takeFault(const ApiRequest &req);
    void logRequest(const ApiRequest &req);

    static void writeRaw(QPointer<QTcpSocket> socket, int status, const QByteArray &contentType, const QByteArray &body);
    static void writeJson(QPointer<QTcpSocket> socket, int status, const Json &body);

    BackendApi *m_api;
    FirestoreWriter *m_firestore;
    bool m_testHooks;
    bool m_answerBeforeWrite = false;
    Json m_requestLog = Json::array();
    std::vector<Fault> m_faults;
    qint64 m_nextFaultId = 1;
    std::vector<QPointer<QTcpSocket>> m_unanswered;
};

}  // namespace quorvel::backend

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <optional>

namespace quorvel::backend {

// Bounds a connection works within; every one is a command-line setting.
struct HttpLimits
{
    qint64 maxHeaderBytes = 16 * 1024;          // request line and headers
    qint64 maxJsonBodyBytes = 8 * 1024 * 1024;  // any body that is not multipart
    qint64 maxUploadBodyBytes = 25 * 1024 * 1024;  // multipart/form-data bodies
    int idleTimeoutMs = 30000;                  // silence while a request is awaited or half sent
    int maxRequestMs = 300000;                  // the whole of one request (head and body) to arrive; 0: no limit
    int maxConnections = 256;                   // open connections at once; more are answered 503 and closed
    qint64 maxBufferedBytes = 256 * 1024 * 1024;  // request bytes held by all connections together
};

// What all connections share: how many are open and how many request bytes
// they hold between them.
struct HttpBudget
{
    int connections = 0;
    qint64 bufferedBytes = 0;
};

// One parsed HTTP/1.1 request.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
};

// One client connection: reads requests one at a time, refuses those over
// the limits before their body is read (413/431), closes a connection that
// stays silent or sends a request too slowly (408), and answers in order
// (the next request is read only once the previous one is answered).
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(HttpRequest, QPointer<HttpConnection>)>;
    // Looks at a request's head before its body is read: a refusal (status
    // and detail text) is answered at once and the body is never held.
    struct Refusal
    {
        int status;
        QByteArray detail;
    };
    using HeadCheck = std::function<std::optional<Refusal>(const HttpRequest &head, qint64 bodyLength)>;

    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpBudget *budget, Handler handler,
                   HeadCheck headCheck = {}, QObject *parent = nullptr);
    ~HttpConnection() override;

    // Sends the answer to the request being served; then reads the next one.
    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {}, bool headOnly = false);

    // Drops the connection at once, unanswered.
    void abort() { m_socket->abort(); }

    static QByteArray reasonPhrase(int status);

private:
    void onReadyRead();
    void process();
    void fail(int status, const QByteArray &detail, qint64 discardBytes = 0);
    void armTimer();
    // Brings the shared count of buffered bytes up to date with m_buffer.
    void account();

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    HttpBudget *m_budget;
    qint64 m_counted = 0;         // this connection's share of m_budget->bufferedBytes
    Handler m_handler;
    HeadCheck m_headCheck;
    QByteArray m_buffer;
    QTimer m_idle;
    bool m_busy = false;          // a request is being answered
    bool m_closeAfter = false;    // "Connection: close" or HTTP/1.0
    bool m_headerStarted = false; // bytes of the next request have arrived
    QElapsedTimer m_headerClock;  // since the first byte of the request head
    // The head parsed, waiting for its body:
    bool m_haveHead = false;
    HttpRequest m_pending;
    qint64 m_bodyLength = 0;
    bool m_continueSent = false;
    // Bytes of a refused body still to be read and dropped before closing, so
    // that the client reads the refusal instead of a reset connection.
    qint64 m_discard = 0;
};

}  // namespace quorvel::backend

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

namespace quorvel::backend {

// Bounds a connection works within; every one is a command-line setting.
struct HttpLimits
{
    qint64 maxHeaderBytes = 16 * 1024;          // request line and headers
    qint64 maxJsonBodyBytes = 8 * 1024 * 1024;  // any body that is not multipart
    qint64 maxUploadBodyBytes = 25 * 1024 * 1024;  // multipart/form-data bodies
    int idleTimeoutMs = 30000;                  // silence while a request is awaited or half sent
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

    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, Handler handler, QObject *parent = nullptr);

    // Sends the answer to the request being served; then reads the next one.
    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {}, bool headOnly = false);

    static QByteArray reasonPhrase(int status);

private:
    void onReadyRead();
    void process();
    void fail(int status, const QByteArray &detail, qint64 discardBytes = 0);
    void armTimer();

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    Handler m_handler;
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

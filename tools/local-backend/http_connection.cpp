/*
 * Serves HTTP/1.x requests from one socket, one at a time. onReadyRead gathers bytes in m_buffer,
 * process cuts a head and then its body out of them and calls the handler, and respond writes the
 * answer and lets the next request in. m_busy marks a request whose answer is pending, and stays
 * set once the connection is to close. fail answers and closes, dropping the rest of a refused
 * body first. The idle timer limits the waits for the client, and the shared budget counts
 * connections and buffered bytes across connections.
 */
#include "http_connection.h"

#include <cstdio>

namespace quorvel::backend {

namespace {

// Accepts 1 to 16 capital letters, so get or M-SEARCH fails.
bool isToken(const QByteArray &method)
{
    if (method.isEmpty() || method.size() > 16) return false;
    for (char c : method)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

}  // namespace

QByteArray HttpConnection::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, HttpBudget *budget, Handler handler,
                               HeadCheck headCheck, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_budget(budget), m_handler(std::move(handler)),
      m_headCheck(std::move(headCheck))
{
    // The socket becomes a child and goes with this object, which deletes itself on disconnect;
    // the destructor then returns its share of the budget.
    socket->setParent(this);
    ++m_budget->connections;
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this]() {
        // Silence while waiting for (the rest of) a request: a half-sent
        // request gets 408, an idle kept-alive connection is just closed.
        if (m_discard > 0) return m_socket->disconnectFromHost();  // the refused body stopped coming
        if (m_busy) return;
        if (m_headerStarted || m_haveHead) fail(408, "Request timed out.");
        else m_socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    armTimer();
    // Bytes that came before the connect above raise no readyRead of their own, so they are read
    // here.
    if (socket->bytesAvailable() > 0) onReadyRead();
}

HttpConnection::~HttpConnection()
{
    --m_budget->connections;
    m_budget->bufferedBytes -= m_counted;
}

// Adds only the change since the last call: a buffer shrinking from 100 to 40 bytes adds -60. Call
// it after a change to m_buffer, or the shared total drifts for the other connections too.
void HttpConnection::account()
{
    m_budget->bufferedBytes += m_buffer.size() - m_counted;
    m_counted = m_buffer.size();
}

void HttpConnection::armTimer()
{
    if (m_busy || m_limits.idleTimeoutMs <= 0) {
        m_idle.stop();
        return;
    }
    qint64 wait = m_limits.idleTimeoutMs;
    // The whole head must arrive within the time-out, however it trickles in;
    // and the whole request within its own limit, however its body trickles.
    if (m_headerStarted && !m_haveHead) wait = std::max<qint64>(1, m_limits.idleTimeoutMs - m_headerClock.elapsed());
    // With an idle limit of 15 s and a request limit of 60 s, a body still coming after 50 s gets
    // 10 s more. The lower bound of 1 makes an overrun fire almost at once instead of passing a
    // negative interval.
    if (m_haveHead && m_limits.maxRequestMs > 0)
        wait = std::max<qint64>(1, std::min<qint64>(wait, m_limits.maxRequestMs - m_headerClock.elapsed()));
    m_idle.start(int(wait));
}

void HttpConnection::onReadyRead()
{
    if (m_discard > 0) {
        // Counts down by what arrives and throws it away; each arrival restarts the timer, so
        // silence ends the draining.
        m_discard -= m_socket->readAll().size();
        if (m_discard <= 0) m_socket->disconnectFromHost();  // sends what is still queued first
        else m_idle.start(m_limits.idleTimeoutMs > 0 ? m_limits.idleTimeoutMs : 30000);
        return;
    }
    if (m_closeAfter && !m_busy && m_buffer.isEmpty() && !m_haveHead) {
        m_socket->readAll();
        return;
    }
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty()) return;
    // The clock starts with a request's first byte and is not restarted when the head is complete,
    // so maxRequestMs covers head and body.
    if (!m_headerStarted && !m_haveHead && m_buffer.isEmpty()) {
        m_headerStarted = true;
        m_headerClock.start();
    }
    if (m_budget->bufferedBytes + data.size() > m_limits.maxBufferedBytes) {
        // All connections together hold as much as the server takes.
        std::printf("⚠️ Refusing a request: %lld bytes of requests held already\n", qint64(m_budget->bufferedBytes));
        // The rest of the body is read and dropped, so that the client reads the answer.
        return fail(503, "Server busy, try again.", m_haveHead ? m_bodyLength - data.size() : 0);
    }
    m_buffer += data;
    account();
    if (!m_busy) process();
    else if (m_buffer.size() > m_limits.maxHeaderBytes + m_limits.maxUploadBodyBytes) m_socket->abort();  // a flood behind a pending answer
}

// m_busy must be set before respond, which drops an answer when no request is pending; m_discard
// too, since respond disconnects at once when it is 0.
void HttpConnection::fail(int status, const QByteArray &detail, qint64 discardBytes)
{
    m_busy = true;  // nothing more is served on this connection
    m_closeAfter = true;
    m_idle.stop();
    // With a refused body of 1000 bytes and 300 already buffered, 700 are still to be dropped.
    m_discard = std::max<qint64>(0, discardBytes - m_buffer.size());
    m_buffer.clear();
    account();
    m_headerStarted = m_haveHead = false;
    respond(status, "application/json; charset=utf-8", "{\"detail\": \"" + detail + "\"}");
    if (m_discard > 0) m_idle.start(m_limits.idleTimeoutMs > 0 ? m_limits.idleTimeoutMs : 30000);  // bounds the draining
}

// Runs until a request is incomplete or waits for its answer. m_haveHead tells which half it is
// in, so a later call goes on with the body without parsing the head again.
void HttpConnection::process()
{
    while (!m_busy) {
        if (!m_haveHead) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > m_limits.maxHeaderBytes) return fail(431, "Request header too large.");
                if (m_buffer.isEmpty()) m_headerStarted = false;
                armTimer();
                return;
            }
            if (end > m_limits.maxHeaderBytes) return fail(431, "Request header too large.");
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            // From here m_buffer starts with the body, which fail relies on when it works out how
            // much to drop.
            m_buffer.remove(0, end + 4);
            account();
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/'))
                return fail(400, "Malformed request line.");
            const QByteArray version = requestLine[2];
            if (version != "HTTP/1.1" && version != "HTTP/1.0") return fail(505, "Unsupported HTTP version.");
            HttpRequest req;
            req.method = requestLine[0];
            req.target = requestLine[1];
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                if (line.isEmpty()) continue;
                const int colon = line.indexOf(':');
                if (colon <= 0) return fail(400, "Malformed header.");
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            const QByteArray connection = req.header("Connection").toLower();
            // HTTP/1.1 keeps the connection unless told close; HTTP/1.0 closes it unless told
            // keep-alive.
            m_closeAfter = connection.contains("close") || (version == "HTTP/1.0" && !connection.contains("keep-alive"));
            if (!req.header("Transfer-Encoding").isEmpty()) return fail(411, "Send the body with a Content-Length.");
            int lengthHeaders = 0;
            for (const auto &h : req.headers)
                if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) ++lengthHeaders;
            // Two lengths may be read differently by a proxy and by us: refused.
            if (lengthHeaders > 1) return fail(400, "Send one Content-Length.");
            const QByteArray lengthText = req.header("Content-Length");
            bool ok = true;
            const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
            if (!ok || length < 0) return fail(400, "Invalid Content-Length.");
            const bool multipart = req.header("Content-Type").trimmed().toLower().startsWith("multipart/form-data");
            const qint64 limit = multipart ? m_limits.maxUploadBodyBytes : m_limits.maxJsonBodyBytes;
            if (length > limit)
                return fail(413, "Request body too large (limit " + QByteArray::number(limit) + " bytes).", length);
            // Asked before the body is awaited and before 100 Continue goes out, so a client that
            // waits for it need not send a refused body.
            if (m_headCheck) {
                if (const std::optional<Refusal> refusal = m_headCheck(req, length))
                    return fail(refusal->status, refusal->detail, length);
            }
            m_pending = std::move(req);
            m_bodyLength = length;
            m_haveHead = true;
            m_continueSent = false;
        }
        if (m_buffer.size() < m_bodyLength) {
            if (!m_continueSent && m_pending.header("Expect").toLower() == "100-continue") {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_continueSent = true;
            }
            armTimer();  // the body may take its time, as long as it keeps coming
            return;
        }
        m_pending.body = m_buffer.left(m_bodyLength);
        m_buffer.remove(0, m_bodyLength);
        account();
        m_haveHead = false;
        // Bytes left over belong to the next request, whose time starts now.
        m_headerStarted = !m_buffer.isEmpty();
        if (m_headerStarted) m_headerClock.start();
        m_busy = true;
        m_idle.stop();
        // If the handler answers at once, respond clears m_busy and the loop takes the next
        // request; otherwise the loop ends and respond resumes it later. The QPointer turns null
        // if the connection is gone by then.
        m_handler(std::move(m_pending), QPointer<HttpConnection>(this));
        m_pending = HttpRequest();
    }
}

void HttpConnection::respond(int status, const QByteArray &contentType, const QByteArray &body,
                             const QList<QPair<QByteArray, QByteArray>> &extraHeaders, bool headOnly)
{
    // Drops a second answer to the same request, and one that comes after the client has left.
    if (!m_busy || m_socket->state() != QAbstractSocket::ConnectedState) return;
    m_busy = false;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    for (const auto &h : extraHeaders) head += h.first + ": " + h.second + "\r\n";
    // With headOnly this still gives the body's size, though no body follows.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (m_closeAfter) head += "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head);
    if (!headOnly) m_socket->write(body);
    if (m_closeAfter) {
        m_busy = true;  // nothing more is served on this connection
        // With a refused body still coming the connection stays open; onReadyRead or the timer
        // closes it.
        if (m_discard <= 0) m_socket->disconnectFromHost();
        return;
    }
    // A direct call could nest, as respond may itself run inside process.
    if (!m_buffer.isEmpty()) {
        // A pipelined request waits in the buffer: serve it on the next turn.
        QTimer::singleShot(0, this, [this]() {
            if (!m_busy) process();
        });
    }
    armTimer();
}

}  // namespace quorvel::backend

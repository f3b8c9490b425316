/*
 * Routes parsed HTTP requests to media files, test hooks or the API and sends back what they
 * produce. bind() wraps each accepted socket in an HttpConnection, which calls handleRequest();
 * API calls become an ApiRequest and go on to serveApi(), where a scripted fault may replace the
 * handler or act on its result. finish() then ties the answer to the Firestore flush. Connections
 * are held as QPointer, so an answer that comes after its connection was deleted is dropped. The
 * request log and the fault list are shared state: serveTestHook() edits them and later API
 * requests use them.
 */
#include "backend_server.h"

#include "json_limits.h"
#include "multipart_parser.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace quorvel::backend {

namespace {

// Form decoding of one query component: "+" is a space, then %XX.
QString decodeQueryPart(QByteArray part)
{
    // The order matters: "a%2Bb+c" must give "a+b c". Decoding %XX first would turn the escaped
    // plus into a space as well.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QByteArray mediaType(const QString &name)
{
    // suffix() takes what follows the last dot, so "menu.old.PNG" is looked up as "png". A name
    // with no known ending falls through to the generic binary type.
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
    if (ext == QLatin1String("png")) return "image/png";
    if (ext == QLatin1String("gif")) return "image/gif";
    if (ext == QLatin1String("webp")) return "image/webp";
    if (ext == QLatin1String("bmp")) return "image/bmp";
    if (ext == QLatin1String("tif")) return "image/tiff";
    if (ext == QLatin1String("svg")) return "image/svg+xml";
    if (ext == QLatin1String("pdf")) return "application/pdf";
    return "application/octet-stream";
}

}  // namespace

// Both pointers are kept as given and not deleted here, so the API and the Firestore sync must
// outlive the server and its pending answers.
BackendServer::BackendServer(BackendApi *api, FirestoreSync *firestore, bool testHooks, QObject *parent)
    : QObject(parent), m_api(api), m_firestore(firestore), m_testHooks(testHooks)
{
}

void BackendServer::bind(QTcpServer *server)
{
    // A body larger than this is only read once its token is known.
    constexpr qint64 kReadUnsignedUpTo = 64 * 1024;
    // Runs on the request head alone, before a large body is taken in. A body of exactly 65536
    // bytes still passes unchecked; at 65537 the token is looked at. Returning nullopt lets the
    // request go on, and serveApi() still hands it to the API in the usual way.
    auto headCheck = [this](const HttpRequest &head, qint64 bodyLength) -> std::optional<HttpConnection::Refusal> {
        if (bodyLength <= kReadUnsignedUpTo) return std::nullopt;
        static const QRegularExpression apiPath(QStringLiteral("^/[^/]+/api/(.*)$"));
        // The path is decoded the same way as in handleRequest(). If the two differed, an escaped
        // path could be judged here as one route and served there as another.
        const QRegularExpressionMatch m = apiPath.match(QUrl::fromEncoded(head.target).path(QUrl::FullyDecoded));
        if (!m.hasMatch() || m.captured(1).startsWith(QLatin1String("organizations/"))) return std::nullopt;  // sign-in routes
        ApiRequest req;
        req.headers = head.headers;
        if (m_api->isSignedIn(req)) return std::nullopt;
        // Picks only the wording of the 401. After trimming, "Token abc" leads to "Invalid
        // token.", while a missing header, "Bearer abc" or a bare "Token " counts as no
        // credentials.
        const bool noToken = !head.header("Authorization").trimmed().startsWith("Token ");
        return HttpConnection::Refusal{401, noToken ? QByteArray("Authentication credentials were not provided.")
                                                    : QByteArray("Invalid token.")};
    };
    connect(server, &QTcpServer::newConnection, this, [this, server, headCheck]() {
        // One signal may stand for several waiting sockets, so the queue is emptied until
        // nextPendingConnection() returns null.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            if (m_budget.connections >= m_limits.maxConnections) {
                // Too many at once: told, and closed before anything is read.
                socket->setParent(this);
                const QByteArray body = "{\"detail\": \"Too many connections, retry.\"}";
                socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                              "Content-Length: " + QByteArray::number(body.size())
                              + "\r\nConnection: close\r\nRetry-After: 1\r\n\r\n" + body);
                // Connected before disconnectFromHost(), which may emit disconnected at once when
                // nothing is left to send. With data pending, the socket first writes it out and
                // then closes, so the client gets the 503.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                socket->disconnectFromHost();
                continue;
            }
            // Every connection is given the same m_budget, the one whose count is compared with
            // maxConnections above. It is a member because it has to live as long as the
            // connections that point to it.
            new HttpConnection(socket, m_limits, &m_budget, [this](HttpRequest request, Connection connection) {
                handleRequest(std::move(request), connection);
            }, headCheck, this);
        }
    });
}

// Last step of nearly all answers. The check matters because delayed answers and Firestore
// callbacks can run after the client has gone and the connection object was deleted.
void BackendServer::writeRaw(Connection socket, int status, const QByteArray &contentType, const QByteArray &body,
                             const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (socket) socket->respond(status, contentType, body, headers);
}

void BackendServer::writeJson(Connection socket, int status, const Json &body)
{
    writeRaw(socket, status, "application/json; charset=utf-8", QByteArray::fromStdString(body.dump()));
}

// Tries the fixed prefixes before the "<slug>/api/" pattern, so "media" and "_test" cannot serve
// as slugs. Both prefixes are seven characters long, hence mid(7) in each branch.
void BackendServer::handleRequest(HttpRequest request, Connection sock)
{
    const QUrl url = QUrl::fromEncoded(request.target);
    const QString path = url.path(QUrl::FullyDecoded);
    const QString method = QString::fromLatin1(request.method);

    if (path.startsWith(QLatin1String("/media/"))) {
        if (method != QLatin1String("GET") && method != QLatin1String("HEAD")) {
            writeJson(sock, 405, Json{{"detail", "Method not allowed."}});
            return;
        }
        serveMedia(path.mid(7), sock, method == QLatin1String("HEAD"));
        return;
    }
    if (path.startsWith(QLatin1String("/_test/"))) {
        // Without test hooks these paths answer the same 404 as an unknown one.
        if (!m_testHooks) {
            writeJson(sock, 404, Json{{"detail", "Not found."}});
            return;
        }
        serveTestHook(method, path.mid(7), request.body, sock);
        return;
    }

    // "/demo/api/orders/quick_bill/" gives the slug "demo" and the path "orders/quick_bill/". The
    // captured path has no leading slash, and fault paths are compared with it in that form.
    static const QRegularExpression apiPath(QStringLiteral("^/([^/]+)/api/(.*)$"));
    const QRegularExpressionMatch m = apiPath.match(path);
    if (!m.hasMatch()) {
        writeJson(sock, 404, Json{{"detail", "Not found."}});
        return;
    }

    ApiRequest req;
    req.method = method;
    req.slug = m.captured(1);
    req.path = m.captured(2);
    // Split while still encoded, so that an escaped "&" or "=" inside a value does not cut it.
    // "a=1&&b&c=x=y" gives (a, "1"), (b, ""), (c, "x=y"); repeated keys are all kept, in order.
    const QByteArray rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    if (!rawQuery.isEmpty()) {
        for (const QByteArray &pair : rawQuery.split('&')) {
            if (pair.isEmpty()) continue;
            const int eq = pair.indexOf('=');
            req.query.append({decodeQueryPart(eq < 0 ? pair : pair.left(eq)),
                              eq < 0 ? QString() : decodeQueryPart(pair.mid(eq + 1))});
        }
    }
    req.headers = request.headers;
    req.body = std::move(request.body);
    const QByteArray contentType = req.header("Content-Type");
    // Lower case is used for this comparison only. The parser gets the header as sent, because a
    // multipart boundary is case-sensitive.
    if (contentType.toLower().startsWith("multipart/form-data")) {
        if (auto parts = MultipartParser::parse(contentType, req.body))
            req.parts = std::move(*parts);
        else
            req.jsonInvalid = true;
    } else if (!req.body.trimmed().isEmpty()) {
        // The depth is checked on the raw text first: nothing below (parser,
        // copies, comparisons, the request log) ever walks a deeper value.
        if (jsonDepth(req.body) > m_api->limits().maxJsonDepth) {
            req.jsonTooDeep = true;
        } else {
            // With exceptions turned off, bad text yields a discarded value instead of a throw. It
            // is replaced by null plus a flag, so the log and the handlers get an ordinary JSON
            // value.
            req.json = Json::parse(req.body.toStdString(), nullptr, false);
            if (req.json.is_discarded()) {
                req.json = nullptr;
                req.jsonInvalid = true;
            }
        }
    }
    serveApi(std::move(req), sock);
}

// Keeps what a test needs to check a request, for GET /_test/requests. Header names are lowered,
// so of two headers that differ only in case the later value remains.
void BackendServer::logRequest(const ApiRequest &req)
{
    if (!m_testHooks) return;
    Json entry = Json::object();
    entry["method"] = str(req.method);
    entry["slug"] = str(req.slug);
    entry["path"] = str(req.path);
    Json query = Json::array();
    for (const auto &kv : req.query) query.push_back(Json::array({str(kv.first), str(kv.second)}));
    entry["query"] = query;
    Json headers = Json::object();
    for (const auto &h : req.headers) headers[h.first.toLower().toStdString()] = h.second.toStdString();
    entry["headers"] = headers;
    // A multipart body is logged through its parts, where files show a size but no content. Going
    // through QString replaces bytes that are not UTF-8, which dump() would otherwise throw on
    // when the log is read.
    entry["body"] = req.parts.empty() ? QString::fromUtf8(req.body).toStdString() : std::string();
    entry["json"] = req.json;
    Json parts = Json::array();
    for (const auto &p : req.parts) {
        Json part = {{"name", str(p.name)}, {"filename", str(p.fileName)}, {"size", p.data.size()}};
        part["value"] = p.isFile() ? Json(nullptr) : Json(QString::fromUtf8(p.data).toStdString());
        parts.push_back(part);
    }
    entry["parts"] = parts;
    m_requestLog.push_back(entry);
}

// The first fault that matches wins, in the order they were added, and the match uses up one of
// its turns. With times = 2 the count goes to 1, then to 0 and the fault is erased, so the third
// request passes. A count of -1 is never lowered.
std::optional<BackendServer::Fault> BackendServer::takeFault(const ApiRequest &req)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->method.isEmpty() && it->method.compare(req.method, Qt::CaseInsensitive) != 0) continue;
        if (it->path != QLatin1String("*") && it->path != req.path) continue;
        // Copied before the erase below, which would leave the iterator invalid.
        Fault f = *it;
        if (it->times > 0 && --it->times == 0) m_faults.erase(it);
        return f;
    }
    return std::nullopt;
}

void BackendServer::serveApi(ApiRequest req, Connection socket)
{
    // Logged before the fault is taken, so requests that are dropped or left unanswered show up in
    // the log too.
    logRequest(req);
    const std::optional<Fault> fault = takeFault(req);
    // This fault and the status fault below return before m_api->handle(), so nothing is stored
    // for the request. The two "after commit" faults come after the call, when the change has been
    // made.
    if (fault && fault->neverAnswer) {
        std::printf("🔍 Debug: leaving %s %s unanswered (test fault)\n", qPrintable(req.method), qPrintable(req.path));
        m_unanswered.push_back(socket);
        return;
    }
    if (fault && fault->status) {
        const int status = *fault->status;
        const QByteArray body = fault->body;
        // Captures copies, since the local fault is gone by the time a delayed answer runs.
        auto answer = [socket, status, body]() {
            writeRaw(socket, status, body.isEmpty() ? QByteArray() : QByteArray("application/json; charset=utf-8"), body);
        };
        if (fault->delayMs > 0)
            QTimer::singleShot(fault->delayMs, this, answer);
        else
            answer();
        return;
    }
    ApiReply reply = m_api->handle(req);
    std::printf("%s /%s/api/%s -> %d\n", qPrintable(req.method), qPrintable(req.slug), qPrintable(req.path), reply.status);
    if (fault && fault->dieAfterCommit) {
        std::printf("🔍 Debug: ending the process before answering (test fault)\n");
        // _Exit() runs no destructors and flushes no streams, so the line above would be lost
        // without this. finish() is not reached either: the flush for this change has not been
        // started when the process ends.
        std::fflush(stdout);
        std::_Exit(9);
    }
    if (fault && fault->dropAfterCommit) {
        std::printf("🔍 Debug: closing the connection before answering (test fault)\n");
        if (socket) socket->abort();
        return;
    }
    finish(reply, socket, fault ? fault->delayMs : 0);
}

// Sends the reply at once when it has no Firestore writes. Otherwise the answer goes out before
// the flush or from its callback, and delayMs counts from that moment.
void BackendServer::finish(const ApiReply &reply, Connection socket, int delayMs)
{
    const int status = reply.status;
    const QByteArray body = reply.noBody ? QByteArray() : QByteArray::fromStdString(reply.body.dump());
    const QByteArray type = reply.noBody ? QByteArray() : QByteArray("application/json; charset=utf-8");
    const auto headers = reply.headers;
    auto answer = [this, socket, status, body, type, headers, delayMs]() {
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, [socket, status, body, type, headers]() { writeRaw(socket, status, type, body, headers); });
        else
            writeRaw(socket, status, type, body, headers);
    };
    if (reply.writes.empty()) {
        answer();
        return;
    }
    // The writes are already owed durably (kept with the change itself);
    // the answer waits for the attempt to write them, not for its success.
    const bool answerFirst = m_answerBeforeWrite;
    // The flag is copied so that both checks see the same value. Were m_answerBeforeWrite read
    // again in the callback, a change through /_test/options during the flush could lead to two
    // answers or none.
    if (answerFirst) answer();
    m_firestore->flush([answer, answerFirst](const QString &) {
        if (!answerFirst) answer();
    });
}

void BackendServer::serveMedia(const QString &name, Connection socket, bool headOnly)
{
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // The name is already decoded, so "..%2Fx" arrives as "../x" and fails on the slash. The
    // leading-dot test refuses ".." and hidden files, which the pattern alone would let through.
    if (!safeName.match(name).hasMatch() || name.startsWith(QLatin1Char('.'))) {
        writeJson(socket, 404, Json{{"detail", "Not found."}});
        return;
    }
    QFile file(m_api->mediaDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        writeJson(socket, 404, Json{{"detail", "Not found."}});
        return;
    }
    if (headOnly) {
        // The length of the file, without its bytes.
        if (socket) socket->respond(200, mediaType(name), QByteArray(file.size(), '\0'), {}, true);
        return;
    }
    writeRaw(socket, 200, mediaType(name), file.readAll());
}

void BackendServer::serveTestHook(const QString &method, const QString &path, const QByteArray &body, Connection socket)
{
    // An empty body counts as {}, so GET and DELETE need none. Text nested too deeply is marked as
    // discarded without being parsed and ends in the same 400 as malformed JSON.
    const Json json = body.trimmed().isEmpty()                        ? Json::object()
                      : jsonDepth(body) > m_api->limits().maxJsonDepth ? Json(Json::value_t::discarded)
                                                                        : Json::parse(body.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        writeJson(socket, 400, Json{{"detail", "Body must be a JSON object."}});
        return;
    }
    if (path == QLatin1String("requests") && method == QLatin1String("GET")) {
        writeJson(socket, 200, Json{{"requests", m_requestLog}});
    } else if (path == QLatin1String("requests") && method == QLatin1String("DELETE")) {
        m_requestLog = Json::array();
        writeJson(socket, 200, Json::object());
    } else if (path == QLatin1String("faults") && method == QLatin1String("POST")) {
        Fault f;
        f.id = m_nextFaultId++;
        f.method = textOf(json, "method");
        f.path = textOf(json, "path", QStringLiteral("*"));
        // contains() comes first here and below because json is const: operator[] on a const
        // object must not be given a key that is absent.
        if (json.contains("status") && json["status"].is_number_integer()) f.status = json["status"].get<int>();
        if (json.contains("body")) {
            const Json &b = json["body"];
            f.body = b.is_string() ? QByteArray::fromStdString(b.get<std::string>()) : QByteArray::fromStdString(b.dump());
        }
        // Comes after "body" and so replaces it when both are given.
        if (json.contains("body_base64") && json["body_base64"].is_string())  // bytes that are not UTF-8
            f.body = QByteArray::fromBase64(QByteArray::fromStdString(json["body_base64"].get<std::string>()));
        f.delayMs = json.value("delay_ms", 0);
        f.neverAnswer = json.value("never_answer", false);
        f.dieAfterCommit = json.value("die_after_commit", false);
        f.dropAfterCommit = json.value("drop_after_commit", false);
        f.times = json.value("times", -1);
        m_faults.push_back(f);
        writeJson(socket, 201, Json{{"id", f.id}});
    } else if (path == QLatin1String("faults") && method == QLatin1String("DELETE")) {
        m_faults.clear();
        writeJson(socket, 200, Json::object());
    } else if (path == QLatin1String("clock") && method == QLatin1String("POST")) {
        // A missing or null "now" returns to real time. A value that is not a string reads as
        // empty text, fails the date check and gives 400 with the clock unchanged.
        if (!json.contains("now") || json["now"].is_null()) {
            m_api->clock().reset();
        } else {
            const QDateTime t = QDateTime::fromString(textOf(json, "now"), Qt::ISODateWithMs);
            if (!t.isValid()) {
                writeJson(socket, 400, Json{{"now", Json::array({"Enter a valid ISO-8601 date-time."})}});
                return;
            }
            m_api->clock().setNow(t);
        }
        writeJson(socket, 200, Json{{"now", str(BackendClock::iso(m_api->clock().now()))}});
    } else if (path == QLatin1String("options") && method == QLatin1String("POST")) {
        // Only the options present in the body change; the others keep their values.
        if (json.contains("answer_before_write")) m_answerBeforeWrite = json.value("answer_before_write", false);
        if (json.contains("report_page_size")) m_api->setReportPageSize(json.value("report_page_size", 20));
        writeJson(socket, 200, Json{{"answer_before_write", m_answerBeforeWrite}});
    } else {
        writeJson(socket, 404, Json{{"detail", "Not found."}});
    }
}

}  // namespace quorvel::backend

/*
 * Talks to a CUPS print server without blocking the caller: each query or job runs as a task on a
 * small private pool and answers through a QFuture. A task copies the server name, time limit and
 * arguments it needs, so it reads no member of the plug-in while it runs. It opens its own
 * BoundedConnection, sends its requests over that, and relies on check() to turn a passed limit
 * into a PrinterError, which reaches the caller through the future.
 */
#include "host/plugins/cups/cups_printers_plugin.h"

#include "engine/printer_error.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cups/cups.h>

#include <memory>

namespace quorvel::host {

namespace {

// Never prompt for a password on a terminal: a job that needs one fails.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    // A null answer tells libcups there is no password to try, so it gives up authenticating.
    return nullptr;
}

// libcups keeps its server and callbacks per thread: set them on each call.
void prepareThread(const QString &server)
{
    cupsSetPasswordCB2(noPassword, nullptr);
    // With no server given, libcups falls back to its own configured default.
    if (!server.isEmpty())
        cupsSetServer(server.toUtf8().constData());
}

// libcups keeps the last error per thread, so this must run on the thread whose call failed,
// before another CUPS call replaces the text.
QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// One call's connection to the print server, with a time limit for the whole
// call: libcups asks stillWaiting() after each half second of silence, and it
// gives up once the limit has passed.
class BoundedConnection {
public:
    BoundedConnection(const QString &server, std::chrono::milliseconds limit) : m_limitMs(limit.count())
    {
        // Must come before the connect below, whose cupsServer() and cupsEncryption() arguments
        // read this thread's settings.
        prepareThread(server);
        // Started before connecting, so the time spent on the connection counts against the limit
        // for the whole call.
        m_clock.start();
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, int(m_limitMs), nullptr);
        if (m_http)
            httpSetTimeout(m_http, 0.5, &BoundedConnection::stillWaiting, this);
    }
    ~BoundedConnection()
    {
        if (m_http)
            httpClose(m_http);
    }
    // libcups holds this object's address as the argument of stillWaiting(); a copy would also
    // close the same connection twice.
    BoundedConnection(const BoundedConnection &) = delete;
    BoundedConnection &operator=(const BoundedConnection &) = delete;

    http_t *http() const { return m_http; }
    // A failed connect never reaches stillWaiting(), so the clock decides there: with a limit of
    // 3000 ms, a refusal after 20 ms is not a timeout, but a failure after 3000 ms is. A
    // connection that did open counts as timed out only once the callback has said so.
    bool timedOut() const { return m_timedOut || (!m_http && m_clock.elapsed() >= m_limitMs); }

    // Throws when the connection failed or the limit passed; `what` says
    // what was being done.
    void check(const QString &what) const
    {
        // Tested before the missing connection, so a connect that used up its time is reported as
        // a timeout rather than as an unreachable server.
        if (timedOut())
            throw PrinterError(QStringLiteral("%1: the print server did not answer within %2 s")
                                   .arg(what)
                                   .arg(double(m_limitMs) / 1000.0));
        if (!m_http)
            throw PrinterError(QStringLiteral("%1: cannot reach the print server: %2").arg(what, lastError()));
    }

private:
    static int stillWaiting(http_t *, void *self)
    {
        auto *c = static_cast<BoundedConnection *>(self);
        // Returning 1 makes libcups wait on, 0 makes it give up. As it asks only after half a
        // second of silence, a call can run past the limit by about that much.
        if (c->m_clock.elapsed() < c->m_limitMs)
            return 1;
        // Remembered because the libcups call that gave up returns only an ordinary failure;
        // timedOut() and check() read this flag to tell the two apart.
        c->m_timedOut = true;
        return 0;
    }

    qint64 m_limitMs;
    QElapsedTimer m_clock;
    http_t *m_http = nullptr;
    bool m_timedOut = false;
};

// Owns responses only. Requests stay raw pointers because cupsDoRequest() frees the request it is
// given.
struct IppDeleter {
    void operator()(ipp_t *p) const { ippDelete(p); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

QString printerUri(const QString &name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.toUtf8().constData());
    return QString::fromUtf8(uri);
}

}  // namespace

CupsPrintersPlugin::CupsPrintersPlugin(QString server, std::chrono::milliseconds timeLimit)
    : m_server(std::move(server)), m_timeLimit(timeLimit)
{
    // At most two calls run at once and a third waits its turn. Its time limit starts when its
    // task does, not while it is queued.
    m_pool.setMaxThreadCount(2);
    m_pool.setObjectName(QStringLiteral("cups-printers"));
}

// Waits for queued tasks as well as running ones, so the wait can span several time limits when
// calls have piled up.
CupsPrintersPlugin::~CupsPrintersPlugin()
{
    // Bounded: every call gives up within the time limit.
    m_pool.waitForDone();
}

QString CupsPrintersPlugin::withoutCredentials(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isValid() || url.userInfo().isEmpty()) {
        // Not a URL Qt reads, or nothing to hide; still drop anything that
        // looks like "user:password@" after the scheme.
        const qsizetype scheme = uri.indexOf(QStringLiteral("://"));
        const qsizetype at = uri.indexOf(u'@', scheme < 0 ? 0 : scheme + 3);
        const qsizetype slash = uri.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
        if (scheme >= 0 && at > scheme && (slash < 0 || at < slash))
            return uri.left(scheme + 3) + uri.mid(at + 1);
        return uri;
    }
    QUrl clean = url;
    clean.setUserInfo(QString());
    return clean.toString();
}

QFuture<QStringList> CupsPrintersPlugin::getAvailablePrinters()
{
    return QtConcurrent::run(&m_pool, [server = m_server, limit = m_timeLimit]() -> QStringList {
        const BoundedConnection connection(server, limit);
        connection.check(QStringLiteral("Cannot list printers"));
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(connection.http(), &dests);
        // Zero can mean no printers or a failed call, so the timeout and then the last error are
        // examined before an empty list is believed.
        if (count == 0 && connection.timedOut()) {
            // Freed first, because check() throws here and would skip any later clean-up.
            cupsFreeDests(count, dests);
            connection.check(QStringLiteral("Cannot list printers"));
        }
        // Status codes up to IPP_STATUS_OK_CONFLICTING count as success. "Not found" is how a
        // server without printers answers, so it gives an empty list instead of an error.
        if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            const QString why = lastError();
            cupsFreeDests(count, dests);
            throw PrinterError(why);
        }
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // An entry with an instance is a saved set of options for a queue, not another
            // printer, so only the plain entries are listed.
            if (!dests[i].instance)
                names.append(QString::fromUtf8(dests[i].name));
        }
        cupsFreeDests(count, dests);
        return names;
    });
}

QFuture<QVariantMap> CupsPrintersPlugin::getPrinterProperties(const QString &printerName)
{
    return QtConcurrent::run(&m_pool, [server = m_server, limit = m_timeLimit, printerName]() -> QVariantMap {
        const QString what = QStringLiteral("Cannot read printer \"%1\"").arg(printerName);
        const BoundedConnection connection(server, limit);
        connection.check(what);
        static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                             "printer-is-accepting-jobs", "queued-job-count", "device-uri"};
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printerName).toUtf8().constData());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
        IppPtr response(cupsDoRequest(connection.http(), request, "/"));
        // Comes before the response is examined, so a timeout is reported as such and not as
        // whatever error libcups left behind.
        connection.check(what);
        if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
            throw PrinterError(QStringLiteral("%1: %2").arg(what, lastError()));

        QVariantMap props;
        ipp_t *r = response.get();
        auto find = [&](const char *name, ipp_tag_t tag) { return ippFindAttribute(r, name, tag); };

        ipp_attribute_t *state = find("printer-state", IPP_TAG_ENUM);
        // Zero matches none of the states below, so a missing attribute leaves the status
        // "unknown".
        const int stateValue = state ? ippGetInteger(state, 0) : 0;
        QString status = QStringLiteral("unknown");
        if (stateValue == IPP_PSTATE_IDLE)
            status = QStringLiteral("idle");
        else if (stateValue == IPP_PSTATE_PROCESSING)
            status = QStringLiteral("processing");
        else if (stateValue == IPP_PSTATE_STOPPED)
            status = QStringLiteral("stopped");

        QStringList messages;
        bool reasonOffline = false;
        if (ipp_attribute_t *reasons = find("printer-state-reasons", IPP_TAG_KEYWORD)) {
            for (int i = 0; i < ippGetCount(reasons); ++i) {
                const QString reason = QString::fromUtf8(ippGetString(reasons, i, nullptr));
                if (reason.isEmpty() || reason == QLatin1String("none"))
                    continue;
                // Compared by prefix because a reason may carry a suffix: "offline-report" marks
                // the printer offline just as "offline" does, and is still added to the messages.
                if (reason.startsWith(QLatin1String("offline")) || reason.startsWith(QLatin1String("paused")))
                    reasonOffline = true;
                messages.append(reason);
            }
        }
        if (ipp_attribute_t *message = find("printer-state-message", IPP_TAG_TEXT)) {
            const QString text = QString::fromUtf8(ippGetString(message, 0, nullptr));
            if (!text.isEmpty())
                messages.append(text);
        }
        ipp_attribute_t *accepting = find("printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // A missing attribute counts as not accepting, which makes both isReady and isOnline
        // false.
        const bool isAccepting = accepting && ippGetBoolean(accepting, 0);
        ipp_attribute_t *jobs = find("queued-job-count", IPP_TAG_INTEGER);

        // Stricter than isReady: an idle printer that accepts jobs but reports "paused" is ready
        // yet not online.
        props.insert(QStringLiteral("isOnline"), stateValue != IPP_PSTATE_STOPPED && isAccepting && !reasonOffline);
        props.insert(QStringLiteral("status"), status);
        props.insert(QStringLiteral("statusMessages"), messages);
        props.insert(QStringLiteral("isReady"), isAccepting);
        props.insert(QStringLiteral("jobs"), jobs ? ippGetInteger(jobs, 0) : 0);
        // "port" is left out of the map when the server sends no device URI, so callers must allow
        // for its absence.
        if (ipp_attribute_t *device = find("device-uri", IPP_TAG_URI))
            props.insert(QStringLiteral("port"), withoutCredentials(QString::fromUtf8(ippGetString(device, 0, nullptr))));
        return props;
    });
}

QFuture<bool> CupsPrintersPlugin::printRawData(const QString &printerName, const QByteArray &data, bool useRawDatatype)
{
    // Only a job number above zero counts as success. If submitRawJob() throws, the continuation
    // is skipped and the exception passes on to this future.
    return submitRawJob(printerName, data, useRawDatatype).then([](int job) { return job > 0; });
}

// Sends the data as one document in three steps: create the job, write the bytes, finish the
// document. The future gives the job number, or 0 when the server is unreachable or refuses a
// step; a passed time limit throws instead.
QFuture<int> CupsPrintersPlugin::submitRawJob(const QString &printerName, const QByteArray &data, bool useRawDatatype)
{
    return QtConcurrent::run(&m_pool, [server = m_server, limit = m_timeLimit, printerName, data, useRawDatatype]() -> int {
        const QString what = QStringLiteral("Cannot print on \"%1\"").arg(printerName);
        const BoundedConnection connection(server, limit);
        // check() would also throw for a server that cannot be reached, so it is called only for a
        // timeout here.
        if (connection.timedOut())
            connection.check(what);
        if (!connection.http())
            return 0;  // the server is not there: a plain failure, as a refused job
        http_t *http = connection.http();
        const QByteArray name = printerName.toUtf8();
        // Create-Job made here: cupsCreateJob() looks the queue up on its
        // own default connection, which has no time limit.
        ipp_t *create = ippNewRequest(IPP_OP_CREATE_JOB);
        const QByteArray uri = printerUri(printerName).toUtf8();
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Quorvel receipt");
        const QByteArray resource = "/printers/" + name;
        const IppPtr created(cupsDoRequest(http, create, resource.constData()));
        connection.check(what);
        ipp_attribute_t *jobId = created ? ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
        // Stays 0 unless there is a response, its status is a success and it carries a job number.
        const int job = created && ippGetStatusCode(created.get()) <= IPP_STATUS_OK_CONFLICTING && jobId ? ippGetInteger(jobId, 0) : 0;
        if (job <= 0)
            return 0;
        // Raw data goes to the printer unfiltered; with the automatic format the server works out
        // the type and may convert it.
        const char *format = useRawDatatype ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO;
        if (cupsStartDocument(http, name.constData(), job, "receipt", format, 1) != HTTP_STATUS_CONTINUE) {
            // Throws on a timeout, so the cancel below is sent only while time remains. It removes
            // the job that was created but has no document.
            connection.check(what);
            cupsCancelJob2(http, name.constData(), job, 0);
            return 0;
        }
        // Empty data skips the write, and the job is finished with an empty document.
        if (!data.isEmpty() && cupsWriteRequestData(http, data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE) {
            connection.check(what);
            // Ends the request still open on this connection, so that the cancel can be sent over
            // it.
            cupsFinishDocument(http, name.constData());
            cupsCancelJob2(http, name.constData(), job, 0);
            return 0;
        }
        // The server's verdict on the document arrives only here, so bytes written without error
        // can still end in a result of 0.
        const bool finished = cupsFinishDocument(http, name.constData()) <= IPP_STATUS_OK_CONFLICTING;
        connection.check(what);
        return finished ? job : 0;
    });
}

// Asks for a single attribute of one job and maps it to a word. Unlike submitRawJob(), it throws
// when the server cannot be reached, as there is no state to return.
QFuture<QString> CupsPrintersPlugin::getJobState(const QString &printerName, int jobId)
{
    return QtConcurrent::run(&m_pool, [server = m_server, limit = m_timeLimit, printerName, jobId]() -> QString {
        const QString what = QStringLiteral("Cannot read job %1 of printer \"%2\"").arg(jobId).arg(printerName);
        const BoundedConnection connection(server, limit);
        connection.check(what);
        static const char *const wanted[] = {"job-state"};
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printerName).toUtf8().constData());
        // The job is identified by the printer URI together with this number.
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr, wanted);
        IppPtr response(cupsDoRequest(connection.http(), request, "/"));
        connection.check(what);
        if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
            throw PrinterError(QStringLiteral("%1: %2").arg(what, lastError()));
        ipp_attribute_t *state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
        if (!state)
            throw PrinterError(QStringLiteral("Job %1 of printer \"%2\" has no state").arg(jobId).arg(printerName));
        switch (ippGetInteger(state, 0)) {
        case IPP_JSTATE_PENDING: return QStringLiteral("pending");
        case IPP_JSTATE_HELD: return QStringLiteral("held");
        case IPP_JSTATE_PROCESSING: return QStringLiteral("processing");
        case IPP_JSTATE_STOPPED: return QStringLiteral("stopped");
        case IPP_JSTATE_CANCELED: return QStringLiteral("canceled");
        case IPP_JSTATE_ABORTED: return QStringLiteral("aborted");
        case IPP_JSTATE_COMPLETED: return QStringLiteral("completed");
        default: throw PrinterError(QStringLiteral("Job %1 of printer \"%2\" is in an unknown state").arg(jobId).arg(printerName));
        }
    });
}

}  // namespace quorvel::host

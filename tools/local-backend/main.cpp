// quorvel-local-backend: the local stand-in for Quorvel's REST back end,
// writing the documents the application reads into the Cloud Firestore
// emulator. For tests and for running Quorvel on one machine.
#include "backend_api.h"
#include "backend_server.h"
#include "firestore_sync.h"
#include "firestore_watch.h"
#include "firestore_writer.h"
#include "record_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel::backend;

namespace {

// The signal handler writes to end 0 and the notifier in main watches end 1. The pair is global
// because a signal handler receives nothing but the signal number. The handlers are installed only
// once socketpair has filled both entries, so onSignal does not meet the -1 values.
int g_signalPipe[2] = {-1, -1};

// SIGTERM/SIGINT only write a byte; the event loop then quits in order, so
// the SQLite file is closed cleanly.
void onSignal(int)
{
    const char byte = 1;
    // write() is on the POSIX list of calls allowed inside a signal handler; printf and
    // QCoreApplication::quit are not, so they run later from the event loop. The result is dropped
    // because a handler has no useful way to act on it.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &byte, 1);
}

// Holds an exclusive lock on DIR/backend.lock for the life of the process, so
// that a second back end on the same folder (which would hand out the same
// order numbers and overwrite acknowledged orders) refuses to start. The
// kernel drops the lock when the process ends, also on kill -9.
bool lockDataFolder(const QString &dir, QString *error)
{
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(QStringLiteral("backend.lock")));
    // A file left by an earlier run is simply reopened: the lock decides, not the file's
    // existence. O_CLOEXEC keeps a program started with exec from inheriting the descriptor, which
    // would hold the lock after this process has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
    // process. The error text is built before close(), which could change errno.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? QStringLiteral("another quorvel-local-backend is already using %1").arg(dir)
                                      : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // The pid is a note for people; the lock does not depend on it, so a failed write is ignored.
    // Truncating first matters when the new text is shorter: "987\n" written over "12345\n" would
    // leave "987\n5\n". It happens after locking, so a refused second process does not wipe the
    // holder's pid.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto n = ::write(fd, pid.constData(), size_t(pid.size()));
    }
    return true;  // the descriptor stays open (and locked) until the process ends
}

// A whole-number option at least `min`; exits with a message otherwise.
bool intOption(const QCommandLineParser &cli, const QCommandLineOption &option, qint64 min, qint64 max, qint64 *out)
{
    // An option that was not given counts as success and leaves *out untouched, so the caller must
    // have put the default there beforehand.
    if (!cli.isSet(option)) return true;
    bool ok = false;
    // ok turns false for text such as "12x", for an empty value and for a number beyond 64 bits.
    // The function itself just prints and returns false; main turns that into exit status 2.
    const qint64 v = cli.value(option).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        std::fprintf(stderr, "❌ bad --%s (a whole number from %lld to %lld)\n", qPrintable(option.names().first()), min, max);
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

// Start-up runs in a fixed order: parse and check the options, lock the folder, open the store,
// bind the port, seed, bring Cloud Firestore up to date, then serve. The checks in here return 2
// for a bad command line, 3 when the folder lock is not obtained and 1 for other start-up
// failures.
int main(int argc, char **argv)
{
    // Line buffering has to be set before the first output. Without it, stdout going to a pipe or
    // file is fully buffered, and a script waiting for the "Listening on" line would not see it in
    // time.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-local-backend"));
    // If the pair cannot be made, the handlers are not installed and both signals keep their
    // default action of ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        // A signal that arrives during start-up is not lost: its byte waits in the socket until an
        // event loop runs and the notifier fires.
        auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, []() {
            std::printf("Stopping\n");
            QCoreApplication::quit();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local Quorvel back end (REST API + Cloud Firestore emulator write-through)"));
    cli.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for the SQLite state and uploads."), QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Loopback port (0: any free port)."), QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption firestore(QStringLiteral("firestore"), QStringLiteral("Cloud Firestore emulator host:port."), QStringLiteral("host"));
    const QCommandLineOption project(QStringLiteral("firestore-project"), QStringLiteral("Cloud Firestore project id."), QStringLiteral("id"), QStringLiteral("quorvel-local"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed data set (\"demo\")."), QStringLiteral("name"));
    const QCommandLineOption hooks(QStringLiteral("test-hooks"), QStringLiteral("Enable /_test/ (request log, faults, clock)."));
    const QCommandLineOption answerFirst(QStringLiteral("answer-before-write"), QStringLiteral("Answer before the Cloud Firestore write."));
    const QCommandLineOption publicUrl(QStringLiteral("public-url"), QStringLiteral("Base address put into upload URLs (default http://127.0.0.1:PORT/)."), QStringLiteral("url"));
    cli.addOptions({dataDir, port, firestore, project, seed, hooks, answerFirst, publicUrl});
    // Limits (the README lists them with their defaults).
    const ApiLimits apiDefaults;
    const HttpLimits httpDefaults;
    // The default goes into the help text alone and is not given to the parser. The value in force
    // when an option is absent comes from the array v below.
    auto limit = [&](const char *name, const char *what, qint64 value) {
        return QCommandLineOption(QLatin1String(name), QStringLiteral("%1 (default %2).").arg(QLatin1String(what)).arg(value), QStringLiteral("n"));
    };
    const QCommandLineOption maxBody = limit("max-body-bytes", "Largest JSON request body", httpDefaults.maxJsonBodyBytes);
    const QCommandLineOption maxUpload = limit("max-upload-bytes", "Largest multipart upload body", httpDefaults.maxUploadBodyBytes);
    const QCommandLineOption maxHeader = limit("max-header-bytes", "Largest request line and headers", httpDefaults.maxHeaderBytes);
    const QCommandLineOption idle = limit("idle-timeout-ms", "Close a connection silent this long while a request is awaited or half sent", httpDefaults.idleTimeoutMs);
    const QCommandLineOption depth = limit("max-json-depth", "Deepest nesting of a JSON body", apiDefaults.maxJsonDepth);
    const QCommandLineOption maxText = limit("max-text-length", "Longest text in a body (other fields)", apiDefaults.maxTextLength);
    const QCommandLineOption maxName = limit("max-name-length", "Longest name or label", apiDefaults.maxNameLength);
    const QCommandLineOption maxNotes = limit("max-notes-length", "Longest order-line notes", apiDefaults.maxNotesLength);
    const QCommandLineOption maxUrl = limit("max-url-length", "Longest image address", apiDefaults.maxUrlLength);
    const QCommandLineOption maxAmount = limit("max-amount", "Largest money amount in rupees", qint64(apiDefaults.maxAmount));
    const QCommandLineOption otpSend = limit("otp-send-limit", "Code requests per phone in one window", apiDefaults.otpSendLimit);
    const QCommandLineOption otpFail = limit("otp-fail-limit", "Wrong codes per phone in one window before a lock-out", apiDefaults.otpFailLimit);
    const QCommandLineOption otpWindow = limit("otp-window-seconds", "Window of the code limits", apiDefaults.otpWindowSeconds);
    const QCommandLineOption otpLockout = limit("otp-lockout-seconds", "Lock-out after too many wrong codes", apiDefaults.otpLockoutSeconds);
    // The defaults of this option and the next two have no field in the limit structs. They are
    // written again as v[14], v[15] and v[16], so a change here must be made there too, or the
    // help text will differ from the behaviour.
    const QCommandLineOption retryCeiling = limit("firestore-retry-max-ms", "Longest wait between attempts to write owed Cloud Firestore documents", 5000);
    const QCommandLineOption firestoreTimeout = limit("firestore-timeout-ms", "Time-out of one Cloud Firestore commit", 30000);
    const QCommandLineOption firestoreCheck = limit("firestore-check-ms", "How often to check that Cloud Firestore still holds the documents (0: never)", 2000);
    const QCommandLineOption maxRequest = limit("max-request-ms", "Longest time one request (head and body) may take to arrive (0: no limit)", httpDefaults.maxRequestMs);
    const QCommandLineOption maxConnections = limit("max-connections", "Open connections at once", httpDefaults.maxConnections);
    const QCommandLineOption maxBuffered = limit("max-buffered-bytes", "Request bytes held by all connections together", httpDefaults.maxBufferedBytes);
    const QCommandLineOption otpTotal = limit("otp-send-total", "Code requests for all phones together in one window", apiDefaults.otpSendTotal);
    const QCommandLineOption maxLines = limit("max-order-lines", "Most lines of one order", apiDefaults.maxOrderLines);
    cli.addOptions({maxLines});
    cli.addOptions({maxBody, maxUpload, maxHeader, idle, depth, maxText, maxName, maxNotes, maxUrl, maxAmount, otpSend, otpFail,
                    otpWindow, otpLockout, retryCeiling, firestoreTimeout, firestoreCheck, maxRequest, maxConnections, maxBuffered,
                    otpTotal});
    // process() handles --help and unknown options by ending the program itself, so every option
    // must be registered before it, and isSet() and value() mean something only after it.
    cli.process(app);

    ApiLimits apiLimits;
    HttpLimits httpLimits;
    // Every numeric limit passes through here as 64 bits so that one function can check them all.
    // The position ties three places together: this list, the intOption calls and the assignments
    // after them. A new limit needs the same index in each, and a larger array.
    qint64 v[22] = {httpLimits.maxJsonBodyBytes, httpLimits.maxUploadBodyBytes, httpLimits.maxHeaderBytes, httpLimits.idleTimeoutMs,
                    apiLimits.maxJsonDepth, apiLimits.maxTextLength, apiLimits.maxNameLength, apiLimits.maxNotesLength,
                    apiLimits.maxUrlLength, qint64(apiLimits.maxAmount), apiLimits.otpSendLimit, apiLimits.otpFailLimit,
                    apiLimits.otpWindowSeconds, apiLimits.otpLockoutSeconds, 5000, 30000, 2000, httpLimits.maxRequestMs,
                    httpLimits.maxConnections, httpLimits.maxBufferedBytes, apiLimits.otpSendTotal, apiLimits.maxOrderLines};
    // 2^40 bytes, or 1 TiB, is the ceiling for the options that count body or buffered bytes.
    const qint64 big = qint64(1) << 40;
    // The && chain stops at the first bad option, so one message is printed. Options that end up
    // in an int have ceilings of at most 2^30 (1,073,741,824), below the int maximum of
    // 2,147,483,647. A minimum of 0 is allowed where zero has a meaning, such as no time limit for
    // max-request-ms.
    const bool limitsOk = intOption(cli, maxBody, 1, big, &v[0]) && intOption(cli, maxUpload, 1, big, &v[1])
        && intOption(cli, maxHeader, 256, 1 << 24, &v[2]) && intOption(cli, idle, 0, 86400000, &v[3])
        && intOption(cli, depth, 1, 512, &v[4]) && intOption(cli, maxText, 1, 1 << 30, &v[5])
        && intOption(cli, maxName, 1, 1 << 30, &v[6]) && intOption(cli, maxNotes, 1, 1 << 30, &v[7])
        && intOption(cli, maxUrl, 1, 1 << 30, &v[8]) && intOption(cli, maxAmount, 1, qint64(1e12), &v[9])
        && intOption(cli, otpSend, 1, 1 << 30, &v[10]) && intOption(cli, otpFail, 1, 1 << 30, &v[11])
        && intOption(cli, otpWindow, 1, 1 << 30, &v[12]) && intOption(cli, otpLockout, 0, 1 << 30, &v[13])
        && intOption(cli, retryCeiling, 50, 3600000, &v[14]) && intOption(cli, firestoreTimeout, 100, 3600000, &v[15])
        && intOption(cli, firestoreCheck, 0, 3600000, &v[16]) && intOption(cli, maxRequest, 0, 86400000, &v[17])
        && intOption(cli, maxConnections, 1, 1 << 20, &v[18]) && intOption(cli, maxBuffered, 1, big, &v[19])
        && intOption(cli, otpTotal, 1, 1 << 30, &v[20]) && intOption(cli, maxLines, 1, 1 << 20, &v[21]);
    if (!limitsOk) return 2;
    httpLimits.maxJsonBodyBytes = v[0];
    httpLimits.maxUploadBodyBytes = v[1];
    httpLimits.maxHeaderBytes = v[2];
    // The int casts here and below lose nothing, because the ranges above have already been
    // enforced.
    httpLimits.idleTimeoutMs = int(v[3]);
    apiLimits.maxJsonDepth = int(v[4]);
    apiLimits.maxTextLength = int(v[5]);
    apiLimits.maxNameLength = int(v[6]);
    apiLimits.maxNotesLength = int(v[7]);
    apiLimits.maxUrlLength = int(v[8]);
    // Whole rupees up to 10^12 lie far below 2^53, so the double holds each one exactly.
    apiLimits.maxAmount = double(v[9]);
    apiLimits.otpSendLimit = int(v[10]);
    apiLimits.otpFailLimit = int(v[11]);
    apiLimits.otpWindowSeconds = int(v[12]);
    apiLimits.otpLockoutSeconds = int(v[13]);
    httpLimits.maxRequestMs = int(v[17]);
    httpLimits.maxConnections = int(v[18]);
    httpLimits.maxBufferedBytes = v[19];
    apiLimits.otpSendTotal = int(v[20]);
    apiLimits.maxOrderLines = int(v[21]);

    if (!cli.isSet(dataDir)) {
        std::fprintf(stderr, "❌ --data-dir is required\n");
        return 2;
    }
    if (cli.isSet(seed) && cli.value(seed) != QLatin1String("demo")) {
        std::fprintf(stderr, "❌ unknown seed \"%s\" (only \"demo\")\n", qPrintable(cli.value(seed)));
        return 2;
    }
    bool portOk = false;
    const int wantedPort = cli.value(port).toInt(&portOk);
    // The range check must come before the cast to quint16 at listen(): 65536 would wrap to 0,
    // which asks for any free port instead of failing.
    if (!portOk || wantedPort < 0 || wantedPort > 65535) {
        std::fprintf(stderr, "❌ bad --port\n");
        return 2;
    }

    // An absolute path keeps the lock, database and media locations independent of the working
    // directory.
    const QString dir = QDir(cli.value(dataDir)).absolutePath();
    QString error;
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "❌ cannot create the data folder %s\n", qPrintable(dir));
        return 1;
    }
    // The folder must exist by now because the lock file lives in it, and the lock must be held
    // before the store is opened, so that a second process is turned away without touching the
    // database.
    if (!lockDataFolder(dir, &error)) {
        std::fprintf(stderr, "❌ %s\n", qPrintable(error));
        return 3;
    }
    RecordStore store;
    if (!store.open(dir, &error)) {
        std::fprintf(stderr, "❌ cannot open the data folder: %s\n", qPrintable(error));
        return 1;
    }
    const QString media = dir + QStringLiteral("/media");
    QDir().mkpath(media);

    // Bind first so the upload addresses can name the real port.
    auto *tcp = new QTcpServer(&app);
    if (!tcp->listen(QHostAddress::LocalHost, quint16(wantedPort))) {
        std::fprintf(stderr, "❌ cannot listen on 127.0.0.1:%d: %s\n", wantedPort, qPrintable(tcp->errorString()));
        return 1;
    }
    // The port is bound but connections are not taken yet. Clients that connect during the first
    // synchronisation wait in the system's queue instead of being refused, until start() resumes
    // accepting.
    tcp->pauseAccepting();
    // serverPort() gives the port really bound, which with --port 0 is the one the system chose.
    // --public-url replaces this address for the API, while the "Listening on" line still shows
    // it.
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(tcp->serverPort());

    BackendApi api(&store, media, cli.isSet(publicUrl) ? cli.value(publicUrl) : base);
    api.setLimits(apiLimits);
    FirestoreWriter writer;
    writer.setTimeoutMs(int(v[15]));
    if (cli.isSet(firestore)) writer.configure(cli.value(firestore), cli.value(project));
    // The flag is read once, here, so configure() has to come first.
    api.setOweFirestoreWrites(writer.enabled());
    // Seeding follows the settings above, so they are in force while it runs, and precedes
    // oweEverything(), so the seeded records are part of the full sync.
    if (cli.isSet(seed) && !api.seedDemo()) return 1;
    FirestoreSync sync(&writer, &store);
    sync.setRetryCeilingMs(int(v[14]));

    BackendServer server(&api, &sync, cli.isSet(hooks));
    server.setAnswerBeforeWrite(cli.isSet(answerFirst));
    server.setLimits(httpLimits);

    auto start = [&]() {
        server.bind(tcp);
        tcp->resumeAccepting();
        // Printed after accepting has resumed, so a script that waits for this line can send
        // requests straight away.
        std::printf("Listening on %s%s\n", qPrintable(base), cli.isSet(hooks) ? " (test hooks on)" : "");
    };
    // Every current document (and the marker the watch reads back) joins the
    // writes still owed.
    auto oweEverything = [&]() {
        std::vector<FirestoreWrite> writes = api.fullSync();
        writes.push_back(FirestoreWatch::markerWrite(BackendClock::utcIso(QDateTime::currentDateTimeUtc())));
        // The documents are recorded as owed in the store before any flush, so a failed attempt
        // leaves them there to be sent again.
        store.owe(writes);
    };
    // Cloud Firestore that lost the documents gets them all again, no restart needed.
    FirestoreWatch watch(&writer, int(v[16]), [&]() {
        oweEverything();
        sync.flush([&](const QString &err) {
            if (err.isEmpty()) std::printf("🔍 Debug: Cloud Firestore project %s written again\n", qPrintable(writer.project()));
            std::fflush(stdout);
            // Called after a failed flush as well as a good one, so the watch learns that the
            // attempt is over in both cases.
            watch.resynced();
        });
    });
    // Bring Cloud Firestore up to date with the stored data before serving.
    if (writer.enabled()) oweEverything();
    // This callback is the sole caller of start(), so the server depends on flush() calling back
    // even when Cloud Firestore is off or nothing is owed. An error is reported but does not stop
    // serving; the unsent documents stay owed.
    sync.flush([&](const QString &err) {
        if (!err.isEmpty()) std::printf("❌ Cloud Firestore sync incomplete (%zu document(s) kept to send again): %s\n", store.owedCount(), qPrintable(err));
        else if (writer.enabled()) std::printf("🔍 Debug: Cloud Firestore project %s synchronised\n", qPrintable(writer.project()));
        start();
        // The watch starts once the first flush has reported, so it does not look for its marker
        // before an attempt to write it.
        watch.start();
    });
    // The lambdas above hold references to locals of main, which stay alive while exec() runs.
    // After quit() they are destroyed in reverse order: watch, server and sync go before the
    // writer, API and store they were given. The folder lock outlasts them all, so no other
    // process can enter before the store is closed.
    return app.exec();
}

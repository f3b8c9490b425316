// quorvel-local-backend: the local stand-in for Quorvel's REST back end,
// writing the documents the application reads into the Cloud Firestore
// emulator. For tests and for running Quorvel on one machine.
#include "backend_api.h"
#include "backend_server.h"
#include "firestore_writer.h"
#include "record_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTcpServer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel::backend;

namespace {

int g_signalPipe[2] = {-1, -1};

// SIGTERM/SIGINT only write a byte; the event loop then quits in order, so
// the SQLite file is closed cleanly.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &byte, 1);
}

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-local-backend"));
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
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
    cli.process(app);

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
    if (!portOk || wantedPort < 0 || wantedPort > 65535) {
        std::fprintf(stderr, "❌ bad --port\n");
        return 2;
    }

    const QString dir = QDir(cli.value(dataDir)).absolutePath();
    RecordStore store;
    QString error;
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
    tcp->pauseAccepting();
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(tcp->serverPort());

    BackendApi api(&store, media, cli.isSet(publicUrl) ? cli.value(publicUrl) : base);
    FirestoreWriter writer;
    if (cli.isSet(firestore)) writer.configure(cli.value(firestore), cli.value(project));
    if (cli.isSet(seed)) api.seedDemo();

    BackendServer server(&api, &writer, cli.isSet(hooks));
    server.setAnswerBeforeWrite(cli.isSet(answerFirst));

    auto start = [&]() {
        server.bind(tcp);
        tcp->resumeAccepting();
        std::printf("Listening on %s%s\n", qPrintable(base), cli.isSet(hooks) ? " (test hooks on)" : "");
    };
    // Bring Cloud Firestore up to date with the stored data before serving.
    writer.commit(api.fullSync(), [&](const QString &err) {
        if (!err.isEmpty()) std::printf("❌ Cloud Firestore sync failed: %s\n", qPrintable(err));
        else if (writer.enabled()) std::printf("🔍 Debug: Cloud Firestore project %s synchronised\n", qPrintable(writer.project()));
        start();
    });
    return app.exec();
}

// bench_live_orders [--orders N] [--changes N] [--writer-cores LIST]
//
// Uses the emulator named by FIRESTORE_EMULATOR_HOST, or starts one of its own
// (tests/support/firestore-emulator.sh) on a free port. Prints:
//  - the time from asking for the write of one new order to OrderProvider
//    notifying with it listed (median, min, max over the changes) while N
//    orders of 5 items each are listed live;
//  - the CPU time OrderProvider takes to apply one snapshot of N orders
//    (median over 50, on the in-memory database);
//  - the CPU time of this process per new order, beside its floors: the
//    same waits with nothing to listen to, and a bare Listen stream on the
//    same orders query that receives what the emulator sends per new order
//    and looks at none of it;
//  - changes missed (exit status 1 when any was).
//
// As on a till, the new orders are written by someone else: a second process
// (this program with --writer) makes the writes, so what this process spends
// per order is the listening alone. It runs on the cores of --writer-cores
// (e.g. "4,5"), else wherever this process may run. Waits sleep until an
// event comes, so the floor (the same waits while the writer writes where
// nobody listens) is what an idle live stream costs.
#include "app/models/firestore_value.h"
#include "app/providers/order_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "host/plugins/firestore/listen_stream.h"
#include "host/plugins/firestore/value_conversion.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_document_database.h"
#include "tests/support/private_emulator.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <grpcpp/grpcpp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;

namespace {
int64_t nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

RestJson orderFields(int64_t id, int64_t created)
{
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(1)}, {"status", fsString("placed")},
            {"user_name", fsString("Guest")}, {"total_amount", fsDouble(250)}, {"created_on", fsTimestampMicros(created)}};
}
RestJson itemFields(int64_t id, int64_t orderId, int64_t created)
{
    return {{"id", fsInt(id)}, {"order_id", fsInt(orderId)}, {"product_name", fsString("Dosa")}, {"status", fsString("placed")},
            {"quantity", fsInt(1)}, {"unit_price", fsDouble(50)}, {"line_total", fsDouble(50)}, {"created_on", fsTimestampMicros(created)}};
}

double cpuMillis(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the event loop until `done` holds, checked whenever `signal` of
// `source` fires, or `timeoutMs` passes. Sleeps in between.
template <typename Signal>
bool waitForSignal(const typename QtPrivate::FunctionPointer<Signal>::Object *source, Signal signal,
                   const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(source, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    return done();
}

void sleepInEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool restrictToCores(const QString &list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString &core : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = core.toInt(&ok);
        if (!ok || n < 0 || n >= CPU_SETSIZE)
            return false;
        CPU_SET(n, &set);
    }
    return CPU_COUNT(&set) > 0 && sched_setaffinity(0, sizeof set, &set) == 0;
}

// The orders query of OrderProvider.
CollectionQuery ordersQuery()
{
    const Timestamp start = Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()).addSeconds(-7 * 24 * 3600);
    CollectionQuery query;
    query.parentPath = QStringLiteral("orders/bench");
    query.collectionId = QStringLiteral("orders");
    query.filters.push_back({QStringLiteral("created_on"), FieldFilter::Op::GreaterThanOrEqual,
                             DocumentTimestamp{start.seconds(), start.nanosOfSecond()}});
    query.orderBy.push_back({QStringLiteral("created_on"), true});
    return query;
}

// A Listen stream with the orders query alone, on a thread of its own, that
// receives every response and looks at none: what receiving costs by itself.
class BareListen {
public:
    explicit BareListen(const DocumentDatabaseSettings &settings)
        : m_channel(grpc::CreateChannel(settings.endpoint.toStdString(), grpc::InsecureChannelCredentials()))
        , m_method("/google.firestore.v1.Firestore/Listen", grpc::internal::RpcMethod::BIDI_STREAMING, m_channel)
    {
        firestore::ListenStream::addCallMetadata(m_context, settings);
        m_stream.reset(grpc::internal::ClientReaderWriterFactory<google::firestore::v1::ListenRequest, grpc::ByteBuffer>::Create(
            m_channel.get(), m_method, &m_context));
        const std::string database = "projects/" + settings.projectId.toStdString() + "/databases/" + settings.databaseId.toStdString();
        google::firestore::v1::ListenRequest request;
        request.set_database(database);
        auto *target = request.mutable_add_target();
        target->set_target_id(2);
        target->mutable_query()->set_parent(database + "/documents/orders/bench");
        *target->mutable_query()->mutable_structured_query() = firestore::toStructuredQuery(ordersQuery());
        m_stream->Write(request);
        m_reader = std::thread([this] {
            grpc::ByteBuffer response;
            while (m_stream->Read(&response))
                ++m_received;
        });
    }
    ~BareListen()
    {
        m_context.TryCancel();
        m_reader.join();
        m_stream->Finish();
    }
    int received() const { return m_received.load(); }

private:
    std::shared_ptr<grpc::Channel> m_channel;
    grpc::internal::RpcMethod m_method;
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::ClientReaderWriter<google::firestore::v1::ListenRequest, grpc::ByteBuffer>> m_stream;
    std::atomic<int> m_received{0};
    std::thread m_reader;
};

// The writing device: reads "PATH ID" lines, writes a new order at PATH for
// each, answers "ok" or "failed".
int runWriter(const QString &host, const QString &project)
{
    EmulatorRest rest(host, project);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList parts = QString::fromStdString(line).split(QLatin1Char(' '));
        const bool ok = parts.size() == 2 && rest.putDocument(parts[0], orderFields(parts[1].toLongLong(), nowMicros()));
        std::cout << (ok ? "ok" : "failed") << std::endl;
    }
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

StoredDocument memoryOrder(int64_t id, Timestamp created)
{
    Json d = Json::object();
    d["id"] = id;
    d["order_number"] = id;
    d["organization_id"] = 1;
    d["status"] = "placed";
    d["user_name"] = "Guest";
    d["total_amount"] = 250.0;
    d["created_on"] = FirestoreValue::timestamp(created);
    return {QString::number(id), QStringLiteral("orders/bench/orders/%1").arg(id), d};
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int orderCount = 1000, changes = 50;
    QString writerCores;
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--writer"))
        return runWriter(args[2], args[3]);
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--orders")) orderCount = args[i + 1].toInt();
        if (args[i] == QLatin1String("--changes")) changes = args[i + 1].toInt();
        if (args[i] == QLatin1String("--writer-cores")) writerCores = args[i + 1];
    }

    // CPU cost of applying one snapshot of N orders (in memory).
    {
        FakeDocumentDatabase db;
        FixedSessionPreferences prefs;
        prefs.slug = QStringLiteral("bench");
        prefs.orgId = 1;
        RecordingNotificationSink sink;
        OrderProvider provider(&db, nullptr, &prefs, &sink);
        QCoro::waitFor(provider.initialize(1));
        std::vector<StoredDocument> docs;
        const Timestamp now = Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch());
        for (int i = 0; i < orderCount; ++i)
            docs.push_back(memoryOrder(100000 + i, now.addSeconds(-i * 60)));
        db.push(QStringLiteral("orders/bench/orders"), docs);  // first snapshot: starts the item queries
        std::vector<double> cpu;
        for (int round = 0; round < 50; ++round) {
            docs[round % docs.size()].data["total_amount"] = 250.0 + round;  // one order changed each time
            const double before = cpuMillis();
            db.push(QStringLiteral("orders/bench/orders"), docs);
            cpu.push_back(cpuMillis() - before);
        }
        std::printf("apply one snapshot of %d orders: median %.2f ms CPU (min %.2f, max %.2f)\n", orderCount, median(cpu),
                    *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()));
    }

    // End to end over the emulator.
    // The emulator of FIRESTORE_EMULATOR_HOST, else one of this program's own.
    QString host = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
    PrivateEmulator own;
    if (host.isEmpty()) {
        if (!own.start()) {
            std::fprintf(stderr, "could not start the emulator\n");
            return 1;
        }
        host = own.host();
    }

    EmulatorRest rest(host, QStringLiteral("bench-live-%1").arg(QCoreApplication::applicationPid()));
    rest.clear();
    std::vector<std::pair<QString, RestJson>> seed;
    const int64_t start = nowMicros();
    int64_t itemId = 1;
    for (int i = 0; i < orderCount; ++i) {
        const int64_t id = 1000 + i;
        const int64_t created = start - int64_t(i) * 60 * 1000000;
        seed.push_back({QStringLiteral("orders/bench/orders/%1").arg(id), orderFields(id, created)});
        for (int k = 0; k < 5; ++k, ++itemId)
            seed.push_back({QStringLiteral("orders/bench/orders/%1/items/%2").arg(id).arg(itemId), itemFields(itemId, id, created)});
    }
    QElapsedTimer seedTimer;
    seedTimer.start();
    if (!rest.putDocuments(seed)) {
        own.stop();
        return 1;
    }
    std::printf("seeded %d orders with %d items in %.1f s\n", orderCount, orderCount * 5, seedTimer.elapsed() / 1000.0);

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!writerCores.isEmpty()) {
        writer.setChildProcessModifier([cores = writerCores] {
            if (!restrictToCores(cores))
                std::fprintf(stderr, "writer: could not move to cores %s\n", qPrintable(cores));
        });
    }
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), host, rest.projectId()});
    if (!writer.waitForStarted()) {
        std::fprintf(stderr, "could not start the writer\n");
        own.stop();
        return 1;
    }
    int writerAnswers = 0, writerFailures = 0;
    QObject::connect(&writer, &QProcess::readyReadStandardOutput, &writer, [&] {
        while (writer.canReadLine()) {
            ++writerAnswers;
            writerFailures += writer.readLine().trimmed() != "ok";
        }
    });
    auto askWrite = [&](const QString &path, int64_t id) { writer.write(QStringLiteral("%1 %2\n").arg(path).arg(id).toUtf8()); };

    const DocumentDatabaseSettings settings{rest.projectId(), QStringLiteral("(default)"), host, false, {}};
    std::optional<firestore::FirestoreDocumentDatabase> database(std::in_place, settings);
    firestore::FirestoreDocumentDatabase &db = *database;
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("bench");
    prefs.orgId = 1;
    RecordingNotificationSink sink;
    std::optional<OrderProvider> holder(std::in_place, &db, nullptr, &prefs, &sink);
    OrderProvider &provider = *holder;
    QElapsedTimer loadTimer;
    loadTimer.start();
    QCoro::waitFor(provider.initialize(1));
    const bool loaded = waitUntil([&] {
        return provider.orders().size() == size_t(orderCount) && provider.getOrderItems(1000 + orderCount - 1).size() == 5;
    }, 300000);
    std::printf("first load of %d orders and their items: %s in %.1f s (%d live queries)\n", orderCount,
                loaded ? "complete" : "INCOMPLETE", loadTimer.elapsed() / 1000.0, db.activeListenTargets());

    // Each change: a new order written by the writer, then a pause so that
    // the work it causes (the snapshot, the new order's item query) is over
    // before the next. The same writes to a collection nobody listens to,
    // with the same pauses, give the floor.
    constexpr int kSettleMs = 300;
    std::vector<double> latency;
    int missed = 0;
    const double changesCpuStart = cpuMillis();
    const double changesUiCpuStart = cpuMillis(CLOCK_THREAD_CPUTIME_ID);
    for (int c = 0; c < changes && loaded; ++c) {
        const int64_t id = 100000 + c;
        bool seen = false;
        QElapsedTimer t;
        auto conn = QObject::connect(&provider, &OrderProvider::changed, [&] {
            if (!seen && !provider.orders().empty() && provider.orders().front().id == id) {
                seen = true;
                latency.push_back(t.nsecsElapsed() / 1e6);
            }
        });
        // Timed from the moment the write is asked for.
        t.start();
        askWrite(QStringLiteral("orders/bench/orders/%1").arg(id), id);
        if (!waitForSignal(&provider, &OrderProvider::changed, [&] { return seen; }, 30000)) {
            ++missed;
            std::printf("MISSED: new order %lld not listed within 30 s\n", static_cast<long long>(id));
        }
        QObject::disconnect(conn);
        sleepInEventLoop(kSettleMs);
    }
    const double changesCpu = cpuMillis() - changesCpuStart;
    const double changesUiCpu = cpuMillis(CLOCK_THREAD_CPUTIME_ID) - changesUiCpuStart;
    const int answersBefore = writerAnswers;
    const double floorCpuStart = cpuMillis();
    for (int c = 0; c < changes && loaded; ++c) {
        askWrite(QStringLiteral("elsewhere/bench/orders/%1").arg(100000 + c), 100000 + c);
        waitForSignal(&writer, &QProcess::readyReadStandardOutput, [&] { return writerAnswers > answersBefore + c; }, 30000);
        sleepInEventLoop(kSettleMs);
    }
    const double floorCpu = cpuMillis() - floorCpuStart;
    const int stalls = db.listenStalls(), connections = db.listenConnections();
    provider.dispose();
    holder.reset();
    database.reset();

    // The same new orders once more, received by a bare stream only.
    double bareCpu = 0;
    int bareMessages = 0;
    if (changes > 0 && loaded) {
        BareListen bare(settings);
        waitUntil([&] { return bare.received() > orderCount + changes; }, 30000);  // the first load
        sleepInEventLoop(kSettleMs);
        const int receivedBefore = bare.received(), answers = writerAnswers;
        const double bareCpuStart = cpuMillis();
        for (int c = 0; c < changes; ++c) {
            const int64_t id = 200000 + c;
            askWrite(QStringLiteral("orders/bench/orders/%1").arg(id), id);
            waitForSignal(&writer, &QProcess::readyReadStandardOutput, [&] { return writerAnswers > answers + c; }, 30000);
            sleepInEventLoop(kSettleMs);
        }
        bareCpu = cpuMillis() - bareCpuStart;
        bareMessages = bare.received() - receivedBefore;
    }
    writer.closeWriteChannel();
    writer.waitForFinished();
    if (!latency.empty())
        std::printf("write of a new order -> OrderProvider notifies: median %.1f ms (min %.1f, max %.1f) over %zu changes\n",
                    median(latency), *std::min_element(latency.begin(), latency.end()),
                    *std::max_element(latency.begin(), latency.end()), latency.size());
    if (changes > 0 && loaded)
        std::printf("CPU of this process per new order at %d listed: %.1f ms (%.1f ms of it on the UI thread); floor, the same "
                    "waits while the writer writes where nobody listens: %.1f ms; net %.1f ms\n",
                    orderCount, changesCpu / changes, changesUiCpu / changes, floorCpu / changes,
                    (changesCpu - floorCpu) / changes);
    if (changes > 0 && loaded)
        std::printf("floor of listening, a bare stream that receives the emulator's answers and reads none (%.0f messages "
                    "per new order): %.1f ms\n",
                    double(bareMessages) / changes, bareCpu / changes);
    if (writerFailures)
        std::printf("the writer failed %d of %d writes\n", writerFailures, writerAnswers);
    std::printf("missed changes: %d of %d; listen streams given up as stalled: %d; connections: %d\n", missed, changes,
                stalls, connections);
    own.stop();
    return loaded && missed == 0 ? 0 : 1;
}

// bench_notify_latency [--changes N]
//
// Uses the emulator named by FIRESTORE_EMULATOR_HOST, or starts one of its own
// (tests/support/firestore-emulator.sh) on a free port, and a private
// dbus-daemon with the recording notification server. For each of N new
// orders written to the emulator it prints the time from sending the write to
//  - OrderProvider listing the order,
//  - the Notify call reaching the notification server (its record grows),
//  - the order being handed to speech,
// as median, min and max. Goal: shown and announced within 50 ms.
#include "app/providers/order_provider.h"
#include "app/services/freedesktop_notifier.h"
#include "app/services/notification_service.h"
#include "app/services/session_preferences.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/host/private_bus.h"
#include "tests/live/emulator_rest.h"
#include "tests/notify/notify_fakes.h"
#include "tests/notify/recording_notification_server.h"
#include "tests/support/private_emulator.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;

namespace {

int64_t nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

RestJson orderFields(int64_t id, int64_t createdMicros)
{
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(1)}, {"status", fsString("placed")},
            {"user_name", fsString("Guest")}, {"total_amount", fsDouble(250)}, {"final_amount", fsDouble(250)},
            {"created_on", fsTimestampMicros(createdMicros)}};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

void report(const char *what, const std::vector<double> &v)
{
    if (v.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::printf("%s: median %.1f ms (min %.1f, max %.1f) over %zu orders\n", what, median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()), v.size());
}

// Spins the event loop until `done` or the timeout; true when done.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int changes = 50;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--changes")) changes = args[i + 1].toInt();

    PrivateBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return 1;
    }
    const QString dir = makeScratchDir(QStringLiteral("bench-notify"));
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("bench-notify"));
    RecordingNotificationServer server(QStringLiteral(QUORVEL_FAKE_NOTIFYD), bus.address(), dir + QStringLiteral("/notify.jsonl"));
    QString error;
    if (!server.start(connection, {QStringLiteral("--caps"), QStringLiteral("body,body-markup")}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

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

    EmulatorRest rest(host, QStringLiteral("bench-notify-%1").arg(QCoreApplication::applicationPid()));
    rest.clear();
    // One order already there, so new ones are announced as new orders.
    rest.putDocument(QStringLiteral("orders/bench/orders/1"), orderFields(1, nowMillis() * 1000));

    // The services' clock follows the real one plus an offset that passes the
    // provider's quiet start-up window and speech's 2 s gap between orders.
    TestClock clock(Timestamp::fromMillis(nowMillis()));
    Clock::setCurrent(&clock);
    int64_t offset = 0;

    firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), host, false, {}});
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("bench");
    prefs.orgId = 1;
    FreedesktopNotifier notifier(connection, dir + QStringLiteral("/scheduled.json"));
    StorageManager store(dir + QStringLiteral("/prefs"), false);
    QCoro::waitFor(store.initialize());
    RecordingSpeechEngine engine;
    TextToSpeechService speech(engine, store);
    NotificationService notifications(notifier, speech);
    OrderProvider provider(&db, nullptr, &prefs, &notifications);
    QCoro::waitFor(provider.initialize(1));
    const bool loaded = spinUntil([&] { return provider.orders().size() == 1; }, 120000);
    if (!loaded) {
        std::fprintf(stderr, "the first snapshot did not arrive\n");
        Clock::setCurrent(nullptr);
        own.stop();
        return 1;
    }
    offset += 31000;

    std::vector<double> listed, shown, spoken;
    for (int c = 0; c < changes; ++c) {
        const int64_t id = 1000 + c;
        offset += 3000;
        clock.set(Timestamp::fromMillis(nowMillis() + offset));
        const qint64 recordBefore = server.recordSize();
        const int spokenBefore = static_cast<int>(engine.spoken.size());
        bool isListed = false, isShown = false, isSpoken = false;
        QElapsedTimer t;
        t.start();
        rest.putDocument(QStringLiteral("orders/bench/orders/%1").arg(id), orderFields(id, (nowMillis() + offset) * 1000));
        spinUntil([&] {
            if (!isListed && !provider.orders().empty() && provider.orders().front().id == id) {
                isListed = true;
                listed.push_back(t.nsecsElapsed() / 1e6);
            }
            if (!isShown && server.recordSize() > recordBefore) {
                isShown = true;
                shown.push_back(t.nsecsElapsed() / 1e6);
            }
            if (!isSpoken && engine.spoken.size() > spokenBefore) {
                isSpoken = true;
                spoken.push_back(t.nsecsElapsed() / 1e6);
            }
            return isListed && isShown && isSpoken;
        }, 30000);
    }
    report("write of a new order -> OrderProvider lists it", listed);
    report("write of a new order -> Notify on the bus", shown);
    report("write of a new order -> handed to speech", spoken);

    provider.dispose();
    Clock::setCurrent(nullptr);
    own.stop();
    return shown.size() == size_t(changes) && spoken.size() == size_t(changes) ? 0 : 1;
}

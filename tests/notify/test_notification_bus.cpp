// Order notifications through a real session bus to a recording notification
// server (fake_notifyd, its own process on a private dbus-daemon).
#include "app/services/freedesktop_notifier.h"
#include "app/services/notification_scheduler.h"
#include "app/services/notification_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/session_bus.h"
#include "app/utils/storage_manager.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/host/private_bus.h"
#include "tests/notify/recording_notification_server.h"
#include "tests/support/test_env.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// An unset CI variable reads as an empty string, so a machine without dbus-daemon skips these
// tests, while CI fails them.
bool requiredByCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// Gives each test its own dbus-daemon, a connection to it and a scratch folder. The server is left
// to startServer(), so a test that never calls it runs on a bus where nobody answers
// notifications.
class NotificationBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivateBus::isInstalled()) {
            if (requiredByCi())
                FAIL() << "dbus-daemon is not installed";
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        dir = makeScratchDir(QStringLiteral("notify-bus"));
        record = QDir(dir).filePath(QStringLiteral("notify.jsonl"));
        // Qt keeps connections in a table by name for the whole process, and connecting under a
        // used name returns the old connection. The counter gives notify-test-1, notify-test-2 and
        // so on, so no test inherits a link to an earlier daemon.
        connectionName = QStringLiteral("notify-test-%1").arg(++s_connections);
        connection = QDBusConnection::connectToBus(bus->address(), connectionName);
        ASSERT_TRUE(connection->isConnected());
    }
    void TearDown() override
    {
        // The server goes first, then this fixture's handle on the connection, then Qt's named
        // entry. The daemon itself is a member and dies later with the fixture, so it outlives
        // both of its clients. After a skipped SetUp the name is still empty and there is nothing
        // to disconnect.
        server.reset();
        connection.reset();
        if (!connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName);
    }
    void startServer(const QStringList &extra)
    {
        server = std::make_unique<RecordingNotificationServer>(QStringLiteral(QUORVEL_FAKE_NOTIFYD), bus->address(), record);
        QString error;
        ASSERT_TRUE(server->start(*connection, extra, &error)) << error.toStdString();
    }
    // Without a server the list is empty, so tests can poll this at any time.
    QList<QJsonObject> lines() const { return server ? server->lines() : QList<QJsonObject>(); }

    static inline int s_connections = 0;
    std::unique_ptr<PrivateBus> bus;
    QString dir;
    QString record;
    QString connectionName;
    // Optional because QDBusConnection has no default constructor and the connection can be made
    // only once the bus is up.
    std::optional<QDBusConnection> connection;
    std::unique_ptr<RecordingNotificationServer> server;
};

TEST_F(NotificationBusTest, NewOrderReachesTheServerAndTheSameIdReplaces)
{
    startServer({QStringLiteral("--caps"), QStringLiteral("body")});
    FreedesktopNotifier notifier(*connection, QDir(dir).filePath(QStringLiteral("scheduled.json")));
    StorageManager store(dir + QStringLiteral("/prefs"), false);
    runVoid(store.initialize());
    RecordingSpeechEngine engine;
    TextToSpeechService speech(engine, store);
    NotificationService service(notifier, speech);
    runVoid(service.initialize());

    // The amount in the expected body is total plus tax: 150 + 15 gives ₹165.00.
    Order o = order(999);
    o.userName = QStringLiteral("Test Customer");
    o.totalAmount = 150;
    o.taxAmount = 15;
    o.items.push_back(item(1, QStringLiteral("Test Burger"), 1, 150));
    service.showNewOrderNotification(o);
    // showNewOrderNotification() hands back nothing to wait on, so the test polls the record while
    // the event loop runs.
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 1, 30000);
    const QJsonObject first = lines()[0];
    EXPECT_EQ(first[QStringLiteral("app_name")].toString(), QStringLiteral("Quorvel"));
    EXPECT_EQ(first[QStringLiteral("summary")].toString(), QStringLiteral("New Order #999"));
    EXPECT_EQ(first[QStringLiteral("body")].toString(),
              QStringLiteral("Order #999\nCustomer: Test Customer\nAmount: ₹165.00\nStatus: PLACED\nItems: 1\n• 1x Test Burger\n"));
    // In the notification protocol a replaces_id of 0 asks for a new notification instead of an
    // update.
    EXPECT_EQ(first[QStringLiteral("replaces_id")].toInt(), 0);
    EXPECT_EQ(first[QStringLiteral("hints")].toObject()[QStringLiteral("x-quorvel-payload")].toString(), QStringLiteral("new_order:999"));
    EXPECT_EQ(first[QStringLiteral("hints")].toObject()[QStringLiteral("desktop-entry")].toString(), QStringLiteral("quorvel"));
    EXPECT_TRUE(first[QStringLiteral("actions")].toArray().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(engine.spoken.size(), 1, 30000);

    // A status change shown twice: the second replaces the first on screen.
    runVoid(service.statusUpdate(QStringLiteral("999"), QStringLiteral("placed"), QStringLiteral("accepted"), std::nullopt));
    // Both updates for order 999 use the notifier id 3000 + 999 = 3999. The notifier remembers
    // which server id it got for 3999 and passes it as replaces_id the second time. The record
    // then holds three lines: the order and the two status calls.
    runVoid(service.statusUpdate(QStringLiteral("999"), QStringLiteral("accepted"), QStringLiteral("paid"), std::nullopt));
    ASSERT_EQ(lines().size(), 3);
    const int statusId = lines()[1][QStringLiteral("returned_id")].toInt();
    EXPECT_EQ(lines()[2][QStringLiteral("replaces_id")].toInt(), statusId);
    EXPECT_EQ(notifier.serverId(3999), static_cast<uint>(statusId));

    // Cancel all closes everything shown; the closed signal empties the map.
    runVoid(service.cancelAllNotifications());
    QList<int> closed;
    // The record holds the close calls beside the Notify lines, told apart by their "call" value.
    for (const auto &line : lines()) {
        if (line[QStringLiteral("call")].toString() == QLatin1String("CloseNotification"))
            closed << line[QStringLiteral("id")].toInt();
    }
    // Sorting makes the order of closing irrelevant. Two ids are expected for three Notify calls,
    // because the second status took over the first one's id; the order's id comes first as the
    // smaller one.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, (QList<int>{first[QStringLiteral("returned_id")].toInt(), statusId}));
    // serverId() answers 0 for an id with nothing on screen.
    EXPECT_EQ(notifier.serverId(3999), 0u);
}

TEST_F(NotificationBusTest, BodyIsEscapedOnlyForMarkupServers)
{
    struct Case {
        QString caps;
        QString expectedCustomerLine;
    };
    // The same text is sent to both servers. With body-markup advertised, the angle brackets and
    // the ampersand are escaped while the double quotes stay; with plain body the text arrives
    // unchanged.
    const std::vector<Case> cases{
        {QStringLiteral("body"), QStringLiteral("Customer: <a href=\"x\">A&B</a>\n")},
        {QStringLiteral("body,body-markup"), QStringLiteral("Customer: &lt;a href=\"x\"&gt;A&amp;B&lt;/a&gt;\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caps.toStdString());
        // Starts each pass with an empty record, so the count of one below belongs to this case
        // alone.
        QFile::remove(record);
        if (server) {
            server.reset();
            // The bus drops the name a moment after the old process dies. Starting the next server
            // before that would let start() see the old registration and return before the new
            // server owns the name.
            QTRY_VERIFY_WITH_TIMEOUT(!connection->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")), 30000);
        }
        startServer({QStringLiteral("--caps"), c.caps});
        // A new notifier for each pass keeps anything learnt about the previous server out of this
        // one.
        FreedesktopNotifier notifier(*connection, QDir(dir).filePath(QStringLiteral("scheduled.json")));
        runVoid(notifier.initialize());
        runVoid(notifier.show(3005, QStringLiteral("<b>title</b>"),
                              QStringLiteral("Order #5\nCustomer: <a href=\"x\">A&B</a>\n"), QStringLiteral("p")));
        ASSERT_EQ(lines().size(), 1);
        EXPECT_EQ(lines()[0][QStringLiteral("body")].toString(), QStringLiteral("Order #5\n") + c.expectedCustomerLine);
        // The title keeps its tags as typed for both kinds of server; the escaping concerns the
        // body alone.
        EXPECT_EQ(lines()[0][QStringLiteral("summary")].toString(), QStringLiteral("<b>title</b>"));
    }
}

TEST_F(NotificationBusTest, NoServerFailsTheShowButTheOrderIsStillSpoken)
{
    FreedesktopNotifier notifier(*connection, QDir(dir).filePath(QStringLiteral("scheduled.json")));
    StorageManager store(dir + QStringLiteral("/prefs"), false);
    runVoid(store.initialize());
    RecordingSpeechEngine engine;
    TextToSpeechService speech(engine, store);
    NotificationService service(notifier, speech);
    runVoid(service.initialize());
    // The connection works but nobody owns the notification name. Called directly, show() passes
    // that failure to its caller.
    EXPECT_THROW(runVoid(notifier.show(1, QStringLiteral("t"), QStringLiteral("b"), QString())), NotifierError);
    // Through the service the same failure must not swallow the announcement, which is what the
    // till's user would still notice.
    service.showNewOrderNotification(order(77));
    QTRY_COMPARE_WITH_TIMEOUT(engine.spoken.size(), 1, 30000);
    EXPECT_EQ(engine.spoken[0], QStringLiteral("नया ऑर्डर आया - ऑर्डर नंबर 77"));
}

TEST_F(NotificationBusTest, AHungServerLeavesTheEventLoopRunning)
{
    startServer({QStringLiteral("--hang")});
    FreedesktopNotifier notifier(*connection, QDir(dir).filePath(QStringLiteral("scheduled.json")));
    runVoid(notifier.initialize());
    bool finished = false;
    bool failed = false;
    // The coroutine reaches its captures through this closure, so the closure has to be a named
    // local that outlives the task. The flags are captured by reference and must outlive it too.
    auto showing = [&]() -> QCoro::Task<void> {
        try {
            co_await notifier.show(1, QStringLiteral("t"), QStringLiteral("b"), QString());
        } catch (const NotifierError &) {
            failed = true;
        }
        finished = true;
    };
    // A QCoro task starts running at once and returns here at its first suspension, so the D-Bus
    // call is already pending when the checks begin.
    auto task = showing();
    // The show is under way and the event loop still runs other work.
    EXPECT_FALSE(finished);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Three ticks of a 10 ms timer can arrive only if the pending call does not block the thread.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 30000);
    // The call gives up after its time limit and reports the failure.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    EXPECT_TRUE(failed);
}

TEST_F(NotificationBusTest, ScheduledNotificationIsShownWhenDue)
{
    startServer({QStringLiteral("--caps"), QStringLiteral("body")});
    FreedesktopNotifier notifier(*connection, QDir(dir).filePath(QStringLiteral("scheduled.json")));
    runVoid(notifier.initialize());
    // Due 300 ms ahead on the real clock, as this test installs no test clock.
    runVoid(notifier.schedule(10001, QStringLiteral("Welcome"), QStringLiteral("Hello"), QDateTime::currentDateTime().addMSecs(300)));
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 1, 30000);
    EXPECT_EQ(lines()[0][QStringLiteral("summary")].toString(), QStringLiteral("Welcome"));
    // The entry has left the schedule once shown, so it is not waiting to be shown a second time.
    EXPECT_TRUE(notifier.scheduler()->entries().empty());
}

}  // namespace

TEST(SessionBus, OnlyAnAdvertisedBusIsAskedFor)
{
    // Without an address or a bus socket in the runtime folder, the notifier
    // must not ask Qt for the session bus (which may auto-launch a
    // dbus-daemon that outlives the program) and reports "no session bus".
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables belong to the whole process, so their values are kept here and written back
    // after the loop.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = makeScratchDir(QStringLiteral("session-bus"));
    struct Case {
        const char *name;
        QByteArray address;
        bool runtimeDir;
        bool busSocket;
        bool advertised;
    };
    // Either sign alone is enough: an address, even one whose path does not exist, or a file named
    // bus in the runtime folder. The folder without that file counts as nothing.
    const Case cases[] = {
        {"nothing", QByteArray(), false, false, false},
        {"runtime folder without a bus", QByteArray(), true, false, false},
        {"bus socket in the runtime folder", QByteArray(), true, true, true},
        {"address", QByteArrayLiteral("unix:path=/nonexistent/bus"), false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        if (c.runtimeDir)
            qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // The cases share one folder, so a file left by an earlier case would make a later one
        // look advertised.
        QFile::remove(runtime + QStringLiteral("/bus"));
        if (c.busSocket) {
            // An empty ordinary file is enough here, since the check is expected to answer true
            // without a listening socket.
            QFile socket(runtime + QStringLiteral("/bus"));
            ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(sessionBusAdvertised(), c.advertised);
        if (!c.advertised) {
            EXPECT_FALSE(sessionBusIfAdvertised().isConnected());
            // Passing no connection leaves the notifier to look for the session bus itself, the
            // path under test.
            FreedesktopNotifier notifier(std::nullopt, runtime + QStringLiteral("/scheduled.json"));
            try {
                runVoid(notifier.initialize());
                ADD_FAILURE() << "initialize succeeded without a bus";
            } catch (const NotifierError &e) {
                EXPECT_NE(std::string(e.what()).find("no session bus"), std::string::npos) << e.what();
            }
        }
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    if (oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// End to end: a quick bill saved through the local back end reaches the
// Firestore emulator, OrderProvider's live queries, a notification on the
// recording notification server (its own process on a private bus) and an
// announcement.
#include "app/api/api_client.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/providers/order_provider.h"
#include "app/services/freedesktop_notifier.h"
#include "app/services/notification_service.h"
#include "app/services/session_preferences.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/host/private_bus.h"
#include "tests/notify/recording_notification_server.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <QDBusConnection>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(NotifyEndToEnd, QuickBillIsShownOnTheDesktopAndAnnounced)
{
    if (!PrivateBus::isInstalled())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const QString host = firestoreEmulatorHost();
    ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QString dir = makeScratchDir(QStringLiteral("notify-e2e"));
    const QString connectionName = QStringLiteral("notify-e2e");
    {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), connectionName);
        ASSERT_TRUE(connection.isConnected());
        RecordingNotificationServer server(QStringLiteral(QUORVEL_FAKE_NOTIFYD), bus.address(), dir + QStringLiteral("/notify.jsonl"));
        QString error;
        ASSERT_TRUE(server.start(connection, {QStringLiteral("--caps"), QStringLiteral("body,body-markup")}, &error))
            << error.toStdString();

        LocalBackend backend;
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        const QString token = backend.signIn();
        ASSERT_FALSE(token.isEmpty());

        // The clock follows the real one, so the provider's quiet start-up
        // window and the notifications' start-up phase can be passed at once.
        ScopedTestClock clock(Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()));
        ApiClient api(backend.baseUrl());
        api.setToken(token);
        api.setOrganizationSlug(QStringLiteral("demo"));
        ApiClientBackendCalls calls(api);
        firestore::FirestoreDocumentDatabase db(
            DocumentDatabaseSettings{backend.firestoreProject(), QStringLiteral("(default)"), host, false, {}});
        FixedSessionPreferences prefs;
        prefs.slug = QStringLiteral("demo");
        prefs.orgId = 1;

        FreedesktopNotifier notifier(connection, dir + QStringLiteral("/scheduled.json"));
        StorageManager store(dir + QStringLiteral("/prefs"), false);
        runVoid(store.initialize());
        RecordingSpeechEngine engine;
        TextToSpeechService speech(engine, store);
        NotificationService notifications(notifier, speech);
        OrderProvider provider(&db, &calls, &prefs, &notifications);
        int changes = 0;
        QObject::connect(&provider, &OrderProvider::changed, [&] { ++changes; });
        QCoro::waitFor(provider.initialize(1));
        ASSERT_TRUE(notifications.isInitialized());
        // The bill is written only once the orders query has answered: the
        // emulator can miss a write that lands while a query is being set up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.isFirstLoad(); }, 60000));
        EXPECT_GE(changes, 3);  // loading, listening, the first snapshot
        clock.clock().advanceMillis(31000);

        const HttpResult bill = backend.call("POST", QStringLiteral("orders/quick_bill/"),
            TestJson{{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}, TestJson{{"product_id", 2}, {"quantity", 1}}})},
                     {"order_type", "table"}, {"table_narrative", "Table 01"}},
            token);
        ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
        const int64_t orderId = bill.json()["order_id"].get<int64_t>();

        // The demo restaurant starts with no orders, so the bill arrives as the
        // new items of an order the till had not seen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.lines().isEmpty() && !engine.spoken.isEmpty(); }, 60000))
            << server.lines().size() << " notifications, " << engine.spoken.size() << " announcements";
        const QJsonObject shown = server.lines().constFirst();
        const auto items = provider.getOrderItems(orderId);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(shown[QStringLiteral("app_name")].toString(), QStringLiteral("Quorvel"));
        EXPECT_TRUE(shown[QStringLiteral("summary")].toString().contains(QStringLiteral("New Item"))) << shown[QStringLiteral("summary")].toString().toStdString();
        EXPECT_TRUE(shown[QStringLiteral("hints")].toObject()[QStringLiteral("x-quorvel-payload")].toString().endsWith(QStringLiteral(":%1").arg(orderId)));
        EXPECT_TRUE(shown[QStringLiteral("body")].toString().contains(QStringLiteral("Order #"))) << shown[QStringLiteral("body")].toString().toStdString();
        // The items may reach the till in one snapshot or two; what is shown
        // and said names the bill's products (speech lower-cases them).
        const auto namesAny = [&](const QString &text) {
            for (const OrderItem &i : items)
                if (i.productName && text.contains(*i.productName, Qt::CaseInsensitive))
                    return true;
            return false;
        };
        EXPECT_TRUE(namesAny(shown[QStringLiteral("body")].toString())) << shown[QStringLiteral("body")].toString().toStdString();
        // The test clock stands still, so speech's 2 s gap lets one announcement through.
        ASSERT_EQ(engine.spoken.size(), 1);
        EXPECT_TRUE(namesAny(engine.spoken[0])) << engine.spoken[0].toStdString();
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

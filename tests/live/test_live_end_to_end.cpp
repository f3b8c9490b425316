// The whole live path: a REST call to the local back end, its write into the
// emulator, our Listen stream, and OrderProvider seeing the change.
#include "app/api/api_client.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/providers/order_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/utils/clock.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>

using namespace quorvel;
using namespace quorvel::test;

namespace {
const Order *findOrder(const OrderProvider &p, int64_t id)
{
    for (const Order &o : p.orders())
        if (o.id == id) return &o;
    return nullptr;
}
}  // namespace

TEST(LiveEndToEnd, QuickBillAndStatusChangesReachOrderProviderThroughTheEmulator)
{
    const QString host = firestoreEmulatorHost();
    ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString token = backend.signIn();
    ASSERT_FALSE(token.isEmpty());

    // The provider's clock follows the real one, so the start-up window can be
    // passed without waiting 30 s.
    ScopedTestClock clock(Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()));
    ApiClient api(backend.baseUrl());
    api.setToken(token);
    api.setOrganizationSlug(QStringLiteral("demo"));
    ApiClientBackendCalls calls(api);
    firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{backend.firestoreProject(), QStringLiteral("(default)"), host, false, {}});
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("demo");
    prefs.orgId = 1;
    RecordingNotificationSink sink;
    OrderProvider provider(&db, &calls, &prefs, &sink);
    int notified = 0;
    QObject::connect(&provider, &OrderProvider::changed, [&] { ++notified; });
    QCoro::waitFor(provider.initialize(1));
    // The bill is written only once the orders query has answered: the
    // emulator can miss a write that lands while a query is being set up.
    ASSERT_TRUE(waitUntil([&] { return !provider.isFirstLoad(); }));
    EXPECT_GE(notified, 3);  // loading, listening, the first snapshot
    const size_t before = provider.orders().size();
    clock.clock().advanceMillis(31000);

    // A quick bill for a table through the back end.
    const HttpResult bill = backend.call("POST", QStringLiteral("orders/quick_bill/"),
        TestJson{{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}})},
                 {"order_type", "table"}, {"table_narrative", "Table 01"}}, token);
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    const int64_t orderId = bill.json()["order_id"].get<int64_t>();
    ASSERT_TRUE(waitUntil([&] { return findOrder(provider, orderId) && !provider.getOrderItems(orderId).empty(); }));
    EXPECT_EQ(provider.orders().size(), before + 1);
    EXPECT_EQ(provider.orders().front().id, orderId);
    EXPECT_EQ(provider.getOrderItems(orderId).front().quantity, 2);
    // The demo restaurant starts with no orders, and after an empty first
    // snapshot a new order is announced through its items, not as an order.
    ASSERT_EQ(sink.calls.size(), 1) << sink.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sink.calls[0], QStringLiteral("items:%1:%2").arg(orderId).arg(provider.getOrderItems(orderId).front().id));

    // A status change made elsewhere (straight through REST) shows up.
    const HttpResult accepted = backend.call("POST", QStringLiteral("orders/%1/update_status/").arg(orderId), TestJson{{"status", "accepted"}}, token);
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    clock.clock().advanceMillis(6000);
    ASSERT_TRUE(waitUntil([&] { const Order *o = findOrder(provider, orderId); return o && o->status == QLatin1String("accepted"); }));

    // Accepting put the kitchen to work: the back end moved the items on.
    ASSERT_TRUE(waitUntil([&] {
        const auto items = provider.getOrderItems(orderId);
        return !items.empty() && items.front().status == QLatin1String("preparing");
    }));
    // A change made on this device: mirrored at once, not announced when the
    // database echoes it after the answer.
    const int64_t itemId = provider.getOrderItems(orderId).front().id;
    EXPECT_TRUE(QCoro::waitFor(provider.updateOrderItemStatus(itemId, orderId, QStringLiteral("ready"))));
    EXPECT_EQ(provider.getOrderItems(orderId).front().status, QStringLiteral("ready"));
    clock.clock().advanceMillis(6000);
    QCoro::waitFor(provider.updateOrderStatus(orderId, QStringLiteral("paid")));
    EXPECT_EQ(findOrder(provider, orderId)->status, QStringLiteral("paid"));
    ASSERT_TRUE(waitUntil([&] {
        const auto items = provider.getOrderItems(orderId);
        return !items.empty() && items.front().status == QLatin1String("served");
    }));
    EXPECT_EQ(sink.calls.size(), 2) << sink.calls.join(QLatin1Char(' ')).toStdString();  // the items, then "accepted" made elsewhere
    EXPECT_TRUE(sink.calls.last().startsWith(QStringLiteral("status:%1:placed:accepted").arg(orderId))) << sink.calls.last().toStdString();

    // A refused change reaches the caller and leaves the order as it is.
    EXPECT_FALSE(QCoro::waitFor(provider.updateOrderItemStatus(itemId, orderId, QStringLiteral("placed"))));
    EXPECT_TRUE(provider.error().has_value());
}

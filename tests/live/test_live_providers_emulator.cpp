// OrderProvider and TableProvider on our Cloud Firestore client against the
// emulator started by the test run: real queries, real snapshots.
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Qt gives milliseconds, so the result is a multiple of 1000 and two calls within one millisecond
// return the same value.
int64_t nowMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }
constexpr int64_t kMinute = 60LL * 1000000;
constexpr int64_t kHour = 60 * kMinute;
// A day is 86,400,000,000 microseconds, far beyond 32 bits, so offsets built from these constants
// must stay int64_t.
constexpr int64_t kDay = 24 * kHour;

// The id doubles as the order number, and organization 1 is the one the tests initialize the
// provider with. A test that needs an order to be filtered out passes another organization.
RestJson orderFields(int64_t id, int64_t createdMicros, int64_t org = 1, const char *status = "placed")
{
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(org)}, {"status", fsString(status)},
            {"user_name", fsString("Asha")}, {"total_amount", fsDouble(120)}, {"created_on", fsTimestampMicros(createdMicros)}};
}
// The order id in the fields must match the order in the document path the caller writes to,
// because nothing here ties the two together.
RestJson itemFields(int64_t id, int64_t orderId, int64_t createdMicros)
{
    return {{"id", fsInt(id)}, {"order_id", fsInt(orderId)}, {"product_name", fsString("Tea")}, {"status", fsString("placed")},
            {"quantity", fsInt(1)}, {"unit_price", fsDouble(20)}, {"line_total", fsDouble(20)}, {"created_on", fsTimestampMicros(createdMicros)}};
}

// Writes go in through the REST helper and come back through the Firestore client, so both must
// use the same host and project id. The providers are locals of each test and hold raw pointers to
// these members, which outlive them.
class LiveProvidersEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString host = firestoreEmulatorHost();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null rest or db.
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        rest = std::make_unique<EmulatorRest>(host, uniqueProjectId("providers"));
        ASSERT_TRUE(rest->clear());
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
        // The slug is the second segment of the paths the tests write to, as in
        // orders/acme/orders. The organization id has to equal the one passed to initialize, or
        // the order provider reports a mismatch and starts no query.
        prefs.slug = QStringLiteral("acme");
        prefs.orgId = 1;
    }

    std::unique_ptr<EmulatorRest> rest;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    FixedSessionPreferences prefs;
    FakeBackendCalls backend;
    RecordingNotificationSink sink;
};

// The order of the list is kept, so comparing the result checks the sorting as well as the
// membership.
std::vector<int64_t> ids(const std::vector<Order> &orders)
{
    std::vector<int64_t> out;
    for (const Order &o : orders) out.push_back(o.id);
    return out;
}
}  // namespace

TEST_F(LiveProvidersEmulatorTest, OrdersFollowTheWindowAndEachListedOrderHasItsItemQuery)
{
    const int64_t now = nowMicros();
    // This is seven days less five and a half hours, 585,000 seconds. Orders 1 and 2 sit a minute
    // on either side of it; the provider works out its own limit slightly later than now, and the
    // minute keeps order 1 inside despite that delay.
    const int64_t windowAge = 6 * kDay + 18 * kHour + 30 * kMinute;
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/1", orderFields(1, now - windowAge + kMinute)));   // inside
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/2", orderFields(2, now - windowAge - kMinute)));   // outside
    // Its age is well within the window, so only its organization can keep it out of the list.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/3", orderFields(3, now - kHour, 2)));              // other organization
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4", orderFields(4, now - 2 * kHour)));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4/items/40", itemFields(40, 4, now - 2 * kHour)));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4/items/41", itemFields(41, 4, now - kHour)));

    OrderProvider provider(db.get(), &backend, &prefs, &sink);
    int notified = 0;
    QObject::connect(&provider, &OrderProvider::changed, [&] { ++notified; });
    QCoro::waitFor(provider.initialize(1));
    // Finishing initialize does not mean that snapshots have arrived. An item query exists only
    // for a listed order, so seeing both items of order 4 also shows that the orders snapshot was
    // handled.
    ASSERT_TRUE(waitUntil([&] { return provider.getOrderItems(4).size() == 2; }));
    // Newest first: order 4 is two hours old, order 1 almost seven days.
    EXPECT_EQ(ids(provider.orders()), (std::vector<int64_t>{4, 1}));
    EXPECT_EQ(provider.itemSubscriptionCount(), 2u);
    EXPECT_EQ(db->activeListenTargets(), 3);  // orders + one item query per listed order
    EXPECT_EQ(provider.getOrderItems(4)[0].id, 40);

    // A new order with an item arrives live.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/5", orderFields(5, nowMicros())));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/5/items/50", itemFields(50, 5, nowMicros())));
    // Both conditions are needed, since the order can be listed before the first snapshot of its
    // own item query arrives.
    ASSERT_TRUE(waitUntil([&] { return provider.orders().size() == 3 && provider.getOrderItems(5).size() == 1; }));
    EXPECT_EQ(ids(provider.orders()), (std::vector<int64_t>{5, 4, 1}));
    // One orders query plus the item queries of orders 5, 4 and 1.
    EXPECT_EQ(db->activeListenTargets(), 4);

    // Order 4 moves back eight days: it leaves, its items go, its query stops.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4", orderFields(4, nowMicros() - 8 * kDay)));
    ASSERT_TRUE(waitUntil([&] { return provider.orders().size() == 2; }));
    EXPECT_EQ(ids(provider.orders()), (std::vector<int64_t>{5, 1}));
    // Rewriting an order document leaves its items subcollection in the database, so the list is
    // empty because the provider dropped its copy and not because the items were deleted.
    EXPECT_TRUE(provider.getOrderItems(4).empty());
    EXPECT_FALSE(provider.hasItemSubscription(4));
    EXPECT_EQ(db->activeListenTargets(), 3);

    provider.clearAllData();
    // The count is read without waiting, so clearAllData has to give up the orders query and the
    // remaining item queries before it returns.
    EXPECT_EQ(db->activeListenTargets(), 0);
}

TEST_F(LiveProvidersEmulatorTest, TablesCountsFollowTheDatabase)
{
    // Number and capacity are passed as encoded values rather than plain ones, which lets a caller
    // store a field with the wrong type, as table 4 does with its capacity.
    auto table = [](int64_t id, RestJson number, bool occupied, bool reserved, RestJson capacity = fsInt(4)) {
        RestJson f = {{"id", fsInt(id)}, {"organization_id", fsInt(1)}, {"table_number", number}, {"capacity", capacity},
                      {"is_occupied", fsBool(occupied)}};
        // A reserved table carries one embedded reservation that names the table's own id; the
        // others carry an empty array, not a missing field.
        f["upcoming_reservations"] = reserved
            ? fsArray({fsMap({{"id", fsInt(9)}, {"table_ids", fsArray({fsInt(id)})}, {"user", fsString("Meera")}})})
            : fsArray({});
        return f;
    };
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/1", table(1, fsString("OWNER"), false, false)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/2", table(2, fsString("1"), true, false)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/3", table(3, fsString("2"), false, true)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/4", table(4, fsString("3"), false, false, fsString("4"))));  // unreadable
    // The table list mixes a number with a string. The string is skipped and the reservation is
    // kept, which leaves table 3 alone in tableIds.
    ASSERT_TRUE(rest->putDocument("reservations/acme/reservations/9",
        {{"id", fsInt(9)}, {"table_ids", fsArray({fsInt(3), fsString("x")})}, {"reservation_from", fsTimestampMicros(nowMicros())}}));

    TableProvider provider(db.get(), &backend, &prefs);
    QCoro::waitFor(provider.initialize());
    // Four tables were written but three are expected, because the one whose capacity is a string
    // is dropped.
    ASSERT_TRUE(waitUntil([&] { return provider.tables().size() == 3 && provider.reservations().size() == 1; }));
    auto stats = provider.tableStats();
    // The OWNER table is held in tables() but counts neither here nor among the visible tables.
    // That leaves table 2, occupied, and table 3, reserved but free. Table 3 counts as both
    // available and reserved, so the figures need not add up to the total.
    EXPECT_EQ(stats, (std::map<QString, int64_t>{{"total", 2}, {"available", 1}, {"occupied", 1}, {"reserved", 1}}));
    EXPECT_EQ(provider.visibleTables().size(), 2u);
    EXPECT_EQ(provider.reservations()[0].tableIds, (std::vector<int64_t>{3}));

    ASSERT_TRUE(rest->putDocument("tables/acme/tables/3", table(3, fsString("2"), true, true)));
    ASSERT_TRUE(waitUntil([&] { return provider.tableStats().at("occupied") == 2; }));
    // With tables 2 and 3 both occupied nothing is available: two in total less two occupied.
    EXPECT_EQ(provider.tableStats().at("available"), 0);
}

// The holder follows the orders query by its changes only. After a scripted
// run of new, changed, removed and re-added orders, orders leaving the window
// and orders of another organization (each write answered by the server with
// the whole set again), its list is exactly what a fresh full read gives.
TEST_F(LiveProvidersEmulatorTest, OrdersFollowedByTheirChangesMatchAFreshRead)
{
    // Taken once, so that a later write can give an order exactly the creation time it was seeded
    // with and change only its status, name or organization.
    const int64_t now = nowMicros();
    // Every time given, so that two reads of one document are equal.
    auto order = [&](int64_t id, int64_t created, const char *status = "placed", int64_t org = 1, const char *name = "Asha") {
        RestJson f = orderFields(id, created, org, status);
        f["user_name"] = fsString(QString::fromLatin1(name));
        f["updated_on"] = fsTimestampMicros(created);
        return f;
    };
    std::vector<std::pair<QString, RestJson>> seed;
    // The orders are one minute apart, so order 1 is the newest and order 40, forty minutes old,
    // the oldest. No two share a creation time, which makes the expected sequence definite.
    for (int64_t id = 1; id <= 40; ++id)
        seed.push_back({QStringLiteral("orders/acme/orders/%1").arg(id), order(id, now - id * kMinute)});
    ASSERT_TRUE(rest->putDocuments(seed));

    OrderProvider live(db.get(), &backend, &prefs, &sink);
    QCoro::waitFor(live.initialize(1));
    // Each write waits until the server has taken on every query the holder
    // asked for. The emulator can garble a stream on which it answers a new
    // query while it sends the changes of a write; the real service does not,
    // and what is tested here is following changes, not surviving that.
    auto settled = [&] { return db->currentListenTargets() == db->activeListenTargets(); };
    ASSERT_TRUE(waitUntil([&] { return live.orders().size() == 40 && live.itemSubscriptionCount() == 40 && settled(); }));

    // The text names the step in a failure trace; run returns whether the server took the write.
    struct Write { const char *what; std::function<bool()> run; };
    // The steps build on each other and must stay in this order: order 12 has to leave before it
    // can come back. Up to that return the list goes from 40 orders to 41 with the new one, 40
    // after the deletion, 39 when 12 leaves, 38 when 13 changes organization, and 39 again.
    const std::vector<Write> script = {
        {"new order", [&] { return rest->putDocument("orders/acme/orders/41", order(41, nowMicros())); }},
        {"status change", [&] { return rest->putDocument("orders/acme/orders/7", order(7, now - 7 * kMinute, "accepted")); }},
        {"name change", [&] { return rest->putDocument("orders/acme/orders/8", order(8, now - 8 * kMinute, "placed", 1, "Meera")); }},
        {"deleted", [&] { return rest->deleteDocument("orders/acme/orders/3"); }},
        {"moved earlier in the list", [&] { return rest->putDocument("orders/acme/orders/30", order(30, nowMicros())); }},
        {"left the window", [&] { return rest->putDocument("orders/acme/orders/12", order(12, now - 8 * kDay)); }},
        {"another organization's", [&] { return rest->putDocument("orders/acme/orders/13", order(13, now - 13 * kMinute, "placed", 2)); }},
        {"new order of another organization", [&] { return rest->putDocument("orders/acme/orders/99", order(99, nowMicros(), "placed", 2)); }},
        {"deleted and written again", [&] {
             // The new status makes the rewritten document differ from the deleted one, so a
             // holder that missed both changes would still show the old status and fail the
             // comparison.
             return rest->deleteDocument("orders/acme/orders/20") && rest->putDocument("orders/acme/orders/20", order(20, now - 20 * kMinute, "ready"));
         }},
        {"back in the window", [&] { return rest->putDocument("orders/acme/orders/12", order(12, now - 12 * kMinute, "paid")); }},
        {"unreadable", [&] { return rest->putDocument("orders/acme/orders/14", {{"created_on", fsTimestampMicros(now - 14 * kMinute)}, {"status", fsString("placed")}}); }},
        {"many at once", [&] {
             std::vector<std::pair<QString, RestJson>> batch;
             // Subtracting the id in microseconds keeps the ten creation times apart even when
             // nowMicros returns the same millisecond for several of them. A tie would leave their
             // sequence open and the comparison unreliable.
             for (int64_t id = 50; id < 60; ++id)
                 batch.push_back({QStringLiteral("orders/acme/orders/%1").arg(id), order(id, nowMicros() - id)});
             batch.push_back({QStringLiteral("orders/acme/orders/1"), order(1, now - kMinute, "completed")});
             return rest->putDocuments(batch);
         }},
    };
    // The list a fresh holder reads in full, over a connection of its own.
    auto freshRead = [&] {
        // Declared before the provider that points to it, so it is destroyed after that provider.
        firestore::FirestoreDocumentDatabase otherDb(DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), firestoreEmulatorHost(), false, {}});
        OrderProvider fresh(&otherDb, &backend, &prefs, &sink);
        QCoro::waitFor(fresh.initialize(1));
        // EXPECT is used because ASSERT returns without a value and cannot be used in a lambda
        // that returns a list.
        EXPECT_TRUE(waitUntil([&] { return !fresh.isFirstLoad(); }));
        // The copy must be taken before clearAllData, which empties the provider's list.
        std::vector<Order> list = fresh.orders();
        fresh.clearAllData();
        return list;
    };
    for (const Write &w : script) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(w.run());
        const std::vector<Order> expected = freshRead();
        // Whole orders are compared, not just ids, so a missed status or name change fails too.
        // The write is already in the fresh read, while the live holder may lag behind it, hence
        // the wait.
        ASSERT_TRUE(waitUntil([&] { return live.orders() == expected && settled(); }))
            << ids(live.orders()).size() << " vs " << ids(expected).size() << " orders; " << db->currentListenTargets() << " of "
            << db->activeListenTargets() << " queries current";
    }
    // A later good snapshot does not clear a listener error, so one check at the end covers the
    // orders query through the whole script.
    EXPECT_FALSE(live.error().has_value());
}

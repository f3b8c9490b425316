// OrderProvider on an in-memory document database and a scripted back end,
// with the test clock: change detection windows, caches, operations, figures.
#include "app/models/firestore_value.h"
#include "app/providers/order_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/utils/clock.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/live/fake_document_database.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTimeZone>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The fake database is addressed by collection path, so this must be exactly the path the provider
// builds from the slug set in SetUp.
const QString kOrders = QStringLiteral("orders/acme/orders");
QString itemsKey(int64_t orderId) { return QStringLiteral("orders/acme/orders/%1/items").arg(orderId); }

// The parse result is dereferenced unchecked, so pass only well-formed literals.
Timestamp at(const char *iso) { return *Timestamp::parseIso8601(QString::fromLatin1(iso)); }
// Noon at +05:30, which is 06:30 UTC. The test clock starts here and the documents below are dated
// from it.
const Timestamp kStart = at("2026-03-10T12:00:00+05:30");

// Tests fill this by position, so the order of the fields matters: {1, "placed", 0, 40} is an
// order with a delivery charge of 40. Add new fields at the end.
struct O {
    int64_t id;
    QString status = QStringLiteral("placed");
    int64_t ageSeconds = 0;  // created this long before the test's start
    double deliveryCharge = 0;
    int64_t org = 1;
    QString userName = QStringLiteral("Asha");
    double total = 100;
};

StoredDocument orderDoc(const O &o)
{
    Json d = Json::object();
    d["id"] = o.id;
    d["order_number"] = o.id;
    d["organization_id"] = o.org;
    d["user_name"] = o.userName.toStdString();
    d["status"] = o.status.toStdString();
    d["total_amount"] = o.total;
    d["delivery_charge"] = o.deliveryCharge;
    d["order_type"] = "pickup";
    // Creation is counted back from the fixed start and not from the current test time, so an
    // order grows older as a test advances the clock.
    d["created_on"] = FirestoreValue::timestamp(kStart.addSeconds(-o.ageSeconds));
    return {QString::number(o.id), QStringLiteral("orders/acme/orders/%1").arg(o.id), d};
}

// Copies made with the same ids differ only in status and notes, which lets a test change exactly
// one of them between two pushes.
StoredDocument itemDoc(int64_t id, int64_t orderId, const QString &status = QStringLiteral("placed"), const QString &notes = {})
{
    Json d = Json::object();
    d["id"] = id;
    d["order_id"] = orderId;
    d["product_id"] = 7;
    d["product_name"] = "Tea";
    d["status"] = status.toStdString();
    d["quantity"] = 1;
    d["unit_price"] = 20.0;
    d["line_total"] = 20.0;
    d["notes"] = notes.toStdString();
    d["created_on"] = FirestoreValue::timestamp(kStart);
    return {QString::number(id), QStringLiteral("orders/acme/orders/%1/items/%2").arg(orderId).arg(id), d};
}

// The failure text of a task, or nullopt when it completed (QCoro::waitFor
// alone does not return when the awaited task throws).
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> task)
{
    std::optional<QString> failure;
    // Awaiting rethrows what the task threw. The exception is turned into a value inside this
    // coroutine, so the outer task completes normally and waitFor can return.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

std::vector<StoredDocument> docs(const std::vector<O> &orders)
{
    std::vector<StoredDocument> out;
    for (const O &o : orders) out.push_back(orderDoc(o));
    return out;
}

// The ids run on from firstId: a first id of 10 and a count of 4 give 10 to 13. Pushing a larger
// count with the same first id therefore adds items and leaves the earlier ones as they were.
std::vector<StoredDocument> itemDocs(int64_t orderId, int64_t firstId, int count, const QString &status = QStringLiteral("placed"))
{
    std::vector<StoredDocument> out;
    for (int i = 0; i < count; ++i) out.push_back(itemDoc(firstId + i, orderId, status));
    return out;
}

// Snapshots are pushed by hand and take effect before the push returns, so most checks need no
// waiting. Two kinds of time are in play: the test clock, moved only by advance, and real time,
// which passes during waitUntil.
class OrderProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs.slug = QStringLiteral("acme");
        prefs.orgId = 1;
        prefs.phone = QStringLiteral("9876543210");
        provider = std::make_unique<OrderProvider>(&db, &backend, &prefs, &sink);
        // The tick test at the end lowers the first value to 20 to see ticks quickly. At 60000
        // they stay out of the way of tests that count notifications.
        provider->setTimings({60000, 50, 10, 30});
        QObject::connect(provider.get(), &OrderProvider::changed, [this] { ++notified; });
    }
    void init() { QCoro::waitFor(provider->initialize(1)); }
    // Each push is the complete result of the query, so leaving out an order that was there before
    // amounts to removing it. A failed assertion here ends only this helper, not the calling test.
    void orders(const std::vector<O> &list) { ASSERT_TRUE(db.push(kOrders, docs(list))); }
    void items(int64_t orderId, const std::vector<StoredDocument> &d) { ASSERT_TRUE(db.push(itemsKey(orderId), d)); }
    // Fractions of a second are allowed; anything below a millisecond is cut off.
    void advance(double seconds) { clock.clock().advanceMillis(static_cast<int64_t>(seconds * 1000)); }
    // Start-up with the given orders, then past the start-up window.
    void liveWith(const std::vector<O> &list)
    {
        init();
        orders(list);
        advance(31);
    }

    // The members are destroyed from the bottom up, so the provider goes first, while the
    // database, back end, preferences and sink it points to still exist and the test clock is
    // still in place.
    ScopedTestClock clock{kStart};
    FakeDocumentDatabase db;
    FakeBackendCalls backend;
    FixedSessionPreferences prefs;
    RecordingNotificationSink sink;
    std::unique_ptr<OrderProvider> provider;
    int notified = 0;
};
}  // namespace

TEST_F(OrderProviderTest, BindsToTheOrganizationsWeekOfOrders)
{
    init();
    const CollectionQuery *q = db.lastQuery(kOrders);
    ASSERT_NE(q, nullptr);
    // The creation time is the single filter. The organization is not part of the query, so the
    // provider has to sort out other organizations itself.
    ASSERT_EQ(q->filters.size(), 1u);
    EXPECT_EQ(q->filters[0].field, QStringLiteral("created_on"));
    EXPECT_EQ(q->filters[0].op, FieldFilter::Op::GreaterThanOrEqual);
    // 6 days 18 h 30 min before now.
    const auto start = std::get<DocumentTimestamp>(q->filters[0].value);
    // 19800 less 604800 is minus 585000 seconds, seven days shortened by the five and a half hours
    // of the +05:30 offset.
    EXPECT_EQ(start.seconds, kStart.addSeconds(19800 - 604800).seconds());
    ASSERT_EQ(q->orderBy.size(), 1u);
    EXPECT_TRUE(q->orderBy[0].descending);
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(sink.initializeCalls, 1);

    // The same organization again: nothing new.
    QCoro::waitFor(provider->initialize(1));
    EXPECT_EQ(db.listensOf(kOrders), 1);
}

TEST_F(OrderProviderTest, FirstSnapshotNotifiesEvenWhenEmpty)
{
    init();
    const int before = notified;
    orders({});
    // The list is empty before and after, so comparing lists alone would give no notification. The
    // first snapshot counts as news in itself.
    EXPECT_EQ(notified, before + 1);
    EXPECT_TRUE(provider->orders().empty());
}

TEST_F(OrderProviderTest, OtherOrganizationsAndUnreadableDocumentsAreLeftOut)
{
    init();
    // Order 2 belongs to organization 2; its other fields match those of orders 1 and 3.
    std::vector<StoredDocument> d = docs({{1}, {2, "placed", 0, 0, 2}, {3}});
    Json broken = Json::object();
    broken["status"] = "placed";  // no id
    d.push_back({QStringLiteral("bad"), QStringLiteral("orders/acme/orders/bad"), broken});
    ASSERT_TRUE(db.push(kOrders, d));
    ASSERT_EQ(provider->orders().size(), 2u);
    EXPECT_EQ(provider->orders()[0].id, 1);
    EXPECT_EQ(provider->orders()[1].id, 3);
    // An order that is left out gets no item query either, so the number of item queries equals
    // the number of listed orders.
    EXPECT_TRUE(provider->hasItemSubscription(1));
    EXPECT_FALSE(provider->hasItemSubscription(2));
    EXPECT_EQ(provider->itemSubscriptionCount(), 2u);
}

TEST_F(OrderProviderTest, OwnPhoneNumberIsHiddenFromTheUserName)
{
    init();
    orders({{1, "placed", 0, 0, 1, "Ravi (9876543210)"}});
    ASSERT_EQ(provider->orders().size(), 1u);
    // The number equals the phone in the preferences. The brackets and the space before them go
    // with it, leaving the bare name.
    EXPECT_EQ(provider->orders()[0].userName, QStringLiteral("Ravi"));
}

TEST_F(OrderProviderTest, VanishedOrderForgetsItsItemsAndCancelsItsQuery)
{
    init();
    orders({{1}, {2}});
    items(1, itemDocs(1, 10, 2));
    EXPECT_EQ(provider->getOrderItems(1).size(), 2u);
    EXPECT_EQ(db.activeCount(itemsKey(1)), 1);
    // The new result lacks order 1. Its cached items and its item query have to go together, or
    // the cache would keep items of an order that is no longer listed.
    orders({{2}});
    EXPECT_TRUE(provider->getOrderItems(1).empty());
    EXPECT_EQ(db.activeCount(itemsKey(1)), 0);
    EXPECT_FALSE(provider->hasItemSubscription(1));
    // An order that was not listed at any time gives an empty list and no exception.
    EXPECT_TRUE(provider->getOrderItems(99).empty());
}

TEST_F(OrderProviderTest, NotesOnlyChangeIsStoredWithoutNotifying)
{
    init();
    orders({{1}});
    items(1, {itemDoc(10, 1)});
    const int before = notified;
    items(1, {itemDoc(10, 1, "placed", "no sugar")});
    // The silent change must still reach the cache. Skipping the store along with the notification
    // would leave readers with the old notes.
    EXPECT_EQ(notified, before);
    EXPECT_EQ(provider->getOrderItems(1)[0].notes, QStringLiteral("no sugar"));
    items(1, {itemDoc(10, 1, "ready")});
    // One more than before covers both pushes: the notes added nothing and the status change added
    // one.
    EXPECT_EQ(notified, before + 1);
}

// ---- change detection: one row per situation --------------------------------

namespace {
// A step pushes either orders or items. The optional tells an empty order list, which is a real
// snapshot, from no orders push at all; when orders is set the item fields are ignored. The clock
// advances before the push.
struct Step {
    double advanceSeconds = 0;
    std::optional<std::vector<O>> orders;
    int64_t itemsOrder = 0;
    std::vector<StoredDocument> items;
};
// The expected texts are what the sink records: order:id, status:id:old:new:user and
// items:order:ids. The name becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
struct DetectionRow {
    const char *name;
    std::vector<O> startup;  // first snapshot at start-up; then the window closes
    std::vector<Step> steps;
    QStringList expected;
    bool stayInStartupWindow = false;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DetectionRow. Failures then show the row's name and not its raw bytes.
void PrintTo(const DetectionRow &r, std::ostream *os) { *os << r.name; }
Step ordersStep(std::vector<O> o, double advance = 0) { Step s; s.advanceSeconds = advance; s.orders = std::move(o); return s; }
Step itemsStep(int64_t orderId, std::vector<StoredDocument> d, double advance = 0) { Step s; s.advanceSeconds = advance; s.itemsOrder = orderId; s.items = std::move(d); return s; }
}  // namespace

class ChangeDetection : public OrderProviderTest, public ::testing::WithParamInterface<DetectionRow> {};

TEST_P(ChangeDetection, HandsOverExactlyTheExpectedNotifications)
{
    const DetectionRow &row = GetParam();
    init();
    // An empty startup list is still pushed, as an empty first snapshot; the last row depends on
    // that.
    orders(row.startup);
    if (!row.stayInStartupWindow)
        advance(31);
    for (const Step &s : row.steps) {
        advance(s.advanceSeconds);
        if (s.orders)
            orders(*s.orders);
        else
            items(s.itemsOrder, s.items);
    }
    // The whole list is compared in order, so a surplus or repeated notification fails a row just
    // as a missing one does.
    EXPECT_EQ(sink.calls, row.expected);
}

// Several rows come in pairs around a limit. A status change 3 seconds after the new order is
// suppressed and one after 6 seconds is not. Ages are written less 31 because the start-up step
// adds 31 seconds: 100 - 31 gives an order 100 seconds old when its items arrive, which stays
// silent, and 130 - 31 gives one of 130 seconds, whose thirteenth item, id 22, is announced.
INSTANTIATE_TEST_SUITE_P(Rows, ChangeDetection, ::testing::Values(
    [] {
        DetectionRow r{"startup_with_twenty_open_orders_is_silent", {}, {}, {}, true};
        for (int i = 1; i <= 20; ++i) r.startup.push_back({i});
        // Twenty steps of half a second take ten seconds, so the item snapshots arrive within the
        // start-up window, which this row leaves open. Item ids start at a hundred times the order
        // id and do not overlap between orders.
        for (int i = 1; i <= 20; ++i) r.steps.push_back(itemsStep(i, itemDocs(i, i * 100, 3), 0.5));
        return r;
    }(),
    DetectionRow{"new_placed_order_once", {{1}}, {ordersStep({{2}, {1}}), ordersStep({{2}, {1}}, 1)}, {"order:2"}},
    DetectionRow{"order_arriving_paid_in_any_case_is_silent", {{1}}, {ordersStep({{2, "paid"}, {3, "PAID"}, {1}})}, {}},
    DetectionRow{"placed_to_accepted_then_paid", {{1}},
        {ordersStep({{1, "accepted"}}), ordersStep({{1, "paid"}}, 10)}, {"status:1:placed:accepted:Asha"}},
    DetectionRow{"status_change_three_seconds_after_new_order_is_suppressed", {{1}},
        {ordersStep({{2}, {1}}), ordersStep({{2, "accepted"}, {1}}, 3)}, {"order:2"}},
    DetectionRow{"status_change_six_seconds_after_new_order_is_handed_over", {{1}},
        {ordersStep({{2}, {1}}), ordersStep({{2, "accepted"}, {1}}, 6)}, {"order:2", "status:2:placed:accepted:Asha"}},
    DetectionRow{"delivery_charge_only_change_is_silent", {{1}}, {ordersStep({{1, "placed", 0, 40}})}, {}},
    DetectionRow{"new_order_with_four_items_announces_the_order_only", {{1}},
        {ordersStep({{2}, {1}}), itemsStep(2, itemDocs(2, 20, 4), 1)}, {"order:2"}},
    DetectionRow{"fourth_item_on_a_listed_order", {{1}},
        {itemsStep(1, itemDocs(1, 10, 3)), itemsStep(1, itemDocs(1, 10, 4), 1)}, {"items:1:13"}},
    DetectionRow{"thirteenth_item_on_a_young_order_is_silent", {{1, "placed", 100 - 31}},
        {itemsStep(1, itemDocs(1, 10, 12)), itemsStep(1, itemDocs(1, 10, 13))}, {}},
    DetectionRow{"thirteenth_item_on_an_older_order", {{1, "placed", 130 - 31}},
        {itemsStep(1, itemDocs(1, 10, 12)), itemsStep(1, itemDocs(1, 10, 13))}, {"items:1:22"}},
    DetectionRow{"item_added_to_a_paid_order_is_silent", {{1, "paid"}},
        {itemsStep(1, itemDocs(1, 10, 2)), itemsStep(1, itemDocs(1, 10, 3), 1)}, {}},
    DetectionRow{"after_an_empty_first_snapshot_the_items_are_announced_instead", {},
        {ordersStep({{5}}), itemsStep(5, itemDocs(5, 50, 2), 1)}, {"items:5:50,51"}}
), [](const ::testing::TestParamInfo<DetectionRow> &info) { return std::string(info.param.name); });

// ---- failures and retries -------------------------------------------------

TEST_F(OrderProviderTest, ListenerErrorShowsConnectionErrorAndRestarts)
{
    init();
    orders({{1}});
    ASSERT_TRUE(db.fail(kOrders, QStringLiteral("[cloud_firestore/unavailable] down")));
    EXPECT_EQ(provider->error(), QStringLiteral("Connection error: [cloud_firestore/unavailable] down"));
    // The restart comes after a real delay, so the test waits for a second listen. The active
    // count of one then shows that the failed listener was not left beside the new one.
    ASSERT_TRUE(waitUntil([&] { return db.listensOf(kOrders) == 2; }, 5000));
    EXPECT_EQ(db.activeCount(kOrders), 1);
    // A later good snapshot does not clear the error.
    orders({{1}});
    EXPECT_TRUE(provider->error().has_value());
}

TEST_F(OrderProviderTest, ClearAllDataInsideTheRetryDelayCancelsTheRestart)
{
    init();
    ASSERT_TRUE(db.fail(kOrders, QStringLiteral("boom")));
    // The restart is already pending here. Clearing has to cancel it as well as the error, or the
    // orders query would come back for a holder that was just emptied.
    provider->clearAllData();
    EXPECT_FALSE(provider->error().has_value());
    EXPECT_EQ(db.activeTotal(), 0);
    // A condition that stays false turns waitUntil into a plain wait, which gives a restart that
    // was not cancelled time to show up as a second listen.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(db.listensOf(kOrders), 1);
}

TEST_F(OrderProviderTest, OrganizationMismatchStartsNoQuery)
{
    prefs.orgId = 2;
    init();
    EXPECT_EQ(provider->error(), QStringLiteral("Organization ID mismatch: stored=2, requested=1"));
    EXPECT_EQ(db.listensOf(kOrders), 0);
    // A refused initialize must not count as done. Once the stored id matches, the same call
    // clears the error and starts the query.
    prefs.orgId = 1;
    init();
    EXPECT_FALSE(provider->error().has_value());
    EXPECT_EQ(db.listensOf(kOrders), 1);
}

TEST_F(OrderProviderTest, SlugThatWouldReadAnotherPathIsRefused)
{
    // The slug becomes one segment of the collection path. A slash would add segments, and
    // Firestore does not accept double dots or names of the form __x__ as ids.
    for (const char *slug : {"a/b", "..", "", "__x__"}) {
        prefs.slug = QString::fromLatin1(slug);
        // Clearing removes the error of the previous round, so the error checked below comes from
        // the current slug.
        provider->clearAllData();
        init();
        EXPECT_TRUE(provider->error().has_value()) << slug;
        EXPECT_EQ(db.listeners.size(), 0u) << slug;
    }
}

TEST_F(OrderProviderTest, FailedNotificationSetUpStillStartsTheOrdersQuery)
{
    sink.failInitialize = true;
    init();
    // Notifications are optional for the list: when their set-up fails, the query still starts and
    // no error is shown.
    EXPECT_EQ(db.activeCount(kOrders), 1);
    EXPECT_FALSE(provider->error().has_value());
}

TEST_F(OrderProviderTest, ItemQueryErrorRestartsThatItemQuery)
{
    init();
    orders({{1}});
    ASSERT_TRUE(db.fail(itemsKey(1), QStringLiteral("boom")));
    ASSERT_TRUE(waitUntil([&] { return db.listensOf(itemsKey(1)) == 2; }, 5000));
    // Unlike a failure of the orders query, this one is retried without an error text.
    EXPECT_FALSE(provider->error().has_value());
}

// ---- operations -------------------------------------------------------------

TEST_F(OrderProviderTest, AcceptingMirrorsTheItemsAndIsNotAnnouncedWhenTheDatabaseEchoesIt)
{
    liveWith({{1}});
    items(1, {itemDoc(10, 1), itemDoc(11, 1), itemDoc(12, 1, "ready")});
    const Order before = provider->orders()[0];
    // Moving the clock makes the update time checked below differ from the moment the data was
    // loaded.
    advance(2);
    QCoro::waitFor(provider->updateOrderStatus(1, QStringLiteral("accepted")));
    ASSERT_EQ(backend.requests.size(), 1u);
    EXPECT_EQ(backend.requests[0].path, QStringLiteral("orders/1/update_status/"));
    EXPECT_EQ(backend.requests[0].body, (Json{{"status", "accepted"}}));
    Order after = provider->orders()[0];
    EXPECT_EQ(after.status, QStringLiteral("accepted"));
    EXPECT_EQ(after.updatedOn, clock.clock().now());
    // With status and update time put back, comparing the whole order shows that accepting changed
    // no other field.
    after.status = before.status;
    after.updatedOn = before.updatedOn;
    EXPECT_EQ(after, before);
    QStringList statuses;
    for (const auto &i : provider->getOrderItems(1)) statuses << i.status;
    // Only the placed items move to preparing. The ready one is further on and must not be set
    // back.
    EXPECT_EQ(statuses, (QStringList{"preparing", "preparing", "ready"}));
    EXPECT_FALSE(provider->isOrderLoading(1));
    // The local copy already says accepted, so the snapshot brings no difference and the user's
    // own action is not announced.
    orders({{1, "accepted"}});  // the database catches up
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(OrderProviderTest, PayingServesPreparingAndReadyItems)
{
    liveWith({{1}});
    items(1, {itemDoc(10, 1, "placed"), itemDoc(11, 1, "preparing"), itemDoc(12, 1, "ready"), itemDoc(13, 1, "cancelled")});
    QCoro::waitFor(provider->updateOrderStatus(1, QStringLiteral("paid")));
    QStringList statuses;
    for (const auto &i : provider->getOrderItems(1)) statuses << i.status;
    // Paying moves preparing and ready items to served; a placed item and a cancelled one keep
    // their status.
    EXPECT_EQ(statuses, (QStringList{"placed", "served", "served", "cancelled"}));
}

TEST_F(OrderProviderTest, EchoBeforeTheAnswerIsHandedOverLikeAnyChange)
{
    liveWith({{1}});
    backend.delayMs = 100;
    // A QCoro task starts running at once and pauses at the delayed back end, so the request is
    // out when the next line pushes the snapshot.
    auto task = provider->updateOrderStatus(1, QStringLiteral("accepted"));
    orders({{1, "accepted"}});
    QCoro::waitFor(std::move(task));
    // The local status was still placed when the snapshot came in, so it looks like a change made
    // elsewhere. The later answer adds no second notification.
    EXPECT_EQ(sink.calls, (QStringList{"status:1:placed:accepted:Asha"}));
}

TEST_F(OrderProviderTest, RefusedStatusChangeIsRecordedAndReachesTheCaller)
{
    liveWith({{1}});
    backend.failWith = QStringLiteral("Invalid status transition from placed to paid");
    // Starts as true, so the check below passes only if a notification arrives after the loading
    // mark has been removed. A view that redraws on that signal would otherwise keep showing the
    // order as busy.
    bool loadingWhenThrown = true;
    QObject::connect(provider.get(), &OrderProvider::changed, [&] { loadingWhenThrown = provider->isOrderLoading(1); });
    const auto failure = QCoro::waitFor(failureOf(provider->updateOrderStatus(1, QStringLiteral("paid"))));
    EXPECT_EQ(failure, QStringLiteral("Invalid status transition from placed to paid"));
    EXPECT_FALSE(loadingWhenThrown);
    // The local status is changed only after the back end agrees, so a refusal leaves nothing to
    // roll back.
    EXPECT_EQ(provider->orders()[0].status, QStringLiteral("placed"));
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update order status: Exception: Invalid status transition from placed to paid"));
}

TEST_F(OrderProviderTest, ItemStatusChangeWinsForTenSecondsThenTheDatabaseDoes)
{
    liveWith({{1}});
    items(1, {itemDoc(10, 1)});
    EXPECT_TRUE(QCoro::waitFor(provider->updateOrderItemStatus(10, 1, QStringLiteral("preparing"), true)));
    EXPECT_EQ(backend.requests[0].path, QStringLiteral("orders/1/items/10/update_status/"));
    EXPECT_EQ(backend.requests[0].body, (Json{{"status", "preparing"}, {"auto_transition", true}}));
    // Nine seconds after the change the snapshot still says placed, as a copy read before the
    // write would, and the local status holds. Two seconds later, at eleven, the same status from
    // the database wins.
    advance(9);
    items(1, {itemDoc(10, 1, "placed", "old copy")});
    EXPECT_EQ(provider->getOrderItems(1)[0].status, QStringLiteral("preparing"));
    advance(2);
    items(1, {itemDoc(10, 1, "placed", "newer copy")});
    EXPECT_EQ(provider->getOrderItems(1)[0].status, QStringLiteral("placed"));
}

TEST_F(OrderProviderTest, RefusedItemChangeReturnsFalseAndRefreshesOnInvalidTransition)
{
    liveWith({{1}});
    backend.failWith = QStringLiteral("Invalid status transition");
    // In contrast to an order status change, a refused item change does not throw. The caller gets
    // false and the reason is in error().
    EXPECT_FALSE(QCoro::waitFor(provider->updateOrderItemStatus(10, 1, QStringLiteral("served"))));
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update item status: Exception: Invalid status transition"));
    // An invalid transition suggests that the local data is out of date, so the orders query is
    // started again. The other failure below is only recorded, and the count stays at two.
    ASSERT_TRUE(waitUntil([&] { return db.listensOf(kOrders) == 2; }, 5000));

    backend.failWith = QStringLiteral("Server error");
    EXPECT_FALSE(QCoro::waitFor(provider->updateOrderItemStatus(10, 1, QStringLiteral("served"))));
    waitUntil([] { return false; }, 150);
    EXPECT_EQ(db.listensOf(kOrders), 2);
}

// Error texts carry the failure's own text form, whatever its type.
TEST_F(OrderProviderTest, ErrorTextsCarryTheFailuresOwnText)
{
    liveWith({{1}});
    backend.failWithTimeout = true;
    EXPECT_FALSE(QCoro::waitFor(provider->updateOrderItemStatus(10, 1, QStringLiteral("served"))));
    // The timeout brings its own type name in its text, so the word Exception is not put in front
    // of it as it is for a back end refusal.
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update item status: TimeoutException after 0:00:30.000000: Request timed out"));
    EXPECT_TRUE(QCoro::waitFor(failureOf(provider->updateOrderStatus(1, QStringLiteral("paid")))).has_value());
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update order status: TimeoutException after 0:00:30.000000: Request timed out"));
}

TEST_F(OrderProviderTest, RefreshRestartsOnlyTheOrdersQuery)
{
    liveWith({{1}});
    provider->setStatusFilter(QStringLiteral("placed"));
    QCoro::waitFor(provider->refresh());
    EXPECT_EQ(db.listensOf(kOrders), 2);
    EXPECT_EQ(db.activeCount(kOrders), 1);
    // The item query keeps running through the refresh, so the cached items of listed orders need
    // not be loaded again.
    EXPECT_EQ(db.activeCount(itemsKey(1)), 1);
    // The first snapshot after a refresh is compared with the list held before it and is not
    // treated as a new start-up. Order 1 was known and stays silent; order 2 is announced.
    orders({{1}, {2}});  // only what arrived meanwhile is new
    EXPECT_EQ(sink.calls, (QStringList{"order:2"}));
    provider->clearAllData();
    // The filter is a choice of the user and not loaded data, so it survives clearing.
    EXPECT_EQ(provider->statusFilter(), QStringLiteral("placed"));
}

// Sign-out while a request or a refresh is out: its outcome must not reach
// the cleared holder (no error text, no restarted query), though the caller
// of a status change still learns of its failure.
TEST_F(OrderProviderTest, OutcomesArrivingAfterSignOutLeaveTheClearedHolderAlone)
{
    struct Case {
        const char *name;
        bool fail;
    };
    for (const Case c : {Case{"order status, refused", true}, Case{"order status, done", false},
                         Case{"item status, refused", true}, Case{"refresh", false}}) {
        SCOPED_TRACE(c.name);
        // Each round starts the provider afresh, since the round before it ended with a cleared
        // holder.
        liveWith({{1}});
        backend.failWith = c.fail ? QStringLiteral("Server error") : QString();
        backend.delayMs = 50;
        // Listens add up over the rounds, so the check below compares with this count and not with
        // a fixed number.
        const int listensBefore = db.listensOf(kOrders);
        bool done = false;
        std::optional<QString> failure;
        // The coroutine reaches its captures through this closure, so the closure must stay a
        // named local that outlives the task. The start of the case name picks the operation.
        auto run = [&]() -> QCoro::Task<void> {
            const QString name = QString::fromLatin1(c.name);
            if (name.startsWith(QLatin1String("order")))
                failure = co_await failureOf(provider->updateOrderStatus(1, QStringLiteral("paid")));
            else if (name.startsWith(QLatin1String("item")))
                co_await provider->updateOrderItemStatus(10, 1, QStringLiteral("served"));
            else
                co_await provider->refresh();
            done = true;
        };
        auto task = run();
        // The task is paused inside the operation here, so its outcome arrives at a holder that
        // has already been emptied.
        provider->clearAllData();  // sign-out while it is out
        QCoro::waitFor(std::move(task));
        ASSERT_TRUE(done);
        EXPECT_FALSE(provider->error().has_value()) << provider->error().value_or(QString()).toStdString();
        EXPECT_TRUE(provider->orders().empty());
        EXPECT_EQ(db.listensOf(kOrders), listensBefore) << "nothing restarted after sign-out";
        EXPECT_EQ(db.activeCount(kOrders), 0);
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("order"))) {
            // Only the order status change passes its failure on to the caller, so only those
            // cases are checked, both the refused one and the one that succeeds.
            EXPECT_EQ(failure.has_value(), c.fail);
        }
        backend.delayMs = 0;
        backend.failWith.clear();
    }
}

// ---- figures ------------------------------------------------------------------

TEST_F(OrderProviderTest, FiltersCombineAndSortNewestFirst)
{
    init();
    std::vector<StoredDocument> d;
    // Documents are added oldest first, with ages from 50 down to 10 seconds, so the expected 4,
    // 3, 2, 1 cannot come from the order in which they were added.
    auto add = [&](int64_t id, const char *status, const char *type, int64_t table, int64_t age) {
        StoredDocument doc = orderDoc({id, status, age});
        doc.data["order_type"] = type;
        doc.data["table_id"] = table;
        d.push_back(doc);
    };
    add(1, "placed", "delivery", 3, 50);
    add(2, "placed", "pickup", 3, 40);
    add(3, "accepted", "delivery", 4, 30);
    add(4, "placed", "delivery", 4, 10);
    ASSERT_TRUE(db.push(kOrders, d));
    // An empty type or table means no restriction, as does the status "all". The row with a
    // capital P expects nothing, because the status filter is case-sensitive.
    struct Row { const char *status; std::optional<QString> type; std::optional<int64_t> table; std::vector<int64_t> ids; };
    const std::vector<Row> rows = {
        {"all", std::nullopt, std::nullopt, {4, 3, 2, 1}},
        {"placed", QStringLiteral("delivery"), std::nullopt, {4, 1}},
        {"placed", std::nullopt, 3, {2, 1}},
        {"accepted", QStringLiteral("pickup"), std::nullopt, {}},
        {"Placed", std::nullopt, std::nullopt, {}},
    };
    for (const Row &r : rows) {
        provider->setStatusFilter(QString::fromLatin1(r.status));
        provider->setOrderTypeFilter(r.type);
        provider->setTableFilter(r.table);
        std::vector<int64_t> ids;
        for (const Order &o : provider->filteredOrders()) ids.push_back(o.id);
        EXPECT_EQ(ids, r.ids) << r.status;
    }
    // The last row left a filter that matches no order, yet the counts are complete: they come
    // from all listed orders and not from the filtered ones.
    const auto counts = provider->allOrderCounts();
    EXPECT_EQ(counts.at(QStringLiteral("placed")), 3);
    EXPECT_EQ(counts.at(QStringLiteral("accepted")), 1);
    // A status without orders has no entry at all, so at() would throw for it; callers must look
    // before they read.
    EXPECT_EQ(counts.count(QStringLiteral("paid")), 0u);
}

TEST_F(OrderProviderTest, TodayCountsEveryStatusStrictlyAfterMidnight)
{
    // Midnight is taken in the system's time zone. The times below carry +05:30, so in another
    // zone the day would begin elsewhere and the figures would differ.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Asia/Kolkata"));
    init();
    std::vector<StoredDocument> d;
    auto add = [&](int64_t id, const char *created, const char *status, double total) {
        StoredDocument doc = orderDoc({id, status});
        doc.data["created_on"] = FirestoreValue::timestamp(at(created));
        doc.data["total_amount"] = total;
        d.push_back(doc);
    };
    // This time is later than the test clock's noon and still counts, so the day has a lower limit
    // but no cut-off at the present moment.
    add(1, "2026-03-10T23:59:00+05:30", "placed", 100);
    add(2, "2026-03-10T00:00:00+05:30", "placed", 1000);  // exactly midnight: left out
    add(3, "2026-03-09T22:00:00+05:30", "paid", 10000);   // yesterday
    add(4, "2026-03-10T09:00:00+05:30", "cancelled", 50);
    ASSERT_TRUE(db.push(kOrders, d));
    const Json today = provider->todayPerformance();
    EXPECT_EQ(today["total_orders"], 2);
    // 100 from order 1 and 50 from the cancelled order 4. The amounts are far apart, so a wrongly
    // included order shows at once: the midnight one would give 1150, yesterday's 10150.
    EXPECT_DOUBLE_EQ(today["total_final_amount"].get<double>(), 150);
    EXPECT_EQ(today["summary"], (Json{{"total_orders", 2}, {"total_final_amount", 150.0}}));
}

TEST_F(OrderProviderTest, TotalsOfAListedOrderAndNothingForAnUnlistedOne)
{
    init();
    StoredDocument o = orderDoc({1});
    o.data["discount"] = 10.0;
    o.data["delivery_charge"] = 30.0;
    o.data["used_credits"] = 5;
    ASSERT_TRUE(db.push(kOrders, {o}));
    StoredDocument a = itemDoc(10, 1);
    // The line total already contains the tax: 105 less 5 gives the subtotal of 100. That is why
    // the final amount does not add the tax again.
    a.data["line_total"] = 105.0;
    a.data["gst"] = 5.0;
    a.data["quantity"] = 2;
    // The capital letter is deliberate: the status is matched in any case here, and the item's 20
    // stays out of the total.
    StoredDocument b = itemDoc(11, 1, "Cancelled");
    items(1, {a, b});
    const auto totals = provider->calculateOrderTotals(1);
    ASSERT_TRUE(totals.has_value());
    EXPECT_DOUBLE_EQ(totals->total, 105);
    EXPECT_DOUBLE_EQ(totals->tax, 5);
    EXPECT_DOUBLE_EQ(totals->subtotal, 100);
    EXPECT_EQ(totals->items, 2);
    // The active figure counts rows and not pieces, since the remaining item has a quantity of 2.
    EXPECT_EQ(totals->active, 1);
    // The order's own total_amount of 100 plays no part; the result is built from the items and
    // the order's charge, discount and credits.
    EXPECT_DOUBLE_EQ(totals->finalAmount, 120);  // 30 + 105 - 10 - 5
    EXPECT_FALSE(provider->calculateOrderTotals(42).has_value());
}

TEST_F(OrderProviderTest, TickNotifiesAtMostEveryTwoSeconds)
{
    // Set before init, so that the provider starts with the short tick.
    provider->setTimings({20, 50, 10, 30});
    init();
    const int before = notified;
    // Many ticks fit into this real wait, but the limit of two seconds is measured on the test
    // clock, so only the first one notifies.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(notified, before + 1);  // the clock stands still
    // Two seconds on the test clock are enough, so the limit is inclusive, and the next tick
    // notifies once more.
    advance(2);
    ASSERT_TRUE(waitUntil([&] { return notified == before + 2; }, 2000));
}

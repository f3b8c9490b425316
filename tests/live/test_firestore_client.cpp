// Our Cloud Firestore client against the emulator started by the test run.
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <memory>
#include <optional>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Records every snapshot and error of one subscription.
struct Recorder {
    std::vector<std::vector<StoredDocument>> snapshots;
    std::vector<QString> errors;
    // Ids of the newest snapshot in its order. The result is empty both before the first snapshot
    // and after an empty one, so tests that care about the difference check `snapshots` itself.
    std::vector<QString> lastIds() const
    {
        std::vector<QString> ids;
        if (!snapshots.empty())
            for (const auto &d : snapshots.back()) ids.push_back(d.id);
        return ids;
    }
};

class FirestoreClientTest : public ::testing::Test {
protected:
    // Each test gets a project id of its own and clears that project, so documents left by another
    // test cannot appear in its snapshots.
    void SetUp() override
    {
        host = firestoreEmulatorHost();
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        rest = std::make_unique<EmulatorRest>(host, uniqueProjectId("client"));
        ASSERT_TRUE(rest->clear());
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
    }
    // Destroys the client while `context` still exists. Left to the members' reverse destruction
    // order, `context` would go first, being declared last.
    void TearDown() override { db.reset(); }

    // The handlers hold a reference to `r`, so the recorder must outlive the subscription. Tests
    // declare it first, which makes the subscription go before it at the end of the scope.
    std::unique_ptr<DocumentSubscription> listen(const CollectionQuery &q, Recorder &r)
    {
        return db->listen(q, &context,
            [&r](const std::vector<StoredDocument> &docs) { r.snapshots.push_back(docs); },
            [&r](const QString &e) { r.errors.push_back(e); });
    }

    QString host;
    std::unique_ptr<EmulatorRest> rest;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    QObject context;
};

// No filter, only an order on table_number. Firestore leaves out documents that lack the ordered
// field, so tests have to write it for a document to show up.
CollectionQuery tablesQuery(bool descending = false)
{
    return {QStringLiteral("tables/acme"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), descending}}};
}

}  // namespace

TEST_F(FirestoreClientTest, FirstSnapshotArrivesEvenWhenEmpty)
{
    Recorder r;
    auto sub = listen(tablesQuery(), r);
    ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }));
    // An empty collection has to be reported as a snapshot with no documents; otherwise a listener
    // could not tell "nothing there" from "not loaded yet".
    EXPECT_TRUE(r.snapshots.front().empty());
    EXPECT_TRUE(r.errors.empty());
}

TEST_F(FirestoreClientTest, OrderMatchesTheServersOwnQueryOrder)
{
    // Mixed types: numbers before strings, strings bytewise, ties by name,
    // documents without the field left out.
    const std::vector<std::pair<QString, RestJson>> docs = {
        {"t01", fsInt(2)}, {"t02", fsString("10")}, {"t03", fsString("2")}, {"t04", fsDouble(1.5)},
        {"t05", fsInt(2)}, {"t06", fsNull()}, {"t07", fsBool(true)}, {"t08", fsString("OWNER")},
        {"t09", fsTimestampMicros(1700000000000000)}, {"t10", fsString("a")}, {"t11", fsDouble(-3)},
        {"t12", fsArray({fsInt(1)})}, {"t13", fsMap({{"x", fsInt(1)}})}, {"t14", fsString("é")}};
    for (const auto &[id, value] : docs)
        ASSERT_TRUE(rest->putDocument("tables/acme/tables/" + id, {{"table_number", value}, {"id", fsString(id)}}));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/t99", {{"capacity", fsInt(4)}}));  // no table_number

    for (const bool descending : {false, true}) {
        const RestJson sq = {{"from", {{{"collectionId", "tables"}}}},
            {"orderBy", {{{"field", {{"fieldPath", "table_number"}}}, {"direction", descending ? "DESCENDING" : "ASCENDING"}}}}};
        // The expected order comes from the emulator's own query rather than a list written by
        // hand, so the test holds the client's sorting to the server's. Both directions are tried,
        // with t01 and t05 tied on the value 2.
        const std::vector<QString> expected = rest->runQueryIds(QStringLiteral("tables/acme"), sq);
        // Exactly the 14 documents with a table_number come back. A count of 15 would mean t99,
        // which has none, was included.
        ASSERT_EQ(expected.size(), docs.size());
        Recorder r;
        auto sub = listen(tablesQuery(descending), r);
        ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }));
        EXPECT_EQ(r.lastIds(), expected) << (descending ? "descending" : "ascending");
        // The stored `id` field repeats the document's name, so this catches a snapshot that pairs
        // a name with another document's data.
        EXPECT_EQ(r.snapshots.back()[0].data["id"], r.snapshots.back()[0].id.toStdString());
    }
}

TEST_F(FirestoreClientTest, FilteredQueryFollowsDocumentsInAndOutOfTheWindow)
{
    // Times are in microseconds: milliseconds times 1000, and a day is 86400000000. Orders 1 and 2
    // are one and two days old, order 3 is nine days old, and order 4 has a string where the
    // others have a timestamp.
    const int64_t now = QDateTime::currentMSecsSinceEpoch() * 1000;
    const int64_t day = 86400LL * 1000000;
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/1", {{"id", fsInt(1)}, {"created_on", fsTimestampMicros(now - day)}}));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/2", {{"id", fsInt(2)}, {"created_on", fsTimestampMicros(now - 2 * day)}}));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/3", {{"id", fsInt(3)}, {"created_on", fsTimestampMicros(now - 9 * day)}}));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4", {{"id", fsInt(4)}, {"created_on", fsString("2030-01-01")}}));

    const int64_t start = now - 7 * day;
    // Splits microseconds into seconds and nanoseconds: 1700000000123000 gives 1700000000 s and
    // 123000 * 1000 = 123000000 ns. The remainder is below 1000000, so the product stays within 32
    // bits.
    CollectionQuery q{QStringLiteral("orders/acme"), QStringLiteral("orders"),
        {{QStringLiteral("created_on"), FieldFilter::Op::GreaterThanOrEqual, DocumentTimestamp{start / 1000000, int32_t(start % 1000000) * 1000}}},
        {{QStringLiteral("created_on"), true}}};
    Recorder r;
    auto sub = listen(q, r);
    ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }));
    // Newest first, as the order is descending. Order 3 lies before the seven-day start, and order
    // 4 is left out because a range filter only matches values of the same type as its bound.
    EXPECT_EQ(r.lastIds(), (std::vector<QString>{"1", "2"}));

    // A new order arrives first; then order 1 moves back out of the window.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/5", {{"id", fsInt(5)}, {"created_on", fsTimestampMicros(now)}}));
    ASSERT_TRUE(waitUntil([&] { return r.lastIds() == std::vector<QString>{"5", "1", "2"}; })) << r.lastIds().size();
    // Rewritten as eight days old, order 1 no longer matches the filter although the document
    // still exists. The client must drop it from the list without a deletion having taken place.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/1", {{"id", fsInt(1)}, {"created_on", fsTimestampMicros(now - 8 * day)}}));
    ASSERT_TRUE(waitUntil([&] { return r.lastIds() == std::vector<QString>{"5", "2"}; }));
    const auto &last = r.snapshots.back();
    EXPECT_EQ(last[0].path, QStringLiteral("orders/acme/orders/5"));
    // The same split of microseconds as for the filter, checked on the way back, so a loss of
    // precision below a second would show in the nanos.
    EXPECT_EQ(last[0].data["created_on"]["$timestamp"]["seconds"], now / 1000000);
    EXPECT_EQ(last[0].data["created_on"]["$timestamp"]["nanos"], (now % 1000000) * 1000);
}

TEST_F(FirestoreClientTest, TargetsAreAddedAndRemovedOnOneStream)
{
    Recorder a, b;
    // The two queries have the same collection id and order and differ only in the parent
    // document, so results delivered to the wrong target would show up in the wrong recorder.
    auto subA = listen({QStringLiteral("orders/acme/orders/1"), QStringLiteral("items"), {}, {{QStringLiteral("created_on"), false}}}, a);
    auto subB = listen({QStringLiteral("orders/acme/orders/2"), QStringLiteral("items"), {}, {{QStringLiteral("created_on"), false}}}, b);
    ASSERT_TRUE(waitUntil([&] { return !a.snapshots.empty() && !b.snapshots.empty(); }));
    EXPECT_EQ(db->activeListenTargets(), 2);
    // Two targets but one connection: the second listen has to join the open stream instead of
    // starting another.
    EXPECT_EQ(db->listenConnections(), 1);

    subA->cancel();
    // Read straight after cancel() with no wait, so the count must drop at once and not when the
    // server confirms the removal.
    EXPECT_EQ(db->activeListenTargets(), 1);
    const size_t seenA = a.snapshots.size();
    // Written to the cancelled query's collection before the one still listened to. Once i2 has
    // arrived for `b`, the stream is known to have kept working after the removal.
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/1/items/i1", {{"created_on", fsTimestampMicros(1)}}));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/2/items/i2", {{"created_on", fsTimestampMicros(1)}}));
    ASSERT_TRUE(waitUntil([&] { return b.lastIds() == std::vector<QString>{"i2"}; }));
    // A later target on the same stream still works.
    Recorder c;
    // Repeats the cancelled query, so the new target must report i1, written while nobody listened
    // there. The count of `a` is compared only after that, giving stray deliveries time to show.
    auto subC = listen({QStringLiteral("orders/acme/orders/1"), QStringLiteral("items"), {}, {{QStringLiteral("created_on"), false}}}, c);
    ASSERT_TRUE(waitUntil([&] { return c.lastIds() == std::vector<QString>{"i1"}; }));
    EXPECT_EQ(a.snapshots.size(), seenA);
    EXPECT_EQ(db->listenConnections(), 1);
    subB.reset();  // destroying cancels
    EXPECT_EQ(db->activeListenTargets(), 1);
}

TEST_F(FirestoreClientTest, ReconnectsAfterTheStreamBreaks)
{
    Recorder r;
    auto sub = listen(tablesQuery(), r);
    ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }));
    db->dropListenConnection();
    // Written just after the stream was dropped, so the client has to end up with this document
    // whether it arrives with the first results of the new stream or as a later change.
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/7", {{"table_number", fsString("7")}}));
    db->enableNetwork();
    ASSERT_TRUE(waitUntil([&] { return r.lastIds() == std::vector<QString>{"7"}; }));
    // At least 2, not exactly 2, because more than one attempt may be needed. The empty error list
    // below shows that a break the client recovers from is not reported to the listener.
    EXPECT_GE(db->listenConnections(), 2);
    EXPECT_TRUE(r.errors.empty());
}

// Closing the database must never wait forever on its stream, whatever the
// stream is doing: connecting, live, or just broken and being wound up.
TEST_F(FirestoreClientTest, ClosingNeverHangsWhateverTheStreamIsDoing)
{
    for (int round = 0; round < 12; ++round) {  // at most 8 waits of 20 s: within the 300 s limit
        SCOPED_TRACE(round);
        auto own = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
        Recorder r;
        auto sub = own->listen(tablesQuery(), &context, [&](const auto &d) { r.snapshots.push_back(d); }, [&](const QString &e) { r.errors.push_back(e); });
        // The remainder picks the state at closing: 0 closes right after listen without waiting, 1
        // closes with a live stream, 2 closes just after the stream was dropped. Twelve rounds
        // give four of each.
        if (round % 3 != 0) {
            ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }));
        }
        if (round % 3 == 2)
            own->dropListenConnection();  // closed while the reader winds the call up
        sub.reset();
        own.reset();  // returns: the test would hang here otherwise
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST_F(FirestoreClientTest, GetDocumentReadsOneOrReportsItMissing)
{
    ASSERT_TRUE(rest->putDocument("app_version/windows", {{"version", fsString("1.2.3")}, {"build", fsInt(42)}}));
    std::optional<StoredDocument> found;
    bool gotFound = false, gotMissing = false;
    // Starts out holding a document, so the final check passes only if the handler really
    // delivered an empty result. The error handlers do nothing, so a failed read shows up as a
    // timeout of the wait below.
    std::optional<StoredDocument> missing = StoredDocument{};
    db->getDocument(QStringLiteral("app_version/windows"), &context, [&](const auto &d) { found = d; gotFound = true; }, [](const QString &) {});
    db->getDocument(QStringLiteral("app_version/linux"), &context, [&](const auto &d) { missing = d; gotMissing = true; }, [](const QString &) {});
    ASSERT_TRUE(waitUntil([&] { return gotFound && gotMissing; }));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, QStringLiteral("windows"));
    EXPECT_EQ(found->data["version"], "1.2.3");
    EXPECT_EQ(found->data["build"], 42);
    EXPECT_FALSE(missing.has_value());
}

// A read's answer comes on gRPC's own thread, which lets go of the read's
// handlers and of the call after handing the answer over. A client closed in
// that moment must still be the last to hold its connection, never that
// thread: tearing the connection down there frees the queue the thread is
// still polling. Handlers that are slow to go off the main thread hold the
// thread in that moment while the client closes.
TEST_F(FirestoreClientTest, ClientClosedAsAReadIsAnsweredIsTheLastToHoldItsConnection)
{
    // Sleeps only when destroyed away from the main thread, so copies made and dropped while the
    // handler is passed in on the main thread cost no time.
    struct SlowToGoOffTheMainThread {
        ~SlowToGoOffTheMainThread()
        {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                QThread::msleep(300);
        }
    };
    ASSERT_TRUE(rest->putDocument("app_version/windows", {{"version", fsString("1.2.3")}}));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto reader = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
        std::optional<StoredDocument> found;
        bool answered = false;
        // The capture ties the delay to the handler's lifetime: whichever thread destroys the
        // handler runs the destructor above. An error also sets `answered`, so a failed read ends
        // the wait and is caught by the check on `found`.
        reader->getDocument(QStringLiteral("app_version/windows"), &context,
            [&, slow = SlowToGoOffTheMainThread{}](const auto &d) { found = d; answered = true; },
            [&](const QString &) { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        // Closed as soon as the answer is seen, to fall within the 300 ms in which the other
        // thread may still be letting go of the handler.
        reader.reset();
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->data["version"], "1.2.3");
        // gRPC's thread lets go of the handlers and the call meanwhile.
        QThread::msleep(1000);
    }
}

TEST_F(FirestoreClientTest, UnconfiguredClientReportsAnErrorInsteadOfHanging)
{
    // Built without settings, so it has no server to reach. The listen must still end in a call to
    // the error handler, as a caller waiting for a first snapshot would otherwise wait without
    // end.
    firestore::FirestoreDocumentDatabase bare;
    Recorder r;
    auto sub = bare.listen(tablesQuery(), &context, [&](const auto &d) { r.snapshots.push_back(d); }, [&](const QString &e) { r.errors.push_back(e); });
    ASSERT_TRUE(waitUntil([&] { return !r.errors.empty(); }));
    EXPECT_TRUE(r.snapshots.empty());
}

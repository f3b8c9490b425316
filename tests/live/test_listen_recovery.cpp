// Our Cloud Firestore client when its connection to the emulator breaks: the
// connection runs through a relay the test controls, which closes it, closes
// it part-way through a result set, or freezes it.
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/tcp_relay.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

struct Recorder {
    std::vector<size_t> sizes;  // of every snapshot, in order
    std::vector<QString> ids;   // of the last one
    std::vector<QString> errors;
};

class ListenRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString host = firestoreEmulatorHost();
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        rest = std::make_unique<EmulatorRest>(host, uniqueProjectId("recovery"));
        ASSERT_TRUE(rest->clear());
        relay = std::make_unique<TcpRelay>(host);
        ASSERT_TRUE(relay->isListening());
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), relay->hostPort(), false, {}});
    }
    void TearDown() override
    {
        db.reset();
        relay.reset();
    }

    std::unique_ptr<DocumentSubscription> listen(const QString &parent, Recorder &r)
    {
        CollectionQuery q{parent, QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
        return db->listen(q, &context,
            [&r](const std::vector<StoredDocument> &docs) {
                r.sizes.push_back(docs.size());
                r.ids.clear();
                for (const auto &d : docs)
                    r.ids.push_back(d.id);
            },
            [&r](const QString &e) { r.errors.push_back(e); });
    }

    // `count` tables below `parent`, each with some padding so that a whole
    // result set spans many network reads.
    bool seed(const QString &parent, int count, int from = 0)
    {
        std::vector<std::pair<QString, RestJson>> docs;
        for (int i = from; i < from + count; ++i)
            docs.push_back({QStringLiteral("%1/tables/t%2").arg(parent).arg(i, 4, 10, QLatin1Char('0')),
                            {{"table_number", fsInt(i)}, {"note", fsString(QString(200, QLatin1Char('x')))}}});
        return rest->putDocuments(docs);
    }

    std::unique_ptr<EmulatorRest> rest;
    std::unique_ptr<TcpRelay> relay;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    QObject context;
};

}  // namespace

TEST_F(ListenRecoveryTest, StreamClosedUnderItIsOpenedAgainWithoutLosingAChange)
{
    Recorder r;
    auto sub = listen(QStringLiteral("tables/acme"), r);
    ASSERT_TRUE(waitUntil([&] { return !r.sizes.empty(); }));
    const int connections = db->listenConnections();

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The write lands while the client has no connection at all. (Written
        // while the client is registering its query again, the emulator can
        // leave the new stream without the write: a fault of the emulator,
        // which a real server does not share.)
        relay->holdNewConnections(true);
        relay->cutAll();
        ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/acme/tables/n%1").arg(round), {{"table_number", fsInt(round)}}));
        relay->holdNewConnections(false);
        ASSERT_TRUE(waitUntil([&] { return r.ids.size() == size_t(round); }, 30000)) << r.ids.size();
    }
    EXPECT_GE(db->listenConnections(), connections + 3);
    EXPECT_TRUE(r.errors.empty());
}

// The emulator answers a write with the whole result set again (a reset of
// the target). A connection lost part-way through must never make the part
// that came look like the whole.
TEST_F(ListenRecoveryTest, ConnectionLostPartWayThroughAResultSetNeverHandsOutPartOfIt)
{
    constexpr int kTables = 300;
    ASSERT_TRUE(seed(QStringLiteral("tables/acme"), kTables));
    Recorder r;
    auto sub = listen(QStringLiteral("tables/acme"), r);
    ASSERT_TRUE(waitUntil([&] { return !r.sizes.empty() && r.sizes.back() == kTables; }, 60000));

    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        // Cut a few kilobytes into what the server sends next: the answer to
        // the write below.
        relay->cutAfterServerBytes(2000 + round * 7000);
        ASSERT_TRUE(seed(QStringLiteral("tables/acme"), 1, kTables + round - 1));
        ASSERT_TRUE(waitUntil([&] { return !r.sizes.empty() && r.sizes.back() == size_t(kTables + round); }, 60000))
            << (r.sizes.empty() ? 0 : r.sizes.back());
    }
    // Every set handed out was whole: the first one and then one more table each time.
    for (const size_t n : r.sizes)
        EXPECT_TRUE(n >= kTables && n <= kTables + 4) << n;
    EXPECT_TRUE(std::is_sorted(r.sizes.begin(), r.sizes.end()));
    EXPECT_GE(db->listenConnections(), 2);
    EXPECT_TRUE(r.errors.empty());
}

// A connection that stays open but over which nothing comes any more (a
// server or network that hangs) is given up, and the queries carry on over
// a new one.
TEST_F(ListenRecoveryTest, FrozenConnectionIsGivenUpAndTheQueriesCarryOnOverANewOne)
{
    db->setListenTimings(1500ms, 1000ms);
    Recorder first;
    auto subFirst = listen(QStringLiteral("tables/acme"), first);
    ASSERT_TRUE(waitUntil([&] { return !first.sizes.empty(); }));
    const int accepted = relay->connectionsAccepted();

    relay->freezeAll();
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/acme/tables/1"), {{"table_number", fsInt(1)}}));
    // A new query waits for the server's answer, which does not come over
    // the frozen connection.
    Recorder second;
    auto subSecond = listen(QStringLiteral("tables/other"), second);
    ASSERT_TRUE(waitUntil([&] { return second.ids == std::vector<QString>{"1"}; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return first.ids == std::vector<QString>{"1"}; }, 30000));
    EXPECT_GE(db->listenStalls(), 1);
    EXPECT_GT(relay->connectionsAccepted(), accepted) << "a new connection, not a new stream on the frozen one";
    EXPECT_TRUE(first.errors.empty());
    EXPECT_TRUE(second.errors.empty());
}

// A quiet stream whose queries are all current is idle, not stalled.
TEST_F(ListenRecoveryTest, QuietStreamWithEveryQueryCurrentIsLeftOpen)
{
    db->setListenTimings(500ms, 500ms);
    Recorder r;
    auto sub = listen(QStringLiteral("tables/acme"), r);
    ASSERT_TRUE(waitUntil([&] { return !r.sizes.empty(); }));
    const int connections = db->listenConnections();
    waitUntil([] { return false; }, 2500);
    EXPECT_EQ(db->listenStalls(), 0);
    EXPECT_EQ(db->listenConnections(), connections);
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/acme/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(waitUntil([&] { return r.ids == std::vector<QString>{"1"}; }));
}

// A query that asks to hear of a broken connection is ended with an error,
// whichever way the connection broke, and its owner starts it again; a query
// beside it on the same stream is carried over to the next connection as
// before. Started again, the query hands over the whole set as new.
struct Break {
    const char *name;
    void (*breakIt)(TcpRelay &);
    const char *errorHas;
};
void PrintTo(const Break &b, std::ostream *os) { *os << b.name; }

class ListenInterruptionTest : public ListenRecoveryTest, public ::testing::WithParamInterface<Break> {};

TEST_P(ListenInterruptionTest, BrokenConnectionEndsOnlyTheQueriesThatAskToHearOfIt)
{
    db->setListenTimings(1500ms, 1000ms);
    Recorder mended;
    auto subMended = listen(QStringLiteral("tables/acme"), mended);

    struct Followed {
        int states = 0;
        std::vector<QString> ids;
        std::vector<std::pair<DocumentChange::Type, QString>> changes;  // of the last state
        std::vector<QString> errors;
    };
    auto follow = [this](Followed &f) {
        CollectionQuery q{QStringLiteral("tables/other"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
        return db->listenChanges(q, &context,
            [&f](const QuerySnapshot &s) {
                ++f.states;
                f.ids.clear();
                for (const auto &d : s.documents)
                    f.ids.push_back(d->id);
                f.changes.clear();
                for (const auto &c : s.changes)
                    f.changes.push_back({c.type, c.document->id});
            },
            [&f](const QString &e) { f.errors.push_back(e); }, IDocumentDatabase::Interruptions::Report);
    };
    Followed reported;
    auto subReported = follow(reported);
    ASSERT_TRUE(waitUntil([&] { return !mended.sizes.empty() && reported.states == 1; }));

    GetParam().breakIt(*relay);
    // A new query waits for the server's answer (over a frozen connection it
    // never comes: a stall, not an idle stream).
    Recorder probe;
    auto subProbe = listen(QStringLiteral("tables/third"), probe);
    ASSERT_TRUE(waitUntil([&] { return !reported.errors.empty(); }, 30000));
    EXPECT_EQ(reported.errors.size(), 1u);
    EXPECT_TRUE(reported.errors[0].startsWith(QStringLiteral("[cloud_firestore/"))) << reported.errors[0].toStdString();
    EXPECT_TRUE(reported.errors[0].contains(QLatin1String(GetParam().errorHas))) << reported.errors[0].toStdString();

    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/acme/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(waitUntil([&] { return mended.ids == std::vector<QString>{"1"}; }, 30000));
    EXPECT_TRUE(mended.errors.empty());
    EXPECT_EQ(reported.states, 1) << "an ended query hands nothing more out";
    EXPECT_EQ(db->activeListenTargets(), 2);

    // The new query goes to a server done with the writes above: the
    // emulator can garble a stream on which it answers a new query while it
    // still sends changes (the real service does not).
    ASSERT_TRUE(waitUntil([&] { return db->currentListenTargets() == db->activeListenTargets(); }));
    Followed again;
    auto subAgain = follow(again);
    ASSERT_TRUE(waitUntil([&] { return again.states == 1; }, 30000));
    EXPECT_EQ(again.ids, std::vector<QString>{"1"});
    EXPECT_EQ(again.changes, (std::vector<std::pair<DocumentChange::Type, QString>>{{DocumentChange::Type::Added, "1"}}));
    EXPECT_TRUE(again.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ListenInterruptionTest, ::testing::Values(
    Break{"closed", [](TcpRelay &r) { r.cutAll(); }, "unavailable"},
    Break{"frozen", [](TcpRelay &r) { r.freezeAll(); }, "stopped answering"}),
    [](const ::testing::TestParamInfo<Break> &info) { return std::string(info.param.name); });

// The server garbles an answer (the emulator does, when it answers a new
// query while it sends a write's changes on the same stream): the stream is
// given up and every query listened to again from the start, at once. Nothing
// is lost, nothing is handed out twice, and a query that asks to hear of a
// broken connection hears nothing: the connection did not break.
TEST_F(ListenRecoveryTest, GarbledAnswerIsListenedToAgainWithoutAnErrorOrALostChange)
{
    Recorder mended;
    auto subMended = listen(QStringLiteral("tables/acme"), mended);
    int states = 0;
    std::vector<QString> ids;
    std::vector<std::pair<DocumentChange::Type, QString>> changes;  // of the last state
    std::vector<QString> errors;
    CollectionQuery q{QStringLiteral("tables/other"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
    auto subReported = db->listenChanges(q, &context,
        [&](const QuerySnapshot &s) {
            ++states;
            ids.clear();
            for (const auto &d : s.documents)
                ids.push_back(d->id);
            changes.clear();
            for (const auto &c : s.changes)
                changes.push_back({c.type, c.document->id});
        },
        [&](const QString &e) { errors.push_back(e); }, IDocumentDatabase::Interruptions::Report);
    ASSERT_TRUE(waitUntil([&] { return !mended.sizes.empty() && states == 1; }));
    const int accepted = relay->connectionsAccepted();

    // The answer to a write is garbled: the change it carried still arrives,
    // once, as what changed.
    relay->garbleNextServerMessage();
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(waitUntil([&] { return ids == std::vector<QString>{"1"}; }, 30000)) << ids.size();
    EXPECT_EQ(relay->messagesGarbled(), 1);
    EXPECT_EQ(changes, (std::vector<std::pair<DocumentChange::Type, QString>>{{DocumentChange::Type::Added, "1"}}));

    // The answer to a new query is garbled: it still gets its whole set.
    ASSERT_TRUE(seed(QStringLiteral("tables/third"), 5));
    ASSERT_TRUE(waitUntil([&] { return db->currentListenTargets() == db->activeListenTargets(); }));
    relay->garbleNextServerMessage();
    Recorder added;
    auto subAdded = listen(QStringLiteral("tables/third"), added);
    ASSERT_TRUE(waitUntil([&] { return added.ids.size() == 5u; }, 30000)) << added.ids.size();
    EXPECT_EQ(relay->messagesGarbled(), 2);
    EXPECT_EQ(added.sizes, std::vector<size_t>{5}) << "never part of the set";

    // Every query carries on: new writes reach each of them.
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/acme/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/2"), {{"table_number", fsInt(2)}}));
    ASSERT_TRUE(waitUntil([&] { return mended.ids == std::vector<QString>{"1"} && ids == std::vector<QString>{"1", "2"}; }, 30000));
    EXPECT_EQ(changes, (std::vector<std::pair<DocumentChange::Type, QString>>{{DocumentChange::Type::Added, "2"}}));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_TRUE(mended.errors.empty());
    EXPECT_TRUE(added.errors.empty());
    EXPECT_EQ(db->listenGarbles(), 2);
    EXPECT_EQ(relay->connectionsAccepted(), accepted) << "the connection itself was sound";
}

// A garbled length makes the client take what follows for the rest of one
// message that never ends: the stream says nothing more, whether a query
// waits for its answer or every query is current and the stream looks idle.
// It is asked for an answer, found silent while the server answers other
// calls, and listened to again from the start: no change is lost and no query
// hears of a broken connection.
struct Swallow {
    const char *name;
    bool newQuery;  // the garbled answer is a new query's (else a write's)
};
void PrintTo(const Swallow &s, std::ostream *os) { *os << s.name; }

class ListenSwallowTest : public ListenRecoveryTest, public ::testing::WithParamInterface<Swallow> {};

TEST_P(ListenSwallowTest, SwallowedAnswersAreNoticedAndListenedToAgainWithoutAnError)
{
    db->setListenTimings(1500ms, 1000ms, 1000ms);
    std::vector<QString> ids, errors;
    CollectionQuery q{QStringLiteral("tables/other"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
    auto sub = db->listenChanges(q, &context,
        [&](const QuerySnapshot &s) {
            ids.clear();
            for (const auto &d : s.documents)
                ids.push_back(d->id);
        },
        [&](const QString &e) { errors.push_back(e); }, IDocumentDatabase::Interruptions::Report);
    ASSERT_TRUE(waitUntil([&] { return db->currentListenTargets() == 1; }));
    ASSERT_TRUE(seed(QStringLiteral("tables/third"), 3));
    ASSERT_TRUE(waitUntil([&] { return db->currentListenTargets() == 1; }));
    const int accepted = relay->connectionsAccepted();

    relay->garbleNextServerMessage(true);
    Recorder added;
    std::unique_ptr<DocumentSubscription> subAdded;
    if (GetParam().newQuery)
        subAdded = listen(QStringLiteral("tables/third"), added);
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/1"), {{"table_number", fsInt(1)}}));
    ASSERT_TRUE(waitUntil([&] { return ids == std::vector<QString>{"1"} && (!subAdded || added.ids.size() == 3u); }, 30000))
        << ids.size() << " " << added.ids.size();
    EXPECT_EQ(relay->messagesGarbled(), 1);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_TRUE(added.errors.empty());
    EXPECT_EQ(db->listenGarbles(), 1);
    EXPECT_EQ(db->listenStalls(), 0);
    EXPECT_EQ(relay->connectionsAccepted(), accepted) << "the connection itself was sound";

    // The stream carries on, and asking an idle stream for an answer leaves
    // it as it is.
    waitUntil([] { return false; }, 2500);
    ASSERT_TRUE(rest->putDocument(QStringLiteral("tables/other/tables/2"), {{"table_number", fsInt(2)}}));
    ASSERT_TRUE(waitUntil([&] { return ids == std::vector<QString>{"1", "2"}; }, 30000)) << ids.size();
    EXPECT_EQ(db->listenGarbles(), 1);
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ListenSwallowTest, ::testing::Values(
    Swallow{"write_on_an_idle_stream", false},
    Swallow{"answer_to_a_new_query", true}),
    [](const ::testing::TestParamInfo<Swallow> &info) { return std::string(info.param.name); });

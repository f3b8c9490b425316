// TableProvider on an in-memory document database and a scripted back end.
#include "app/providers/table_provider.h"
#include "app/services/session_preferences.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/live/fake_document_database.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Both paths contain the slug that SetUp() puts in the preferences; a test that changes one has to
// change the other, as the fake finds its listeners by path.
const QString kTables = QStringLiteral("tables/acme/tables");
const QString kReservations = QStringLiteral("reservations/acme/reservations");

// Builds a well-formed table document whose id also forms the document's id and path. The occupied
// flag and the reservation are independent, so a table can have both; the reservation names this
// same table in table_ids.
StoredDocument tableDoc(int64_t id, const char *number, bool occupied = false, bool reserved = false)
{
    Json d = Json::object();
    d["id"] = id;
    d["organization_id"] = 1;
    d["table_number"] = number;
    d["capacity"] = 4;
    d["is_occupied"] = occupied;
    d["upcoming_reservations"] = Json::array();
    if (reserved)
        d["upcoming_reservations"].push_back(Json{{"id", 9}, {"table_ids", Json::array({id})}, {"user", "Meera"}});
    return {QString::number(id), QStringLiteral("tables/acme/tables/%1").arg(id), d};
}

QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> task)
{
    std::optional<QString> failure;
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

class TableProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slug is in place before the provider exists. Initialization is left to init(), so a
        // test can first change the preferences or make the database refuse.
        prefs.slug = QStringLiteral("acme");
        provider = std::make_unique<TableProvider>(&db, &backend, &prefs);
    }
    void init() { QCoro::waitFor(provider->initialize()); }

    FakeDocumentDatabase db;
    FakeBackendCalls backend;
    FixedSessionPreferences prefs;
    // Declared last so that it is destroyed first, while the fakes it holds pointers to are still
    // alive.
    std::unique_ptr<TableProvider> provider;
};
}  // namespace

TEST_F(TableProviderTest, StartsBothQueriesInTheirOrder)
{
    init();
    EXPECT_TRUE(provider->isInitialized());
    ASSERT_NE(db.lastQuery(kTables), nullptr);
    EXPECT_EQ(db.lastQuery(kTables)->orderBy[0].field, QStringLiteral("table_number"));
    ASSERT_NE(db.lastQuery(kReservations), nullptr);
    EXPECT_EQ(db.lastQuery(kReservations)->orderBy[0].field, QStringLiteral("reservation_from"));
    EXPECT_TRUE(db.lastQuery(kReservations)->filters.empty());
}

TEST_F(TableProviderTest, CountsLeaveTheOwnerTableOutAndReservedOverlaps)
{
    init();
    // Table 1 is the owner table and drops out, which leaves 2, 3 and 4. Tables 2 and 4 are
    // occupied and only 3 is available, so 1 + 2 = 3. Tables 2 and 3 are reserved, and that count
    // overlaps the other two instead of adding to the total.
    ASSERT_TRUE(db.push(kTables, {tableDoc(1, "owner"), tableDoc(2, "1", true, true), tableDoc(3, "2", false, true),
                                  tableDoc(4, "3", true)}));
    const auto stats = provider->tableStats();
    EXPECT_EQ(stats.at(QStringLiteral("total")), 3);
    EXPECT_EQ(stats.at(QStringLiteral("available")), 1);
    EXPECT_EQ(stats.at(QStringLiteral("occupied")), 2);
    EXPECT_EQ(stats.at(QStringLiteral("reserved")), 2);
    EXPECT_EQ(provider->visibleTables().size(), 3u);
    // The full list still holds the owner table; only visibleTables() and the counts leave it out.
    EXPECT_EQ(provider->tables().size(), 4u);
    // Table 2 is both occupied and reserved, and being occupied decides its text.
    EXPECT_EQ(provider->reservedTables()[0].statusText(), QStringLiteral("Occupied"));
}

TEST_F(TableProviderTest, UnreadableTableIsMissingFromEveryCount)
{
    init();
    StoredDocument bad = tableDoc(5, "9");
    bad.data["capacity"] = "4";  // text where a number belongs
    // One malformed document costs only itself: table 2 from the same snapshot is still listed.
    ASSERT_TRUE(db.push(kTables, {tableDoc(2, "1"), bad}));
    EXPECT_EQ(provider->tables().size(), 1u);
    EXPECT_EQ(provider->tableStats().at(QStringLiteral("total")), 1);
}

TEST_F(TableProviderTest, ListenerErrorKeepsTheListUntilRefresh)
{
    init();
    ASSERT_TRUE(db.push(kTables, {tableDoc(2, "1")}));
    ASSERT_TRUE(db.fail(kTables, QStringLiteral("denied")));
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to load tables: denied"));
    // The error is reported next to the last good list, which is not emptied.
    EXPECT_EQ(provider->tables().size(), 1u);
    EXPECT_EQ(db.listensOf(kTables), 1);  // no retry of its own
    QCoro::waitFor(provider->refreshTables());
    EXPECT_FALSE(provider->error().has_value());
    // The refresh clears the error and listens a second time. The two counts below show that this
    // leaves one active listener for each query, so updates do not arrive twice.
    EXPECT_EQ(db.listensOf(kTables), 2);
    EXPECT_EQ(db.activeCount(kTables), 1);
    EXPECT_EQ(db.activeCount(kReservations), 1);
}

TEST_F(TableProviderTest, InitializeOnceUntilClearAllData)
{
    init();
    // The second call must find the provider initialized and open no further listener.
    init();
    EXPECT_EQ(db.listensOf(kTables), 1);
    // Ends the listeners of both queries and resets the initialized flag, which is what lets the
    // next init() listen again.
    provider->clearAllData();
    EXPECT_FALSE(provider->isInitialized());
    EXPECT_EQ(db.activeTotal(), 0);
    init();
    EXPECT_EQ(db.listensOf(kTables), 2);
}

TEST_F(TableProviderTest, WithoutAnOrganizationNothingStarts)
{
    // Removed after SetUp() but before init(). The failure is kept in error() and not thrown,
    // since waitFor() would rethrow it here and end the test.
    prefs.slug.reset();
    init();
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to initialize tables: Exception: No organization found"));
    EXPECT_FALSE(provider->isInitialized());
    EXPECT_EQ(db.listeners.size(), 0u);
}

TEST_F(TableProviderTest, StartFailureIsRecordedButStillInitialized)
{
    // Refused listens do not come out of init() either. Unlike a missing organization they leave
    // the provider initialized, and the message that remains is the one for the reservations
    // listener.
    db.throwOnListen = true;
    init();
    EXPECT_TRUE(provider->isInitialized());
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to start reservations listener: listen refused"));
}

TEST_F(TableProviderTest, UpdateTableSendsOnlyTheGivenKeys)
{
    init();
    // This call omits the two optional arguments. The exact comparison of the body below means
    // their keys must be absent, not sent as null or empty text.
    EXPECT_EQ(QCoro::waitFor(failureOf(provider->updateTable(7, QStringLiteral("12"), 6))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(failureOf(provider->updateTable(7, QStringLiteral("12"), 6, QStringLiteral("Window"), QStringLiteral("https://img")))), std::nullopt);
    ASSERT_EQ(backend.requests.size(), 2u);
    EXPECT_EQ(backend.requests[0].verb, QStringLiteral("PATCH"));
    EXPECT_EQ(backend.requests[0].path, QStringLiteral("tables/7/"));
    EXPECT_EQ(backend.requests[0].body, (Json{{"table_number", "12"}, {"capacity", 6}}));
    EXPECT_EQ(backend.requests[1].body, (Json{{"table_number", "12"}, {"capacity", 6}, {"table_info", "Window"}, {"table_image", "https://img"}}));
}

TEST_F(TableProviderTest, UpdateTableFailuresReachTheCaller)
{
    // Without an organization the change cannot be sent: say so.
    EXPECT_EQ(QCoro::waitFor(failureOf(provider->updateTable(7, QStringLiteral("12"), 6))), QStringLiteral("No organization found"));
    // The refusal comes before anything is sent, so the back end has seen no request.
    EXPECT_TRUE(backend.requests.empty());
    init();
    backend.failWith = QStringLiteral("Please check your input and try again.");
    // The caller gets the back end's bare message, while error() holds the same text behind a
    // prefix naming the operation.
    EXPECT_EQ(QCoro::waitFor(failureOf(provider->updateTable(7, QStringLiteral("12"), 6))), backend.failWith);
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update table: Exception: Please check your input and try again."));

    // Cleared so that the timeout is the only failure still set up for the next call.
    backend.failWith.clear();
    backend.failWithTimeout = true;
    EXPECT_TRUE(QCoro::waitFor(failureOf(provider->updateTable(7, QStringLiteral("12"), 6))).has_value());
    EXPECT_EQ(provider->error(), QStringLiteral("Failed to update table: TimeoutException after 0:00:30.000000: Request timed out"));
}

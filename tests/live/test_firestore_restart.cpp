// Our Cloud Firestore client through a restart of the emulator it talks to.
// It starts an emulator of its own, so it runs alone (RUN_SERIAL): two Java
// start-ups beside a full parallel test run made its first snapshot late.
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/support/private_emulator.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <iostream>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Records every snapshot and error of one subscription.
struct Recorder {
    std::vector<std::vector<StoredDocument>> snapshots;
    std::vector<QString> errors;
    std::vector<QString> lastIds() const
    {
        std::vector<QString> ids;
        if (!snapshots.empty())
            for (const auto &d : snapshots.back()) ids.push_back(d.id);
        return ids;
    }
};

CollectionQuery tablesQuery()
{
    return {QStringLiteral("tables/acme"), QStringLiteral("tables"), {}, {{QStringLiteral("table_number"), false}}};
}

}  // namespace

// Every wait of the test below; ctest's time limit (600 s) stays above it.
constexpr int kWaitMs = 60000;
static_assert(3 * PrivateEmulator::kScriptMs + 4 * kWaitMs < 600000);

TEST(FirestoreClientRestart, LiveDataResumesAfterTheEmulatorRestarts)
{
    PrivateEmulator emulator;
    ASSERT_TRUE(emulator.start());
    EmulatorRest rest(emulator.host(), uniqueProjectId("restart"));
    firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), emulator.host(), false, {}});
    QObject context;
    Recorder r;
    auto sub = db.listen(tablesQuery(), &context, [&](const auto &d) { r.snapshots.push_back(d); }, [&](const QString &e) { r.errors.push_back(e); });
    // The first (empty) snapshot says the query is set up on the server; a
    // write before that point may never be reported to it.
    ASSERT_TRUE(waitUntil([&] { return !r.snapshots.empty(); }, kWaitMs));
    EXPECT_TRUE(r.snapshots.front().empty());
    ASSERT_TRUE(rest.putDocument("tables/acme/tables/1", {{"table_number", fsString("1")}}));
    ASSERT_TRUE(waitUntil([&] { return r.lastIds() == std::vector<QString>{"1"}; }, kWaitMs));

    const int connectionsBefore = db.listenConnections();
    ASSERT_TRUE(emulator.stop());
    ASSERT_TRUE(emulator.start());  // same port, empty database
    QElapsedTimer sinceUp;
    sinceUp.start();
    // Live again: a connection opened after the restart on which the server
    // has called the query current.
    ASSERT_TRUE(waitUntil([&] { return db.listenConnections() > connectionsBefore && db.currentListenTargets() == 1; }, kWaitMs));
    std::cout << "live again " << sinceUp.elapsed() << " ms after the emulator answered\n";
    ASSERT_TRUE(rest.putDocument("tables/acme/tables/2", {{"table_number", fsString("2")}}));
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<QString> ids = r.lastIds();
        return std::find(ids.begin(), ids.end(), QStringLiteral("2")) != ids.end();
    }, kWaitMs))
        << r.snapshots.size();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_GE(db.listenConnections(), 2);
    EXPECT_EQ(db.activeListenTargets(), 1);
}

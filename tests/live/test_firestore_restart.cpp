// Our Cloud Firestore client through a restart of the emulator it talks to.
// It starts an emulator of its own, so it runs alone (RUN_SERIAL): two Java
// start-ups beside a full parallel test run made its first snapshot late.
#include "app/providers/order_provider.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/support/private_emulator.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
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

// Every wait of the test below; its ctest time limit (1200 s, in
// CMakeLists.txt) stays above them all, three emulator starts included.
constexpr int kWaitMs = 60000;
static_assert(3 * PrivateEmulator::kScriptMs + 4 * kWaitMs < 1200000);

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

namespace {
RestJson orderFields(int64_t id)
{
    const int64_t micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(1)}, {"status", fsString("placed")},
            {"user_name", fsString("Asha")}, {"total_amount", fsDouble(120)}, {"created_on", fsTimestampMicros(micros)}};
}
std::vector<int64_t> orderIds(const OrderProvider &p)
{
    std::vector<int64_t> ids;
    for (const Order &o : p.orders()) ids.push_back(o.id);
    return ids;
}
}  // namespace

// The orders holder while the server is away: the screens are told the
// connection broke, the last orders stay listed, the query is started again
// until the server answers, and new orders come in again. The text stays until
// the staff retry, as every error text of the holder does.
TEST(FirestoreClientRestart, OrdersHolderSaysTheConnectionBrokeAndCarriesOnWhenTheServerIsBack)
{
    PrivateEmulator emulator;
    ASSERT_TRUE(emulator.start());
    EmulatorRest rest(emulator.host(), uniqueProjectId("restart-orders"));
    ASSERT_TRUE(rest.putDocument("orders/acme/orders/1", orderFields(1)));
    firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{rest.projectId(), QStringLiteral("(default)"), emulator.host(), false, {}});
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("acme");
    prefs.orgId = 1;
    FakeBackendCalls backend;
    RecordingNotificationSink sink;
    OrderProvider provider(&db, &backend, &prefs, &sink);
    OrderProvider::Timings timings;
    timings.retryMs = 1000;
    provider.setTimings(timings);
    std::vector<QString> texts;  // every error text the screens were shown, in order
    QObject::connect(&provider, &OrderProvider::changed, [&] {
        const QString now = provider.error().value_or(QString());
        if (texts.empty() || texts.back() != now)
            texts.push_back(now);
    });
    QCoro::waitFor(provider.initialize(1));
    ASSERT_TRUE(waitUntil([&] { return orderIds(provider) == std::vector<int64_t>{1}; }, kWaitMs));
    ASSERT_FALSE(provider.error().has_value());

    ASSERT_TRUE(emulator.stop());
    ASSERT_TRUE(waitUntil([&] { return provider.error().has_value(); }, kWaitMs));
    EXPECT_TRUE(provider.error()->startsWith(QStringLiteral("Connection error: [cloud_firestore/")))
        << provider.error()->toStdString();
    EXPECT_EQ(orderIds(provider), std::vector<int64_t>{1}) << "the last orders stay on screen";

    ASSERT_TRUE(emulator.start());  // same port, empty database
    ASSERT_TRUE(rest.putDocument("orders/acme/orders/2", orderFields(2)));
    ASSERT_TRUE(waitUntil([&] { return orderIds(provider) == std::vector<int64_t>{2}; }, kWaitMs)) << orderIds(provider).size();
    EXPECT_TRUE(provider.error().has_value()) << "a later good snapshot leaves the text for the staff to see";
    ASSERT_TRUE(rest.putDocument("orders/acme/orders/3", orderFields(3)));
    ASSERT_TRUE(waitUntil([&] { return orderIds(provider) == std::vector<int64_t>{3, 2}; }, kWaitMs));

    // "Retry": the text goes and the orders stay live.
    provider.clearError();
    QCoro::waitFor(provider.refresh());
    EXPECT_FALSE(provider.error().has_value());
    ASSERT_TRUE(rest.putDocument("orders/acme/orders/4", orderFields(4)));
    ASSERT_TRUE(waitUntil([&] { return orderIds(provider) == std::vector<int64_t>{4, 3, 2}; }, kWaitMs));
    EXPECT_FALSE(provider.error().has_value());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_TRUE(texts.front().isEmpty());
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Connection error: "))) << texts[1].toStdString();
    EXPECT_TRUE(texts.back().isEmpty());
}

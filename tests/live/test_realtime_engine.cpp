// The start-up step that lets the document database connect, and the default
// cloud app's settings in a test build.
#include "app/engines/cloud_app_settings.h"
#include "app/engines/firebase_realtime_engine.h"
#include "tests/live/fake_document_database.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Turns a task's outcome into a value: nullopt when it completes, the exception's text when it
// throws a std::exception. Anything else thrown still passes through to the caller.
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
}  // namespace

TEST(FirebaseRealtimeEngine, EnablesTheNetworkOrFailsLoudly)
{
    FakeDocumentDatabase db;
    EXPECT_EQ(QCoro::waitFor(failureOf(FirebaseRealtimeEngine::initialize(&db))), std::nullopt);
    EXPECT_EQ(db.networkEnabled, 1);
    // A null database has to end in an exception, not a quiet return; the wording is left open.
    EXPECT_TRUE(QCoro::waitFor(failureOf(FirebaseRealtimeEngine::initialize(nullptr))).has_value());
    UnavailablePlugin missing(QStringLiteral("cloud_firestore"));
    // The upcast to Plugin leaves the dynamic_cast to the object's real type at run time.
    EXPECT_EQ(dynamic_cast<IDocumentDatabase *>(static_cast<Plugin *>(&missing)), nullptr);
}

TEST(CloudAppSettings, EmulatorHostSelectsPlainTextWithoutTheKey)
{
    qputenv("FIRESTORE_EMULATOR_HOST", "127.0.0.1:9999");
    qputenv("QUORVEL_FIRESTORE_PROJECT", "demo-project");
    // The variables are set only around this call and removed before the checks, so later tests in
    // the process do not see them.
    const DocumentDatabaseSettings s = cloudAppSettings();
    qunsetenv("FIRESTORE_EMULATOR_HOST");
    qunsetenv("QUORVEL_FIRESTORE_PROJECT");
    EXPECT_EQ(s.endpoint, QStringLiteral("127.0.0.1:9999"));
    EXPECT_EQ(s.projectId, QStringLiteral("demo-project"));
    EXPECT_FALSE(s.useTls);
    EXPECT_TRUE(s.apiKey.isEmpty());
}

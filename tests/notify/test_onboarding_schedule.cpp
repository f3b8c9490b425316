// The onboarding series: when each notification falls due, the stored
// flags, and the scheduler that keeps entries across restarts and clock jumps.
#include "app/services/notification_scheduler.h"
#include "app/services/onboarding_notification_engine.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The text has no offset, so Qt::ISODate reads it as local time and the result depends on the
// process's TZ. Text that does not parse gives an invalid QDateTime rather than an error, so a
// typing slip in a case shows up later as an odd due time.
QDateTime local(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The tests run with TZ=Asia/Kolkata. 2026-12-16 is a Wednesday.
TEST(OnboardingSchedule, DueTimesTable)
{
    struct Case {
        const char *start;
        QStringList expected;  // ids 10001..10007, "-" for left out
    };
    const std::vector<Case> cases{
        {"2026-12-16T09:00:00",
         {"2026-12-16T10:00:00", "2026-12-17T10:00:00", "2026-12-18T10:00:00", "2026-12-21T10:00:00", "2026-12-21T10:00:00",
          "2026-12-23T10:00:00", "2026-12-23T10:00:00"}},
        // Past 10:00: the welcome moves to tomorrow; the others are later anyway.
        {"2026-12-16T10:30:00",
         {"2026-12-17T10:00:00", "2026-12-17T10:00:00", "2026-12-18T10:00:00", "2026-12-21T10:00:00", "2026-12-21T10:00:00",
          "2026-12-23T10:00:00", "2026-12-23T10:00:00"}},
        // 23:57 + 5 min is tomorrow's date.
        {"2026-12-16T23:57:00",
         {"2026-12-17T10:00:00", "2026-12-17T10:00:00", "2026-12-18T10:00:00", "2026-12-21T10:00:00", "2026-12-21T10:00:00",
          "2026-12-23T10:00:00", "2026-12-23T10:00:00"}},
        // Saturday start: the low ones skip weekends; sales_reports lands more than 7 days on.
        {"2026-12-19T09:00:00",
         {"2026-12-19T10:00:00", "2026-12-20T10:00:00", "2026-12-21T10:00:00", "2026-12-22T10:00:00", "2026-12-24T10:00:00",
          "-", "2026-12-28T10:00:00"}},
        {"2026-12-20T11:00:00",
         {"2026-12-21T10:00:00", "2026-12-21T10:00:00", "2026-12-22T10:00:00", "2026-12-23T10:00:00", "2026-12-25T10:00:00",
          "2026-12-28T10:00:00", "2026-12-28T10:00:00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        const QDateTime start = local(c.start);
        QStringList actual;
        // The expected lists are matched by position, so series() must keep the order of the ids
        // 10001 to 10007.
        for (const auto &config : OnboardingNotificationEngine::series()) {
            // Both time arguments get the same instant, so no case here covers them differing.
            const auto due = OnboardingNotificationEngine::dueTime(config, start, start);
            // A left-out notification still takes its place as "-", which keeps the ones after it
            // lined up with the expected list. In the Saturday case the sixth has no due time and
            // the seventh is still compared with its own date.
            actual << (due ? due->toString(Qt::ISODate) : QStringLiteral("-"));
        }
        EXPECT_EQ(actual, c.expected);
    }
}

// Members are built in the order they are declared: the clock first, so that what follows already
// sees the test time, then the store and the notifier that the engine is given. Moving the engine
// above either of them would hand it an object not yet constructed.
class OnboardingEngineTest : public ::testing::Test {
protected:
    OnboardingEngineTest()
        : clock(Timestamp::fromDateTime(local("2026-12-16T09:00:00"))),
          store(makeScratchDir(QStringLiteral("onboarding")), false),
          engine(notifier, store)
    {
        // The store is opened after the engine is built but before a test body runs, so a test can
        // save flags straight away.
        runVoid(store.initialize());
    }
    ScopedTestClock clock;
    StorageManager store;
    RecordingNotifier notifier;
    OnboardingNotificationEngine engine;
};

TEST_F(OnboardingEngineTest, SchedulesOnceAndSkipsDismissed)
{
    // The lambda is named because a coroutine lambda's captures live in the lambda object, not in
    // the coroutine. It has to outlast the task that runVoid waits for.
    auto dismiss = [&]() -> QCoro::Task<void> { co_await store.saveBool(QStringLiteral("notification_dismissed_expense"), true); };
    runVoid(dismiss());
    runVoid(engine.scheduleOnboardingNotifications());
    // A start on Wednesday at 09:00 has a due time for all seven, as the first case of the table
    // shows, so the missing one is the dismissed one.
    ASSERT_EQ(notifier.scheduled.size(), 6u);
    EXPECT_EQ(notifier.scheduled.front().id, 10001);
    EXPECT_EQ(notifier.scheduled.front().title, QStringLiteral("🎉 Welcome to Quorvel!"));
    EXPECT_TRUE(notifier.scheduled.front().body.endsWith(QStringLiteral("\n\nTap to explore!")));
    EXPECT_EQ(store.getString(QStringLiteral("onboarding_start_date")), QStringLiteral("2026-12-16T09:00:00.000"));
    runVoid(engine.scheduleOnboardingNotifications());
    // The recorder would have grown on a second scheduling, so an unchanged count means that the
    // second run asked for nothing.
    EXPECT_EQ(notifier.scheduled.size(), 6u);
}

// The stored start keeps the clock's precision: milliseconds, or
// microseconds when there are any below the millisecond.
TEST(OnboardingStartDate, FractionHasThreeDigitsOrSixForMicroseconds)
{
    const struct {
        // Added to 09:00:00. 123000 is a whole number of milliseconds and is stored as .123, while
        // 7 needs all six digits, padded to .000007.
        int64_t micros;
        const char *stored;
    } cases[] = {{0, "2026-12-16T09:00:00.000"},
                 {123000, "2026-12-16T09:00:00.123"},
                 {123456, "2026-12-16T09:00:00.123456"},
                 {7, "2026-12-16T09:00:00.000007"},
                 {999999, "2026-12-16T09:00:00.999999"}};
    for (const auto &c : cases) {
        ScopedTestClock clock(Timestamp::fromDateTime(local("2026-12-16T09:00:00")).addMicros(c.micros));
        // Each case needs a store of its own: a second run over the same store schedules nothing
        // new, so the start date of the case before would be compared.
        StorageManager store(makeScratchDir(QStringLiteral("onboarding-start")), false);
        runVoid(store.initialize());
        RecordingNotifier notifier;
        OnboardingNotificationEngine engine(notifier, store);
        runVoid(engine.scheduleOnboardingNotifications());
        EXPECT_EQ(store.getString(QStringLiteral("onboarding_start_date")), QString::fromLatin1(c.stored)) << c.micros;
    }
}

TEST_F(OnboardingEngineTest, AllDisabledSchedulesNothing)
{
    // The flag has to be stored before the engine runs. The clock is at a time when the series
    // would otherwise be due, so an empty recorder is the flag's doing.
    auto off = [&]() -> QCoro::Task<void> { co_await store.saveBool(QStringLiteral("notification_engine_all_disabled"), true); };
    runVoid(off());
    runVoid(engine.scheduleOnboardingNotifications());
    EXPECT_TRUE(notifier.scheduled.empty());
}

// What passes between two schedulers in a test is the file at path; the clock and the list of
// shown ids belong to the fixture and outlive them.
class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() : clock(Timestamp::fromDateTime(local("2026-12-16T09:00:00"))) {}
    QString path = QDir(makeScratchDir(QStringLiteral("scheduler"))).filePath(QStringLiteral("scheduled.json"));
    ScopedTestClock clock;
    QList<int> shown;
    // Captures the fixture, so the schedulers given this function all add to the same list, and a
    // notification shown twice across restarts appears twice.
    NotificationScheduler::ShowFunction record = [this](const NotificationScheduler::Entry &e) { shown << e.id; };
};

TEST_F(SchedulerTest, EntriesSurviveARestartAndFireOnceAfterAClockJump)
{
    {
        // The inner scope destroys the scheduler, and the next one has just the file to start
        // from, as after a restart.
        NotificationScheduler scheduler(path, record);
        scheduler.schedule({10001, QStringLiteral("a"), QStringLiteral("b"), local("2026-12-16T10:00:00")});
        scheduler.schedule({10002, QStringLiteral("c"), QStringLiteral("d"), local("2026-12-17T10:00:00")});
        scheduler.schedule({10002, QStringLiteral("c2"), QStringLiteral("d"), local("2026-12-17T10:00:00")});  // replaces
        EXPECT_EQ(scheduler.entries().size(), 2u);
        // 08:00 is before the clock's 09:00. The refused entry must not reach the file either: the
        // next scheduler neither shows id 5 nor keeps it.
        EXPECT_THROW(scheduler.schedule({5, QString(), QString(), local("2026-12-16T08:00:00")}), std::invalid_argument);
    }
    // Resumed from suspend at 10:01: the wall clock has jumped past the first.
    clock.clock().set(Timestamp::fromDateTime(local("2026-12-16T10:01:00")));
    {
        NotificationScheduler scheduler(path, record);
        // The event loop runs before the checks, so that a showing queued there is seen.
        drainEvents();
        EXPECT_EQ(shown, QList<int>{10001});
        ASSERT_EQ(scheduler.entries().size(), 1u);
        EXPECT_EQ(scheduler.entries().front().title, QStringLiteral("c2"));
    }
    // Another restart does not show it again.
    {
        NotificationScheduler scheduler(path, record);
        drainEvents();
        EXPECT_EQ(shown, QList<int>{10001});
    }
    // A day and a half late: dropped rather than shown long after its time.
    clock.clock().set(Timestamp::fromDateTime(local("2026-12-18T22:00:00")));
    // Entry 10002 was due on the 17th at 10:00 and is now 36 hours late, whereas 10001 was shown
    // when one minute late.
    NotificationScheduler scheduler(path, record);
    drainEvents();
    EXPECT_EQ(shown, QList<int>{10001});
    EXPECT_TRUE(scheduler.entries().empty());
}

TEST_F(SchedulerTest, DamagedFileIsIgnored)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    // Closing writes out the buffered bytes; the scheduler must find the damaged text when it
    // opens the path.
    file.close();
    NotificationScheduler scheduler(path, record);
    EXPECT_TRUE(scheduler.entries().empty());
    scheduler.schedule({1, QString(), QString(), local("2026-12-17T10:00:00")});
    // The first scheduler is still alive here, so the entry must have been written by schedule()
    // itself and not on destruction. It also shows that the damaged text was replaced by a
    // readable file.
    EXPECT_EQ(NotificationScheduler(path, record).entries().size(), 1u);
}

}  // namespace

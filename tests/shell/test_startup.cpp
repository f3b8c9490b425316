#include "app/app_scope.h"
#include "app/error_app.h"
#include "app/root_view.h"
#include "app/screens/splash_screen.h"
#include "app/startup_sequence.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quorvel {
QUORVEL_STATE_HOLDER(OuterTestHolder, 20)
QUORVEL_STATE_HOLDER(InnerTestHolder, 21)

std::vector<QString> g_destroyed;
// The order of the entries in g_destroyed is the order of destruction. The holder declared with 20
// is expected to outlive the one declared with 21, whichever was created first.
class OuterTestHolder {
public:
    ~OuterTestHolder() { g_destroyed.push_back(QStringLiteral("outer")); }
};
class InnerTestHolder {
public:
    ~InnerTestHolder() { g_destroyed.push_back(QStringLiteral("inner")); }
};
}  // namespace quorvel

using namespace quorvel;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

QCoro::Task<void> ok()
{
    co_return;
}

QCoro::Task<void> boom()
{
    throw std::runtime_error("injected failure");
    // Never reached, but it makes boom() a coroutine: the exception is then kept in the task and
    // thrown where the task is awaited. Without this line it would leave at the call itself.
    co_return;
}

// Steps that do nothing but count, with one failure injected where asked.
struct Harness {
    explicit Harness(const QString &failAt = QString())
    {
        // The name is noted before the outcome is chosen, so a failing step is in the list too.
        // The steps capture this, so a Harness must stay where it was built: in a moved one they
        // would still write to the old object.
        auto task = [this, failAt](const QString &name) {
            return [this, failAt, name]() -> QCoro::Task<void> {
                ran << name;
                return name == failAt ? boom() : ok();
            };
        };
        auto plain = [this, failAt](const QString &name) {
            return [this, failAt, name] {
                ran << name;
                if (name == failAt)
                    throw std::runtime_error("injected failure");
            };
        };
        steps.installErrorHooks = plain("errorHooks");
        steps.codePatch = task("codePatch");
        steps.allowOrientations = plain("orientations");
        steps.initCloudApp = task("cloudApp");
        steps.initRealtimeEngine = task("realtimeEngine");
        steps.initRemoteConfig = task("remoteConfig");
        steps.openPreferences = task("preferences");
        // Read when the sequence asks, not here, so a test may still change autoUpdate between
        // building the Harness and run().
        steps.autoUpdateEnabled = [this] { return autoUpdate; };
        steps.performSelfUpdate = task("selfUpdate");
        steps.initAppIcons = task("appIcons");
        steps.initNotifications = task("notifications");
        steps.initNotificationEngine = task("notificationEngine");
        steps.startPushMessages = task("pushMessages");
        steps.initHaptics = task("haptics");
        steps.configureErrorHandling = plain("errorHandling");
        steps.initDefaultBillPrinter = task("defaultBillPrinter");
        steps.mountRoot = plain("mount");
        steps.mountErrorApp = [this] { ran << "errorApp"; };
        steps.selfUpdateDelayMs = 1000;
        steps.printerDelayMs = 2000;
    }
    bool run()
    {
        // Kept in a member because tests read record() after run() has returned.
        sequence = std::make_unique<StartupSequence>(steps);
        return QCoro::waitFor(sequence->run());
    }
    StartupSteps steps;
    QStringList ran;
    bool autoUpdate = true;
    std::unique_ptr<StartupSequence> sequence;
};

// The names must match those given in Harness. The two delayed steps are left out, as they run
// only after the mount.
const QStringList kOrder = {"errorHooks",   "codePatch",     "orientations",       "cloudApp",
                            "realtimeEngine", "remoteConfig", "preferences",        "appIcons",
                            "notifications", "notificationEngine", "pushMessages", "haptics",
                            "errorHandling", "mount"};

TEST(Startup, RunsEveryStepInOrder)
{
    Harness h;
    EXPECT_TRUE(h.run());
    EXPECT_EQ(h.ran, kOrder);
    // The update (1 s) and the printer (2 s) follow on their own.
    ASSERT_TRUE(waitUntil([&] { return h.ran.contains("defaultBillPrinter"); }, 10000));
    EXPECT_EQ(h.ran.mid(kOrder.size()), (QStringList{"selfUpdate", "defaultBillPrinter"}));
}

class GuardedStepFailure : public ::testing::TestWithParam<const char *> {};

TEST_P(GuardedStepFailure, IsSwallowedAndStartUpContinues)
{
    const QString step = QString::fromLatin1(GetParam());
    Harness h(step);
    EXPECT_TRUE(h.run());
    // The failing step noted its name before it threw, so the full order is expected even here;
    // the failure itself shows only in the record, for example as "codePatch failed".
    EXPECT_EQ(h.ran, kOrder);
    EXPECT_TRUE(h.sequence->record().contains(step + " failed"));
    EXPECT_FALSE(h.ran.contains("errorApp"));
}

INSTANTIATE_TEST_SUITE_P(Steps, GuardedStepFailure,
                         ::testing::Values("codePatch", "cloudApp", "realtimeEngine", "notificationEngine",
                                           "pushMessages", "haptics", "errorHandling"));

TEST(Startup, RemoteConfigFailureSkipsTheRestOfItsBlock)
{
    Harness h("remoteConfig");
    EXPECT_TRUE(h.run());
    // Preferences share a guarded block with the remote configuration, so the failure skips them,
    // while the steps after the block still run.
    EXPECT_FALSE(h.ran.contains("preferences"));
    EXPECT_TRUE(h.ran.contains("appIcons"));
    EXPECT_TRUE(h.ran.contains("mount"));
    // Waits past the 1000 ms update delay, so an update that had been scheduled would be in the
    // list by now.
    spin(1300);
    EXPECT_FALSE(h.ran.contains("selfUpdate"));  // never scheduled
}

TEST(Startup, AutoUpdateSwitchedOffSchedulesNoUpdate)
{
    Harness h;
    h.autoUpdate = false;
    EXPECT_TRUE(h.run());
    // The printer is due at 2000 ms and the update at 1000 ms, so once the printer has run, a
    // missing update was not merely late.
    ASSERT_TRUE(waitUntil([&] { return h.ran.contains("defaultBillPrinter"); }, 10000));
    EXPECT_FALSE(h.ran.contains("selfUpdate"));
}

TEST(Startup, UpdateRunsAboutOneSecondLater)
{
    Harness h;
    EXPECT_TRUE(h.run());
    spin(300);
    EXPECT_FALSE(h.ran.contains("selfUpdate"));
    EXPECT_TRUE(waitUntil([&] { return h.ran.contains("selfUpdate"); }, 5000));
}

class UnguardedStepFailure : public ::testing::TestWithParam<const char *> {};

TEST_P(UnguardedStepFailure, MountsTheErrorScreen)
{
    const QString step = QString::fromLatin1(GetParam());
    Harness h(step);
    EXPECT_FALSE(h.run());
    EXPECT_EQ(h.ran.last(), "errorApp");
    // With "appIcons" failing, seven steps come before it, so its index is 7; "errorApp" follows,
    // the list holds 9 names, and 9 - 2 is 7.
    const int failedAt = static_cast<int>(h.ran.indexOf(step));
    EXPECT_EQ(failedAt, h.ran.size() - 2);  // nothing ran between the failure and the error screen
    if (step != "mount") {
        EXPECT_FALSE(h.ran.contains("mount"));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, UnguardedStepFailure,
                         ::testing::Values("orientations", "appIcons", "notifications", "mount"));

TEST(Startup, ErrorScreenTexts)
{
    ErrorApp error;
    auto *title = error.findChild<QLabel *>(QStringLiteral("errorTitle"));
    auto *hint = error.findChild<QLabel *>(QStringLiteral("errorHint"));
    ASSERT_TRUE(title && hint);
    EXPECT_EQ(title->text(), QStringLiteral("App Initialization Failed"));
    EXPECT_EQ(title->font().pixelSize(), 24);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(hint->text(), QStringLiteral("Please restart the app"));
    EXPECT_EQ(hint->font().pixelSize(), 16);
    EXPECT_TRUE(error.findChildren<QAbstractButton *>().isEmpty());
}

TEST(AppScopeTest, LazyCreationAndReverseNestingDestruction)
{
    g_destroyed.clear();
    {
        AppScope scope;
        // find() only looks, while get() creates a missing holder; the count of 2 below shows that
        // the lookups and the repeated get() added none.
        EXPECT_EQ(scope.find<OuterTestHolder>(), nullptr);
        InnerTestHolder &inner = scope.get<InnerTestHolder>();
        OuterTestHolder &outer = scope.get<OuterTestHolder>();
        EXPECT_EQ(&inner, &scope.get<InnerTestHolder>());  // created once
        EXPECT_EQ(&outer, scope.find<OuterTestHolder>());
        EXPECT_EQ(scope.holderCount(), 2);
    }
    // Created inner first, but the outer holder outlives the inner one.
    EXPECT_EQ(g_destroyed, (std::vector<QString>{"inner", "outer"}));
}

TEST(RootViewTest, SplashFirstAndRestartBuildsEverythingAgain)
{
    Animations::setEnabled(false);
    StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("root-prefs")));
    // Set before the root view is built, since its first screen is already the splash. The
    // override is static and would reach later tests, so it is taken back at the end.
    RootView::setSplashHooksOverride([](RootView &root) {
        SplashHooks h;
        h.delayMs = 60000;  // stays on the splash during this test
        h.makeSignInScreen = [&root] { return root.makeSignInScreen(); };
        return h;
    });
    RootView root;
    EXPECT_EQ(RootView::current(), &root);
    ASSERT_NE(root.navigator(), nullptr);
    EXPECT_NE(qobject_cast<SplashScreen *>(root.navigator()->top()), nullptr);
    root.scope().get<OuterTestHolder>();
    // A QPointer turns null when its object is destroyed. As it is read straight after
    // restartApp(), the old navigator must be gone by the time that call returns, not at some
    // later turn of the event loop.
    QPointer<Navigator> oldNav = root.navigator();
    g_destroyed.clear();
    root.restartApp();
    EXPECT_TRUE(oldNav.isNull());
    EXPECT_EQ(g_destroyed, (std::vector<QString>{"outer"}));
    EXPECT_EQ(root.scope().find<OuterTestHolder>(), nullptr);
    EXPECT_NE(qobject_cast<SplashScreen *>(root.navigator()->top()), nullptr);
    RootView::setSplashHooksOverride(nullptr);
    StorageManager::resetInstance();
}

}  // namespace

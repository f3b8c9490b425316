/*
 * Follows a session from the expiry notice to the sign-in screen. A notice goes up on the
 * navigator's snack bar host, and either its action or a two-second timer starts the sign-out,
 * which clears the holders, ends the session and then replaces the whole route stack. The fixture
 * swaps the first two steps for hooks that record their names, so tests can check order and count.
 * Those overrides are static and have to be undone after each test.
 */
#include "app/root_view.h"
#include "app/screens/placeholder_screen.h"
#include "app/services/session_notices.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

// A root view signed in on a stack of screens, with recording sign-out hooks.
class SessionTest : public ::testing::Test {
protected:
    // The overrides go in before the RootView is built. The stack ends up with two routes, and
    // later tests read a count of 2 as proof that no navigation took place.
    void SetUp() override
    {
        Animations::setEnabled(false);
        StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("session-prefs")));
        RootView::setSplashHooksOverride([](RootView &) {
            SplashHooks h;
            h.delayMs = 600000;
            return h;
        });
        SignOutHooks hooks;
        hooks.clearHolders = [this](AppScope &) { steps << "clearHolders"; };
        hooks.endSession = [this](AppScope &) -> QCoro::Task<void> {
            steps << "endSession";
            co_return;
        };
        RootView::setSignOutHooksOverride(hooks);
        root = std::make_unique<RootView>();
        root->resize(1000, 700);
        root->show();
        root->navigator()->replace(new PlaceholderScreen(QStringLiteral("Main")));
        root->navigator()->push(new PlaceholderScreen(QStringLiteral("Order details")));
    }
    // The root goes first, because the hooks capture this fixture and write to its list. The
    // static overrides are cleared afterwards so that they cannot reach another test.
    void TearDown() override
    {
        root.reset();
        RootView::setSplashHooksOverride(nullptr);
        RootView::setSignOutHooksOverride(std::nullopt);
        StorageManager::resetInstance();
    }
    // A count of one matters as much as the name: the signed-in screens must be gone, not merely
    // covered by the sign-in screen.
    bool onSignInOnly() const
    {
        Navigator *nav = root->navigator();
        return nav->routeCount() == 1 && nav->top()->objectName() == QStringLiteral("OtpPhoneScreen");
    }

    std::unique_ptr<RootView> root;
    QStringList steps;
};

TEST_F(SessionTest, ExpiryShowsOneNoticeAndSignsOutAfterTwoSeconds)
{
    SessionNotices *n = root->notices();
    ASSERT_TRUE(n->hasMountedContext());
    QElapsedTimer clock;
    clock.start();
    // Three requests answered 401 at the same time.
    n->showSessionExpired();
    n->showSessionExpired();
    n->showSessionExpired();
    SnackBarHost *bars = root->navigator()->snackBars();
    ASSERT_TRUE(bars->isShowing());
    EXPECT_EQ(bars->current()->message, QStringLiteral("Session expired. Redirecting to login..."));
    EXPECT_EQ(bars->current()->background.rgba(), 0xFFFF9800u);
    EXPECT_TRUE(bars->current()->floating);
    EXPECT_EQ(bars->current()->actionLabel, QStringLiteral("Login Now"));
    EXPECT_EQ(bars->queuedCount(), 0);

    // Halfway through the delay nothing may have been signed out yet. The later check for 1900 ms
    // leaves 100 ms of slack below the nominal two seconds.
    spin(1000);
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return onSignInOnly(); }, 5000));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(steps, (QStringList{"clearHolders", "endSession"}));
    EXPECT_EQ(n->noticesShown(), 1);
    EXPECT_EQ(n->signOutsStarted(), 1);
    EXPECT_FALSE(n->isSignOutPending());
}

TEST_F(SessionTest, LoginNowSignsOutOnceAndTheTimerDoesNothingMore)
{
    SessionNotices *n = root->notices();
    n->showSessionExpired();
    spin(1000);
    ASSERT_TRUE(root->navigator()->snackBars()->triggerAction());
    ASSERT_TRUE(waitUntil([&] { return onSignInOnly(); }, 3000));
    // A QPointer turns null when its widget is deleted, so the comparison below fails if a second
    // sign-out rebuilt the screen, even at the same address.
    QPointer<QWidget> signIn = root->navigator()->top();
    spin(1500);  // past the 2 s mark
    EXPECT_EQ(n->signOutsStarted(), 1);
    EXPECT_EQ(steps.count("endSession"), 1);
    EXPECT_EQ(root->navigator()->top(), signIn.data());
}

TEST_F(SessionTest, ANewSessionCanExpireAgainAfterTheSignOut)
{
    SessionNotices *n = root->notices();
    n->showSessionExpired();
    ASSERT_TRUE(root->navigator()->snackBars()->triggerAction());
    // The pending flag suppresses further notices, so it has to drop before another expiry can be
    // shown.
    ASSERT_TRUE(waitUntil([&] { return !n->isSignOutPending(); }, 3000));
    root->navigator()->pushAndRemoveAll(new PlaceholderScreen(QStringLiteral("Main")));
    // Empties the host so that the next triggerAction() reaches the new notice and not a leftover
    // one.
    root->navigator()->snackBars()->clear();
    n->showSessionExpired();
    EXPECT_EQ(n->noticesShown(), 2);
    ASSERT_TRUE(root->navigator()->snackBars()->triggerAction());
    EXPECT_TRUE(waitUntil([&] { return onSignInOnly(); }, 3000));
    EXPECT_EQ(n->signOutsStarted(), 2);
}

TEST_F(SessionTest, InvalidDataFloatsWithTheFieldMessage)
{
    root->notices()->showInvalidData(QStringLiteral("Enter a valid phone number."));
    SnackBarHost *bars = root->navigator()->snackBars();
    ASSERT_TRUE(bars->isShowing());
    EXPECT_EQ(bars->current()->title, QStringLiteral("Invalid Data"));
    EXPECT_EQ(bars->current()->message, QStringLiteral("Enter a valid phone number."));
    EXPECT_EQ(bars->current()->background.rgba(), 0xFFF57C00u);
    EXPECT_EQ(bars->current()->durationMs, 3000);
    EXPECT_EQ(bars->current()->actionLabel, QStringLiteral("Dismiss"));
    EXPECT_TRUE(bars->current()->floating);
    EXPECT_EQ(bars->currentWidget()->geometry().left(), 16);
    ASSERT_TRUE(bars->triggerAction());
    EXPECT_FALSE(bars->isShowing());
    EXPECT_EQ(root->navigator()->routeCount(), 2);  // nothing else happens
}

TEST(SessionNoticesTest, NothingMountedDoesNothing)
{
    int signOuts = 0;
    SessionNotices n([]() -> Navigator * { return nullptr; },
                     [&]() -> QCoro::Task<void> {
                         ++signOuts;
                         co_return;
                     });
    EXPECT_FALSE(n.hasMountedContext());
    n.showSessionExpired();
    n.showInvalidData(QStringLiteral("x"));
    // Runs past the two-second mark, so a timer started by mistake would have fired and been
    // counted.
    spin(2300);
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(n.noticesShown(), 0);
}

TEST_F(SessionTest, FailedSignOutStepsStopSilently)
{
    SignOutHooks hooks;
    hooks.clearHolders = [this](AppScope &) { steps << "clearHolders"; };
    hooks.endSession = [this](AppScope &) -> QCoro::Task<void> {
        steps << "endSession";
        throw std::runtime_error("store unwritable");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of travelling through the returned task.
        co_return;
    };
    RootView::setSignOutHooksOverride(hooks);
    QCoro::waitFor(root->performGlobalLogout());
    // Holders are cleared before the session ends, and that first step is not undone when the
    // second one throws.
    EXPECT_EQ(steps, (QStringList{"clearHolders", "endSession"}));
    EXPECT_EQ(root->navigator()->routeCount(), 2);  // no navigation after a failure
}

}  // namespace

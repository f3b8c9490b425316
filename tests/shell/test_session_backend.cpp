// The global error handling against the local back end over real HTTP: a 401
// from any call ends the session once, a 400 shows "Invalid Data".
#include "app/api/api_client.h"
#include "app/root_view.h"
#include "app/screens/placeholder_screen.h"
#include "app/services/error_handler_service.h"
#include "app/services/session_notices.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/shell/wait.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::LocalBackend;
using quorvel::test::LocalBackendOptions;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

LocalBackendOptions options()
{
    LocalBackendOptions o;
    o.useFirestore = false;
    return o;
}

// Runs a request and swallows the failure the caller would get.
QCoro::Task<QString> request(ApiClient &client, QString path)
{
    // The path is taken by value so that the coroutine owns it across the await, while the client
    // is a reference and must outlive the task. An empty result means the call succeeded.
    QString failure;
    try {
        co_await client.get(path);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

class BackendSession : public ::testing::Test {
protected:
    // Signs in against the back end to get a real token, but leaves the root view unmounted, so
    // that a test can also cover an error arriving with nothing on screen. Tests that need the UI
    // call mountRoot() themselves.
    void SetUp() override
    {
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        token = backend.signIn();
        ASSERT_FALSE(token.isEmpty());
        client = std::make_unique<ApiClient>(backend.baseUrl());
        client->setToken(token);
        client->setOrganizationSlug(QStringLiteral("demo"));
    }
    // Splash and sign-out overrides are installed before the RootView is constructed. The
    // recording hook also clears the client's token, as ending a session must.
    void mountRoot()
    {
        Animations::setEnabled(false);
        StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("session-prefs")));
        RootView::setSplashHooksOverride([](RootView &) {
            SplashHooks h;
            h.delayMs = 600000;
            return h;
        });
        SignOutHooks hooks;
        hooks.clearHolders = [this](AppScope &) { signOutSteps << "clearHolders"; };
        hooks.endSession = [this](AppScope &) -> QCoro::Task<void> {
            signOutSteps << "endSession";
            client->clearToken();
            co_return;
        };
        RootView::setSignOutHooksOverride(hooks);
        root = std::make_unique<RootView>();
        root->resize(1000, 700);
        root->show();
        root->navigator()->replace(new PlaceholderScreen(QStringLiteral("Main")));
        root->navigator()->push(new PlaceholderScreen(QStringLiteral("Details")));
    }
    // Also runs after the test that never mounts a root; resetting the empty pointer then does
    // nothing.
    void TearDown() override
    {
        root.reset();
        RootView::setSplashHooksOverride(nullptr);
        RootView::setSignOutHooksOverride(std::nullopt);
        StorageManager::resetInstance();
    }

    // Declared first and so destroyed last: the back end keeps running until the client and the
    // root view are gone.
    LocalBackend backend{options()};
    QString token;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<RootView> root;
    QStringList signOutSteps;
};

TEST_F(BackendSession, ParallelUnauthorizedAnswersEndTheSessionOnce)
{
    mountRoot();
    // The fault matches any path and is used up after three answers, one for each request below.
    // The request made after the sign-out is therefore no longer answered with this 401.
    backend.addFault({{"path", "*"}, {"status", 401}, {"body", {{"detail", "Invalid token."}}}, {"times", 3}});
    // QCoro tasks start running when they are created, so all three requests are under way before
    // the first one is awaited.
    auto a = request(*client, QStringLiteral("categories/"));
    auto b = request(*client, QStringLiteral("products/"));
    auto c = request(*client, QStringLiteral("users/"));
    QString failure = QCoro::waitFor(std::move(a));
    QCoro::waitFor(std::move(b));
    QCoro::waitFor(std::move(c));
    EXPECT_FALSE(failure.isEmpty());  // the caller still gets its exception
    EXPECT_FALSE(client->token().has_value());  // cleared at once
    SnackBarHost *bars = root->navigator()->snackBars();
    ASSERT_TRUE(bars->isShowing());
    EXPECT_EQ(bars->current()->message, QStringLiteral("Session expired. Redirecting to login..."));
    EXPECT_EQ(bars->queuedCount(), 0);
    EXPECT_EQ(root->notices()->noticesShown(), 1);

    // Six seconds leave ample room for the two-second delay before the automatic sign-out.
    ASSERT_TRUE(waitUntil([&] {
        return root->navigator()->routeCount() == 1
               && root->navigator()->top()->objectName() == QStringLiteral("OtpPhoneScreen");
    }, 6000));
    EXPECT_EQ(root->notices()->signOutsStarted(), 1);
    EXPECT_EQ(signOutSteps, (QStringList{"clearHolders", "endSession"}));

    // The next request goes out signed out: no token, the "_" organization.
    backend.clearRequests();
    // The log was emptied just before, so the count of one below covers this request alone.
    QCoro::waitFor(request(*client, QStringLiteral("categories/")));
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["slug"], "_");
    // Keys in the recorded JSON are case-sensitive, so both spellings of the header are ruled out.
    EXPECT_FALSE(requests[0]["headers"].contains("authorization") || requests[0]["headers"].contains("Authorization"));
}

TEST_F(BackendSession, ValidationAnswerShowsInvalidDataWithTheFieldMessage)
{
    mountRoot();
    // The body carries a field error and a general message. The notice has to show the field's
    // text, "Enter a first name.", and not "m".
    backend.addFault({{"path", "categories/"}, {"status", 400},
                      {"body", {{"first_name", {"Enter a first name."}}, {"message", "m"}}}, {"times", 1}});
    const QString failure = QCoro::waitFor(request(*client, QStringLiteral("categories/")));
    EXPECT_TRUE(failure.contains(QStringLiteral("Enter a first name.")));
    SnackBarHost *bars = root->navigator()->snackBars();
    ASSERT_TRUE(bars->isShowing());
    EXPECT_EQ(bars->current()->title, QStringLiteral("Invalid Data"));
    EXPECT_EQ(bars->current()->message, QStringLiteral("Enter a first name."));
    // Unlike a 401, a 400 leaves the session alone: the token stays and both routes remain.
    EXPECT_TRUE(client->token().has_value());
    EXPECT_EQ(root->navigator()->routeCount(), 2);
}

TEST_F(BackendSession, UnauthorizedBeforeAnythingIsMountedKeepsTheToken)
{
    // The service is shared by the whole process, so the presenter is removed explicitly instead
    // of relying on what earlier tests left behind.
    ErrorHandlerService::instance().setPresenter(nullptr);
    backend.addFault({{"path", "*"}, {"status", 401}, {"times", 1}});
    QCoro::waitFor(request(*client, QStringLiteral("categories/")));
    // With no presenter to announce the expiry, the 401 must not clear the token, in contrast to
    // the mounted case, where it goes at once.
    EXPECT_EQ(client->token(), token);
}

}  // namespace

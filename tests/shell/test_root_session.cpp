// The root view's own wiring: the splash screen restores a stored session
// through the session holder and opens the main screen, or the sign-in screen
// without one.
#include "app/root_view.h"
#include "app/api/api_client.h"
#include "app/providers/order_provider.h"
#include "app/providers/organization_provider.h"
#include "app/providers/theme_provider.h"
#include "app/screens/main_screen.h"
#include "app/theme/app_theme.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"
#include "tests/shell/wait.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::waitUntil;

namespace {

// The process-wide back-end client reads its address once, when it is first
// used, and keeps it; run whole, this binary's cases share it. So every case
// gives the client the same address, where nothing listens unless a case
// starts its own back end there.
quint16 backendPort()
{
    static const quint16 port = [] {
        const int free = quorvel::test::freeLoopbackPort();
        qputenv("QUORVEL_BACKEND_BASE_URL", QStringLiteral("http://127.0.0.1:%1/").arg(free).toUtf8());
        return static_cast<quint16>(free);
    }();
    return port;
}

class RootSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(backendPort(), 0);
        Animations::setEnabled(false);
        StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("root-prefs")));
        QCoro::waitFor(StorageManager::instance().initialize());
    }
    void TearDown() override { StorageManager::resetInstance(); }
};

TEST_F(RootSession, StoredSessionOpensTheMainScreen)
{
    // No back end answers: the stored session opens the main screen all the
    // same. The case's own address (backendPort()), as the built-in one may
    // have a local back end running on this machine (which would refuse the
    // made-up token).
    StorageManager &store = StorageManager::instance();
    ASSERT_TRUE(QCoro::waitFor(store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"),
                                                  QStringLiteral("stored-token"), 1)));
    StorageManager::OrganizationData org;
    org.id = 1;
    org.name = QStringLiteral("Demo");
    org.slug = QStringLiteral("demo");
    ASSERT_TRUE(QCoro::waitFor(store.saveOrganizationData(org)));

    RootView root;
    root.resize(1300, 720);
    root.show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root.navigator()->top()) != nullptr; }, 10000));
    EXPECT_EQ(root.navigator()->routeCount(), 1);
    auto *main = qobject_cast<MainScreen *>(root.navigator()->top());
    EXPECT_TRUE(main->isSideBarLayout());
    EXPECT_EQ(main->currentTabScreen()->objectName(), QStringLiteral("DashboardV2"));
}

TEST_F(RootSession, NoSessionOpensTheSignInScreen)
{
    RootView root;
    root.resize(800, 720);
    root.show();
    ASSERT_TRUE(waitUntil([&] {
        return root.navigator()->top() && root.navigator()->top()->objectName() == QStringLiteral("OtpPhoneScreen");
    }, 10000));
    EXPECT_EQ(root.navigator()->routeCount(), 1);
}

TEST_F(RootSession, ThemeFollowsTheThemeHolder)
{
    RootView::setSplashHooksOverride([](RootView &) {
        SplashHooks h;
        h.delayMs = 600000;
        return h;
    });
    RootView root;
    ThemeProvider &theme = root.scope().get<ThemeProvider>();
    QCoro::waitFor(theme.setThemeMode(ThemeMode::Dark));
    EXPECT_EQ(AppTheme::brightness(), Brightness::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF0A0A0Au);
    QCoro::waitFor(theme.setThemeMode(ThemeMode::Light));
    EXPECT_EQ(AppTheme::brightness(), Brightness::Light);
    // Restarting the tree builds a new holder, which reads the stored mode.
    root.restartApp();
    ASSERT_TRUE(waitUntil([&] { return root.scope().get<ThemeProvider>().isLoaded(); }));
    EXPECT_EQ(root.scope().get<ThemeProvider>().themeMode(), ThemeMode::Light);
    EXPECT_EQ(AppTheme::brightness(), Brightness::Light);
    RootView::setSplashHooksOverride(nullptr);
}

// Whichever way the main screen is reached, the live orders are bound and
// the organization's record (name, UPI id, bill footer) is loaded before any
// other tab is opened; a second sign-in in the same run does the same.
TEST_F(RootSession, ChosenOrganizationIsBoundFromTheFirstScreen)
{
    quorvel::test::LocalBackendOptions options;
    options.useFirestore = false;
    options.port = backendPort();
    quorvel::test::LocalBackend backend(options);
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    ASSERT_EQ(globalApiClient().baseUrl(), backend.baseUrl());

    StorageManager &store = StorageManager::instance();
    const auto storeSession = [&] {
        ASSERT_TRUE(QCoro::waitFor(store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"),
                                                      backend.signIn(), 1)));
        StorageManager::OrganizationData org;
        org.id = 1;
        org.name = QStringLiteral("Demo");
        org.slug = QStringLiteral("demo");
        ASSERT_TRUE(QCoro::waitFor(store.saveOrganizationData(org)));
    };
    storeSession();
    RootView root;
    root.resize(1300, 720);
    root.show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root.navigator()->top()) != nullptr; }, 10000));
    const auto expectBound = [&](const char *when) {
        SCOPED_TRACE(when);
        OrganizationProvider *organization = root.scope().find<OrganizationProvider>();
        ASSERT_NE(organization, nullptr);
        ASSERT_TRUE(waitUntil([&] { return organization->isLoaded(); }, 10000));
        EXPECT_EQ(organization->organizationName(), QStringLiteral("Quorvel Demo Kitchen"));
        ASSERT_TRUE(waitUntil([&] { return store.getOrganizationUpiId().has_value(); }, 5000));
        EXPECT_EQ(store.getOrganizationUpiId(), QStringLiteral("demokitchen@upi"));
        EXPECT_EQ(store.getOrganizationName(), QStringLiteral("Quorvel Demo Kitchen"));
        OrderProvider *orders = root.scope().find<OrderProvider>();
        ASSERT_NE(orders, nullptr);
        EXPECT_EQ(orders->organizationId(), std::optional<int64_t>(1));
        auto *main = qobject_cast<MainScreen *>(root.navigator()->top());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->currentTabScreen()->objectName(), QStringLiteral("DashboardV2"));
    };
    expectBound("restored session");

    QCoro::waitFor(root.performGlobalLogout());
    ASSERT_TRUE(waitUntil([&] {
        return root.navigator()->top() && root.navigator()->top()->objectName() == QStringLiteral("OtpPhoneScreen");
    }, 10000));
    EXPECT_FALSE(root.scope().get<OrderProvider>().organizationId().has_value());
    EXPECT_FALSE(root.scope().get<OrganizationProvider>().isLoaded());

    // A new sign-in stores the session and opens the main screen, as the
    // code screen does.
    storeSession();
    globalApiClient().setToken(*store.getToken());
    globalApiClient().setOrganizationSlug(QStringLiteral("demo"));
    root.navigator()->replace(root.makeMainScreen());
    expectBound("second sign-in");
}

}  // namespace

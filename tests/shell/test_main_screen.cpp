/*
 * Drives the main screen and the splash screen inside a real navigator and checks what a user
 * would see: which bar is shown, which tab is open, what a back step does and where the splash
 * leads. The main screen cases go through Shell, which builds the screen with stub tabs, so the
 * arguments and callbacks handed to a tab can be read back and called. Taps, keys and drags are
 * sent as simulated input, and the outcome is then read from the screen's accessors. The splash
 * cases instead supply hooks that record their calls, and wait for the navigator's top route to
 * change.
 */
#include "app/screens/main_screen.h"
#include "app/screens/splash_screen.h"
#include "app/widgets/animations.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "tests/shell/wait.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

// A tab screen that remembers what it was built with.
class StubTab : public QLabel {
public:
    explicit StubTab(const TabArgs &a) : QLabel(MainScreen::tabScreenName(a.index)), args(a)
    {
        // The cases tell which tab is open by this name; index 2, for example, gives OrdersScreen.
        setObjectName(MainScreen::tabScreenName(a.index));
    }
    TabArgs args;
};

// One main screen in a shown window of the given size, built anew for each case. The exit callback
// captures this object's address, so a Shell has to stay where it was constructed.
struct Shell {
    explicit Shell(int width, int height = 700)
    {
        // The cases read state straight after an action, so nothing may still be sliding or
        // fading. The setting is not local to this Shell, and the destructor leaves it off.
        Animations::setEnabled(false);
        nav = new Navigator;
        nav->resize(width, height);
        MainScreen::Options options;
        options.exitApplication = [this] { ++exits; };
        screen = new MainScreen([](const TabArgs &a) { return new StubTab(a); }, options);
        nav->push(screen);
        nav->show();
        // Lets pending show and layout events run, so that geometry and visibility are settled
        // before a case reads them.
        QCoreApplication::processEvents();
    }
    // Only the navigator is deleted here; the pushed screen is left to it.
    ~Shell() { delete nav; }
    // StubTab has no Q_OBJECT macro, so qobject_cast cannot be used for it. The result is null
    // when the current tab is not a StubTab.
    StubTab *tab() const { return dynamic_cast<StubTab *>(screen->currentTabScreen()); }
    // The same item names are looked up in either bar, so the caller says which bar to search.
    // Gives null when that bar has no such item.
    QWidget *navItem(const QString &label, bool side) const
    {
        QWidget *container = side ? static_cast<QWidget *>(screen->sideBar()) : screen->bottomBar();
        return container->findChild<QWidget *>(QStringLiteral("navItem_") + label);
    }
    void tap(const QString &label, bool side)
    {
        QWidget *item = navItem(label, side);
        // A failed assertion here returns from tap only; the calling test is marked failed but
        // carries on with its next line.
        ASSERT_NE(item, nullptr) << label.toStdString();
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, 5));
    }
    Navigator *nav = nullptr;
    MainScreen *screen = nullptr;
    int exits = 0;
};

// One window width and the layout expected for it; sideBarWidth is 0 where the bottom bar is used.
struct WidthCase {
    int width;
    bool sideBar;
    int sideBarWidth;
};

class LayoutByWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LayoutByWidth, SideBarOrBottomBar)
{
    Shell s(GetParam().width);
    EXPECT_EQ(s.screen->isSideBarLayout(), GetParam().sideBar);
    EXPECT_EQ(s.screen->sideBar()->isVisible(), GetParam().sideBar);
    EXPECT_EQ(s.screen->bottomBar()->isVisible(), !GetParam().sideBar);
    EXPECT_EQ(s.screen->sideBarWidth(), GetParam().sideBarWidth);
    if (GetParam().sideBar) {
        EXPECT_EQ(s.screen->sideBar()->width(), GetParam().sideBarWidth);
    }
    // The tab fills the rest of the row (or the whole window).
    EXPECT_EQ(s.tab()->window() == s.nav, true);
    // The tab's container gets what the side bar leaves: 1300 - 240 = 1060 when wide, and the full
    // 800 when narrow.
    EXPECT_EQ(s.screen->currentTabScreen()->parentWidget()->width(), GetParam().width - GetParam().sideBarWidth);
    if (!GetParam().sideBar) {
        const QRect bar = s.screen->bottomBar()->geometry();
        EXPECT_EQ(bar.width(), GetParam().width);
        // QRect::bottom() is the last row inside the rectangle, so a bar flush with the end of a
        // 700 pixel high screen reports 699.
        EXPECT_EQ(bar.bottom(), s.screen->height() - 1);
    }
    // Five items in either bar, Dashboard selected.
    for (const char *label : {"Dashboard", "Menu", "Orders", "Tables", "Profile"})
        EXPECT_NE(s.navItem(QString::fromLatin1(label), GetParam().sideBar), nullptr);
    EXPECT_TRUE(s.navItem("Dashboard", GetParam().sideBar)->property("selected").toBool());
}

// The widths sit on both sides of each switch: 900 still has the bottom bar and 901 the side bar,
// 1199 gives a 200 wide side bar and 1200 a 240 wide one.
INSTANTIATE_TEST_SUITE_P(Widths, LayoutByWidth,
                         ::testing::Values(WidthCase{800, false, 0}, WidthCase{900, false, 0},
                                           WidthCase{901, true, 200}, WidthCase{1000, true, 200},
                                           WidthCase{1199, true, 200}, WidthCase{1200, true, 240},
                                           WidthCase{1300, true, 240}));

TEST(MainScreenTest, ResizingSwitchesLayoutWithoutRebuildingTheTab)
{
    Shell s(1300);
    s.tap("Menu", true);
    // QPointer turns null if the widget is destroyed, so the last check can accept an old tab that
    // is either deleted or merely hidden.
    QPointer<QWidget> menu = s.screen->currentTabScreen();
    const int builds = s.screen->tabBuildCount();
    s.nav->resize(800, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.screen->isSideBarLayout());
    EXPECT_TRUE(s.screen->bottomBar()->isVisible());
    s.screen->restyle();  // a theme change rebuilds styling only
    EXPECT_EQ(s.screen->currentTabScreen(), menu.data());
    EXPECT_EQ(s.screen->tabBuildCount(), builds);
    // Narrow: the bottom bar's Orders item switches tabs.
    s.tap("Orders", false);
    EXPECT_EQ(s.screen->selectedIndex(), 2);
    EXPECT_TRUE(menu.isNull() || !menu->isVisible());
}

// A restyle on screen (a theme or organization colour change) rebuilds the
// bar's items; the narrow bottom bar keeps its height and stays usable.
TEST(MainScreenTest, BottomBarKeepsItsHeightWhenRestyledOnScreen)
{
    Shell s(800);
    const int height = s.screen->bottomBar()->height();
    // Without this floor, a bar that had collapsed from the start would pass the later comparison
    // of equal heights.
    ASSERT_GT(height, 40);
    s.screen->restyle();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.screen->bottomBar()->height(), height);
    EXPECT_EQ(s.screen->bottomBar()->geometry().bottom(), s.screen->height() - 1);
    s.tap("Orders", false);
    EXPECT_EQ(s.screen->selectedIndex(), 2);
}

TEST(MainScreenTest, BackGoesToDashboardThenAsksToExit)
{
    Shell s(1000);
    // The result is held but not waited on, so the tab must already have switched when the call
    // returns.
    auto task = s.screen->onTabChanged(2, 5, 9);
    EXPECT_EQ(s.tab()->objectName(), QStringLiteral("OrdersScreen"));
    EXPECT_EQ(s.tab()->args.tableId, 5);
    EXPECT_EQ(s.tab()->args.orderId, 9);

    // Back from another tab goes to index 0, drops the Orders table and opens no question; only a
    // further back on the Dashboard asks.
    s.screen->handleBackButton();
    EXPECT_EQ(s.screen->selectedIndex(), 0);
    EXPECT_EQ(s.screen->ordersTableId(), std::nullopt);
    EXPECT_TRUE(ModalOverlay::openOverlays(s.nav).isEmpty());

    // Alt+Left on the Dashboard: the exit question.
    QTest::keyClick(s.screen->currentTabScreen(), Qt::Key_Left, Qt::AltModifier);
    auto overlays = ModalOverlay::openOverlays(s.nav);
    ASSERT_EQ(overlays.size(), 1);
    auto *title = overlays[0]->findChild<QLabel *>(QStringLiteral("dialogTitle"));
    auto *text = overlays[0]->findChild<QLabel *>(QStringLiteral("dialogText"));
    EXPECT_EQ(title->text(), QStringLiteral("Exit App"));
    EXPECT_EQ(text->text(), QStringLiteral("Are you sure you want to exit the app?"));
    // The label must be at least as wide as its text set on a single line, otherwise the question
    // would wrap.
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text())) << "the question fits on one line";
    auto buttons = overlays[0]->findChildren<QPushButton *>();
    // The order matters as well as the count: the clicks below pick Cancel as index 0 and Exit as
    // index 1.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Exit"));
    EXPECT_TRUE(buttons[1]->styleSheet().contains(QStringLiteral("rgba(231, 76, 60, 1.000)")));

    // A second back while the question is open does not stack another one.
    QTest::keyClick(overlays[0], Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(ModalOverlay::openOverlays(s.nav).size(), 1);

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(ModalOverlay::openOverlays(s.nav).isEmpty());
    EXPECT_EQ(s.exits, 0);

    s.screen->handleBackButton();
    // Fetched again because the earlier list refers to the question that Cancel closed.
    overlays = ModalOverlay::openOverlays(s.nav);
    ASSERT_EQ(overlays.size(), 1);
    QTest::mouseClick(overlays[0]->findChildren<QPushButton *>()[1], Qt::LeftButton);
    EXPECT_EQ(s.exits, 1);
}

TEST(MainScreenTest, MouseBackButtonActsAsBack)
{
    Shell s(800);
    s.tap("Tables", false);
    EXPECT_EQ(s.screen->selectedIndex(), 3);
    QTest::mouseClick(s.screen->currentTabScreen(), Qt::BackButton);
    EXPECT_EQ(s.screen->selectedIndex(), 0);
}

TEST(MainScreenTest, HandOffClearingRules)
{
    Shell s(1300);
    // Orders with a table, then a tap on Menu clears the Orders filters.
    auto t1 = s.screen->onTabChanged(2, 5);
    EXPECT_EQ(s.screen->ordersTableId(), 5);
    s.tap("Menu", true);
    EXPECT_EQ(s.screen->ordersTableId(), std::nullopt);
    // Without ids the Orders tab opens unfiltered; table 5 from the first call must not come back.
    auto t2 = s.screen->onTabChanged(2);
    EXPECT_EQ(s.tab()->args.tableId, std::nullopt);

    // Menu with table 3 and no order.
    s.screen->navigateToMenuWithOrder(3);
    EXPECT_EQ(s.screen->selectedIndex(), 1);
    EXPECT_EQ(s.tab()->objectName(), QStringLiteral("MenuScreen"));
    EXPECT_EQ(s.tab()->args.tableId, 3);
    EXPECT_EQ(s.tab()->args.orderId, std::nullopt);

    // Back to the Dashboard keeps the menu hand-off; tapping Menu again reopens table 3.
    s.screen->handleBackButton();
    EXPECT_EQ(s.screen->menuTableId(), 3);
    s.tap("Menu", true);
    EXPECT_EQ(s.tab()->args.tableId, 3);
    // A tap on any other item clears it.
    s.tap("Profile", true);
    EXPECT_EQ(s.screen->menuTableId(), std::nullopt);
    s.tap("Menu", true);
    EXPECT_EQ(s.tab()->args.tableId, std::nullopt);

    // onTabChanged never touches the menu hand-off.
    s.screen->navigateToMenuWithOrder(7, 70);
    auto t3 = s.screen->onTabChanged(3);
    EXPECT_EQ(s.screen->menuTableId(), 7);
    EXPECT_EQ(s.screen->menuOrderId(), 70);
}

TEST(MainScreenTest, TabsCallBackIntoTheShell)
{
    Shell s(1000);
    StubTab *dashboard = s.tab();
    // The callable being run is stored in the very tab it switches away from, so destroying that
    // tab during the call would destroy the callable too. The pointer is not used again
    // afterwards.
    dashboard->args.onTabChanged(2, 4, 44);
    EXPECT_EQ(s.screen->selectedIndex(), 2);
    EXPECT_EQ(s.tab()->args.orderId, 44);
    s.tab()->args.navigateToMenuWithOrder(4, 44);
    EXPECT_EQ(s.screen->selectedIndex(), 1);
    EXPECT_EQ(s.tab()->args.orderId, 44);
    EXPECT_EQ(s.screen->ordersTableId(), std::nullopt);
}

TEST(MainScreenTest, OnlyATabChangeRecreatesTheTabScreen)
{
    Shell s(1300);
    QPointer<QWidget> first = s.screen->currentTabScreen();
    s.tap("Dashboard", true);  // the same tab again
    EXPECT_EQ(s.screen->currentTabScreen(), first.data());
    s.tap("Orders", true);
    EXPECT_NE(s.screen->currentTabScreen(), first.data());
    // One build for the initial Dashboard and one for Orders; the repeated Dashboard tap adds
    // none.
    EXPECT_EQ(s.screen->tabBuildCount(), 2);
}

TEST(MainScreenTest, HiddenSideBarAndFloatingButtonDragIsClamped)
{
    Shell s(1300, 700);
    auto *hide = s.screen->sideBar()->findChild<QToolButton *>(QStringLiteral("hideSidebarButton"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->toolTip(), QStringLiteral("Hide Sidebar"));
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(s.screen->isSideBarVisible());
    // The reported width drops to 0 although the window is still 1300 wide, so the tab can take
    // over the space.
    EXPECT_EQ(s.screen->sideBarWidth(), 0);
    QToolButton *floating = s.screen->floatingButton();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->geometry(), QRect(8, 16, 40, 40));
    // The tab (and its heading) starts right of the button, never under it.
    EXPECT_GT(s.screen->currentTabScreen()->mapTo(s.screen, QPoint(0, 0)).x(), floating->geometry().right());

    // The argument is a distance to move, not a position. The offset stops at 0 above and at 660
    // below, where a 40 pixel button still fits in a height of 700.
    s.screen->dragFloatingButton(-500);
    EXPECT_EQ(s.screen->floatingButtonOffset(), 0);
    s.screen->dragFloatingButton(5000);
    EXPECT_EQ(s.screen->floatingButtonOffset(), 700 - 40);

    // A real drag with the mouse moves it; a click shows the side bar again.
    s.screen->dragFloatingButton(-400);
    const int before = s.screen->floatingButtonOffset();
    QTest::mousePress(floating, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(floating, QPoint(10, 60));
    QTest::mouseRelease(floating, Qt::LeftButton, {}, QPoint(10, 60));
    EXPECT_EQ(s.screen->floatingButtonOffset(), before + 50);
    // The release that ends a drag must not count as a click, or the side bar would reappear here.
    EXPECT_FALSE(s.screen->isSideBarVisible());
    QTest::mouseClick(s.screen->floatingButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(s.screen->isSideBarVisible());
    EXPECT_EQ(s.screen->sideBarWidth(), 240);
    EXPECT_FALSE(s.screen->floatingButton()->isVisible());
}

// What the session hooks report, and the outcome expected: the object name of the next screen and
// whether live orders were started.
struct SplashCase {
    bool signedIn;
    std::optional<int64_t> organization;
    const char *expectedScreen;
    bool liveOrdersStarted;
};

class SplashHandOver : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashHandOver, ChoosesTheNextScreen)
{
    Animations::setEnabled(false);
    Navigator nav;
    nav.resize(1000, 700);
    QStringList calls;
    // Stays empty unless the start hook runs, so it shows both whether live orders were started
    // and for which organization.
    std::optional<int64_t> startedWith;
    SplashHooks h;
    h.delayMs = 50;
    h.restoreSession = [&]() -> QCoro::Task<void> {
        calls << "restore";
        co_return;
    };
    h.isSignedIn = [&] { return GetParam().signedIn; };
    h.storedOrganizationId = [&]() -> QCoro::Task<std::optional<int64_t>> { co_return GetParam().organization; };
    h.startLiveOrders = [&](int64_t org) -> QCoro::Task<void> {
        startedWith = org;
        co_return;
    };
    h.makeMainScreen = [] {
        auto *w = new QLabel;
        w->setObjectName(QStringLiteral("MainScreen"));
        return w;
    };
    h.makeSignInScreen = [] {
        auto *w = new QLabel;
        w->setObjectName(QStringLiteral("OtpPhoneScreen"));
        return w;
    };
    nav.push(new SplashScreen(h));
    nav.show();
    // top() is checked for null first, as the condition is polled while routes are being replaced.
    ASSERT_TRUE(waitUntil([&] { return nav.top() && nav.top()->objectName() == GetParam().expectedScreen; }));
    EXPECT_EQ(nav.routeCount(), 1);  // replaced: no way back to the splash
    // Comparing the whole list proves that the session was restored exactly once.
    EXPECT_EQ(calls, QStringList{"restore"});
    EXPECT_EQ(startedWith.has_value(), GetParam().liveOrdersStarted);
    if (GetParam().liveOrdersStarted) {
        EXPECT_EQ(startedWith, GetParam().organization);
    }
}

// Signed in without an organization still opens the main screen but starts no live orders; signed
// out, the stored organization 12 is ignored.
INSTANTIATE_TEST_SUITE_P(Sessions, SplashHandOver,
                         ::testing::Values(SplashCase{true, 12, "MainScreen", true},
                                           SplashCase{true, std::nullopt, "MainScreen", false},
                                           SplashCase{false, 12, "OtpPhoneScreen", false}));

TEST(SplashTest, StopsWhenNoLongerShown)
{
    Navigator nav;
    int restores = 0;
    SplashHooks h;
    h.delayMs = 50;
    h.restoreSession = [&]() -> QCoro::Task<void> {
        ++restores;
        co_return;
    };
    h.makeSignInScreen = [] { return new QLabel; };
    nav.push(new SplashScreen(h));
    nav.push(new QLabel(QStringLiteral("covering")));
    // Waits six times the 50 ms delay, long enough for a splash that ignored being covered to have
    // run its restore.
    spin(300);
    EXPECT_EQ(restores, 0);
    // Both routes remain: the covered splash neither replaced itself nor the screen above it.
    EXPECT_EQ(nav.routeCount(), 2);
}

TEST(SplashTest, SessionFailureStillHandsOver)
{
    Navigator nav;
    SplashHooks h;
    h.delayMs = 10;
    h.restoreSession = []() -> QCoro::Task<void> {
        throw std::runtime_error("prefs unreadable");
        // Never reached, but its presence makes the lambda a coroutine. The exception is therefore
        // kept in the task and surfaces where the splash awaits it, not at the call itself.
        co_return;
    };
    h.isSignedIn = [] { return false; };
    h.makeSignInScreen = [] {
        auto *w = new QLabel;
        w->setObjectName(QStringLiteral("OtpPhoneScreen"));
        return w;
    };
    nav.push(new SplashScreen(h));
    EXPECT_TRUE(waitUntil([&] { return nav.top()->objectName() == QStringLiteral("OtpPhoneScreen"); }));
}

}  // namespace

/*
 * Brings a test to the signed-in main window with the Menu tab showing, and takes it down again.
 * open() signs in, builds the window, sets the theme and clicks the navigation entry, each step
 * waiting for the state the next one needs. A failed assertion ends it early, so close() also
 * copes with a window that was never built. close() sets the theme back to light and clears the
 * faults on the shared backend.
 */
#include "tests/pos/menu_tab_window.h"

#include "app/providers/theme_provider.h"
#include "app/screens/main_screen.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/startup_sequence.h"
#include "app/widgets/animations.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QTest>

namespace quorvel::test {

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.width << (c.dark ? " dark" : " light");
}

std::string windowCaseName(const ::testing::TestParamInfo<WindowCase> &info)
{
    return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
}

void MenuTabWindow::open(const QString &storeName, const WindowCase &window)
{
    Animations::setEnabled(false);
    signInOwnerOfDemoWithStore(storeName);
    sharedBackend().clearFaults();
    sharedBackend().clearRequests();

    StartupSequence::installScreens();
    root = std::make_unique<RootView>();
    root->resize(window.width, 800);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));
    if (window.dark)
        await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Dark));

    auto *main = qobject_cast<MainScreen *>(root->navigator()->top());
    QWidget *bar = main->bottomBar();
    if (main->isSideBarLayout())
        bar = main->sideBar();
    QWidget *item = bar->findChild<QWidget *>(QStringLiteral("navItem_Menu"));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, 5));
    // Each poll looks the screen up again, because it may not exist until the click has been
    // handled.
    ASSERT_TRUE(waitUntil([&] {
        menu = root->findChild<MenuScreen *>();
        return menu && menu->isVisible() && menu->contentArea()->state() == MenuContentArea::State::Grouped;
    }, 30000));
}

void MenuTabWindow::close()
{
    if (root) {
        for (ModalOverlay *o : ModalOverlay::openOverlays(root->navigator()->top()))
            o->close();
        // The provider is reached through the window's scope, so the theme must be reset before
        // root is destroyed.
        await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
    }
    root.reset();
    // The screen was found among root's descendants and is destroyed with it, so the old pointer
    // would dangle.
    menu = nullptr;
    sharedBackend().clearFaults();
}

}  // namespace quorvel::test

#pragma once
// The signed-in main window of the menu tests, as a user meets it: the
// window at a width and theme, and the Menu tab opened from its navigation.
#include "app/providers/theme_provider.h"
#include "app/root_view.h"
#include "app/screens/main_screen.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/startup_sequence.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/navigator.h"
#include "tests/providers/provider_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <ostream>

namespace quorvel::test {

// A window width and theme the menu tests run at.
struct WindowCase {
    int width;
    bool dark;
};

inline void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.width << (c.dark ? " dark" : " light");
}

// The main window of the signed-in session, shown at `width` x 800.
inline void openMainWindow(std::unique_ptr<RootView> &root, int width, bool dark)
{
    StartupSequence::installScreens();
    root = std::make_unique<RootView>();
    root->resize(width, 800);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));
    if (dark)
        await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Dark));
}

// Clicks "Menu" in the navigation and waits for the catalogue.
inline void openMenuTab(RootView &root, MenuScreen *&menu)
{
    auto *main = qobject_cast<MainScreen *>(root.navigator()->top());
    QWidget *bar = main->bottomBar();
    if (main->isSideBarLayout())
        bar = main->sideBar();
    QWidget *item = bar->findChild<QWidget *>(QStringLiteral("navItem_Menu"));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] {
        menu = root.findChild<MenuScreen *>();
        return menu && menu->isVisible() && menu->contentArea()->state() == MenuContentArea::State::Grouped;
    }, 30000));
}

}  // namespace quorvel::test

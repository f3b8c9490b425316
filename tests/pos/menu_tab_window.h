#pragma once

#include "app/root_view.h"
#include "app/screens/pos/menu_screen.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <ostream>
#include <string>

namespace quorvel::test {

// A window size and brightness a screen is tested at.
struct WindowCase {
    int width;
    bool dark;
};

void PrintTo(const WindowCase &c, std::ostream *os);
// "800_light", "1300_dark": a parameterized case's name.
std::string windowCaseName(const ::testing::TestParamInfo<WindowCase> &info);

// The signed-in main window of the demo organization, with its Menu tab
// opened by a tap on the navigation entry, as the cashier opens it.
class MenuTabWindow {
public:
    // Signs the owner in with a fresh store of this name (use ASSERT_NO_FATAL_FAILURE).
    void open(const QString &storeName, const WindowCase &window);
    // Closes the dialogs still open and the window, back in the light theme.
    void close();

    std::unique_ptr<RootView> root;
    MenuScreen *menu = nullptr;
};

}  // namespace quorvel::test

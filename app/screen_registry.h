#pragma once

#include "app/screens/main_screen.h"

#include <functional>

namespace quorvel {

class AppScope;

// Where the shell gets the screens it hands over to: the sign-in screen after
// the splash (and after sign-out), and the five tabs of the main screen.
// Screens not built yet are plain placeholders.
class ScreenRegistry {
public:
    ScreenRegistry() = delete;

    using SignInFactory = std::function<QWidget *(AppScope &)>;
    using TabFactory = std::function<QWidget *(AppScope &, const TabArgs &)>;

    static QWidget *makeSignInScreen(AppScope &scope);
    static QWidget *makeTabScreen(AppScope &scope, const TabArgs &args);

    static void setSignInFactory(SignInFactory factory);
    static void setTabFactory(TabFactory factory);
    // One tab's screen (index as in MainScreen::navigationItems()); wins over
    // the factory for all tabs. Each area installs its own tab this way.
    static void setTabScreenFactory(int index, TabFactory factory);
    // Back to the built-in screens.
    static void reset();
};

}  // namespace quorvel

/*
 * Builds the sign-in and tab screens on demand from factories held in file-level variables that
 * the static methods share. A tab request tries the factory registered for its index, then the
 * factory for all tabs, then a built-in placeholder. Installing or resetting factories only
 * affects screens made afterwards.
 */
#include "app/screen_registry.h"

#include "app/screens/placeholder_screen.h"

#include <map>

namespace quorvel {

namespace {
ScreenRegistry::SignInFactory g_signIn;
ScreenRegistry::TabFactory g_tab;
std::map<int, ScreenRegistry::TabFactory> g_tabScreens;

QWidget *defaultSignIn(AppScope &)
{
    auto *w = new PlaceholderScreen(QStringLiteral("Sign in"));
    w->setObjectName(QStringLiteral("OtpPhoneScreen"));
    return w;
}

QWidget *defaultTab(AppScope &, const TabArgs &args)
{
    auto *w = new PlaceholderScreen(MainScreen::navigationItems().value(args.index).label);
    w->setObjectName(MainScreen::tabScreenName(args.index));
    return w;
}
}  // namespace

QWidget *ScreenRegistry::makeSignInScreen(AppScope &scope)
{
    return g_signIn ? g_signIn(scope) : defaultSignIn(scope);
}

QWidget *ScreenRegistry::makeTabScreen(AppScope &scope, const TabArgs &args)
{
    // An entry holding an empty function counts as absent, so registering an empty factory for an
    // index hands that tab back to the general one.
    if (auto it = g_tabScreens.find(args.index); it != g_tabScreens.end() && it->second)
        return it->second(scope, args);
    return g_tab ? g_tab(scope, args) : defaultTab(scope, args);
}

void ScreenRegistry::setSignInFactory(SignInFactory factory)
{
    g_signIn = std::move(factory);
}

void ScreenRegistry::setTabFactory(TabFactory factory)
{
    g_tab = std::move(factory);
}

void ScreenRegistry::setTabScreenFactory(int index, TabFactory factory)
{
    g_tabScreens[index] = std::move(factory);
}

void ScreenRegistry::reset()
{
    g_tabScreens.clear();
    g_signIn = nullptr;
    g_tab = nullptr;
}

}  // namespace quorvel

/*
 * Registers a factory for tab index 4, which fetches both providers from the scope when the tab is
 * built, not when install() runs.
 */
#include "app/screens/account/account_screens.h"

#include "app/app_scope.h"
#include "app/providers/organization_provider.h"
#include "app/providers/user_provider.h"
#include "app/screen_registry.h"
#include "app/screens/account/profile_menu_screen.h"

namespace quorvel {

void AccountScreens::install()
{
    ScreenRegistry::setTabScreenFactory(4, [](AppScope &scope, const TabArgs &) -> QWidget * {
        return new ProfileMenuScreen(scope.get<UserProvider>(), scope.get<OrganizationProvider>());
    });
}

}  // namespace quorvel

/*
 * Registers the factory for tab 0, which builds a new DashboardV2 on each call from four providers
 * of the given scope and the tab callback in its arguments.
 */
#include "app/screens/dashboard/dashboard_screens.h"

#include "app/app_scope.h"
#include "app/providers/auth_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/providers/theme_provider.h"
#include "app/screen_registry.h"
#include "app/screens/dashboard/dashboard_v2.h"

namespace quorvel {

void DashboardScreens::install()
{
    ScreenRegistry::setTabScreenFactory(0, [](AppScope &scope, const TabArgs &args) -> QWidget * {
        DashboardV2::Context context;
        context.tables = &scope.get<TableProvider>();
        context.orders = &scope.get<OrderProvider>();
        context.auth = &scope.get<AuthProvider>();
        context.theme = &scope.get<ThemeProvider>();
        // Copied so that the inner lambda keeps the callback itself, not a reference to `args`. An
        // empty callback makes a tab change do nothing.
        auto onTabChanged = args.onTabChanged;
        context.onTabChanged = [onTabChanged](int index) {
            if (onTabChanged)
                onTabChanged(index, std::nullopt, std::nullopt);
        };
        return new DashboardV2(std::move(context));
    });
}

}  // namespace quorvel

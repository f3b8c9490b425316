/*
 * Registers the factory for tab 3: each call builds a TablesScreen with the scope's table and
 * order providers, leaving the role and slug callbacks unset so stored preferences decide.
 */
#include "app/screens/tables/tables_screens.h"

#include "app/app_scope.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screen_registry.h"
#include "app/screens/tables/tables_screen.h"

namespace quorvel {

void TablesScreens::install()
{
    ScreenRegistry::setTabScreenFactory(3, [](AppScope &scope, const TabArgs &args) -> QWidget * {
        TablesScreen::Context context;
        context.tables = &scope.get<TableProvider>();
        context.orders = &scope.get<OrderProvider>();
        return new TablesScreen(std::move(context), args);
    });
}

}  // namespace quorvel

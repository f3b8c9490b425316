/*
 * Registers the factory that builds the Orders screen for tab 2 from the tab's arguments and the
 * scope's providers.
 */
#include "app/screens/orders/orders_screens.h"

#include "app/app_scope.h"
#include "app/providers/auth_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screen_registry.h"
#include "app/screens/orders/orders_screen.h"

namespace quorvel {

void OrdersScreens::install()
{
    ScreenRegistry::setTabScreenFactory(2, [](AppScope &scope, const TabArgs &args) -> QWidget * {
        OrdersScreen::Inputs inputs;
        if (args.tableId)
            inputs.tableId = *args.tableId;
        if (args.orderId)
            inputs.orderId = *args.orderId;
        inputs.onNavigateToMenu = args.navigateToMenuWithOrder;
        // The screen gets no parent here, so the caller of the factory has to take it over. It
        // keeps references into the scope, which must outlive it.
        auto *screen = new OrdersScreen(scope.get<OrderProvider>(), scope.get<TableProvider>(), &scope.get<AuthProvider>(), std::move(inputs));
        screen->debugLog();
        return screen;
    });
}

}  // namespace quorvel

#include "app/screens/catalogue/catalogue_screens.h"

#include "app/app_scope.h"
#include "app/providers/menu_provider.h"
#include "app/root_view.h"
#include "app/screens/catalogue/category_management_dialog.h"
#include "app/screens/catalogue/product_edit_dialog.h"
#include "app/screens/pos/menu_screen.h"

namespace quorvel {

void CatalogueScreens::install()
{
    ProductEditDialog::install();
    MenuScreen::setCategoryManagerOpener([](QWidget *anchor) {
        if (RootView *root = RootView::current())
            CategoryManagementDialog::open(anchor, root->scope().get<MenuProvider>());
    });
}

}  // namespace quorvel

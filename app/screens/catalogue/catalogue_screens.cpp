#include "app/screens/catalogue/catalogue_screens.h"

#include "app/screens/catalogue/product_edit_dialog.h"

namespace quorvel {

void CatalogueScreens::install()
{
    ProductEditDialog::install();
}

}  // namespace quorvel

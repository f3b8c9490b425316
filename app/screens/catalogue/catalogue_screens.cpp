/*
 * Connects the menu screen, the table form and the empty menu area to the widgets and dialogs they
 * offer, by registering callbacks that create or open them. install() has to run before those
 * callbacks are needed. The ones that need providers look up the current root at call time, so
 * registering them does not require a root to exist yet.
 */
#include "app/screens/catalogue/catalogue_screens.h"

#include "app/app_scope.h"
#include "app/providers/menu_provider.h"
#include "app/root_view.h"
#include "app/providers/menu_upload_provider.h"
#include "app/screens/catalogue/category_management_dialog.h"
#include "app/screens/catalogue/menu_upload_widget.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/tables/add_table_dialog.h"
#include "app/widgets/image_upload_button.h"
#include "app/screens/catalogue/product_edit_dialog.h"
#include "app/screens/pos/menu_screen.h"

namespace quorvel {

void CatalogueScreens::install()
{
    ProductEditDialog::install();
    MenuScreen::setCategoryManagerOpener([](QWidget *anchor) {
        // Without a root there is no provider to pass, and the request is ignored.
        if (RootView *root = RootView::current())
            CategoryManagementDialog::open(anchor, root->scope().get<MenuProvider>());
    });
    // The table form's picture.
    AddTableDialog::setImageUploadButtonFactory([](QWidget *parent, const std::optional<QString> &current,
                                                   std::function<void(const QString &)> onImageUploaded) -> QWidget * {
        ImageUploadButton::Options o;
        o.onImageUploaded = std::move(onImageUploaded);
        o.currentImageUrl = current;
        o.uploadText = QStringLiteral("Add Table Image");
        o.replaceText = QStringLiteral("Replace Image");
        o.uploadingText = QStringLiteral("Uploading...");
        o.width = std::nullopt;
        o.height = 120;
        o.borderRadius = 8;
        o.iconSize = 10;
        o.showPreview = true;
        return new ImageUploadButton(o, parent);
    });
    // An empty catalogue offers the menu-photo upload in place.
    MenuContentArea::setEmptyPanelFactory([](QWidget *parent) -> QWidget * {
        RootView *root = RootView::current();
        // An empty widget stands in when there is no root, so the caller still gets a widget and
        // not null.
        if (!root)
            return new QWidget(parent);
        AppScope &scope = root->scope();
        MenuProvider *menu = &scope.get<MenuProvider>();
        // The panel and the completion callback share one provider, so the reload reaches the same
        // catalogue the panel was given.
        return new MenuUploadWidget(scope.get<MenuUploadProvider>(), menu, [menu] { menu->loadProducts(true); }, parent);
    });
}

}  // namespace quorvel

#pragma once

#include "app/models/bill.h"
#include "app/models/product.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace quorvel {

class AppScope;
class AuthProvider;
class CategoryFilterBar;
class EditModeInstructions;
class MenuAppBar;
class MenuContentArea;
class MenuProvider;
class MenuSearchBar;
class OrderProvider;
class QuickBillDisplay;
class TableProvider;

// The Menu tab: the catalogue on which the cashier builds a bill, and the
// quick bill panel that saves it. It owns the bill being built; the
// catalogue cards, the panel, the bill details dialog and the preview read
// that one Bill and change it only through this screen's operations.
//
// Wide windows (above 900) show the side category panel, the toolbar with the
// search, the catalogue and the panel as a right-hand column; narrow ones the
// app bar with the same controls, the category strip, the search bar when
// shown, the catalogue and the panel laid over it. The panel is one widget in
// both, so crossing 900 while a bill is built keeps every entry.
class MenuScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        MenuProvider *menu = nullptr;
        OrderProvider *orders = nullptr;
        TableProvider *tables = nullptr;
        AuthProvider *auth = nullptr;
    };

    MenuScreen(Deps deps, std::optional<int64_t> tableId, std::optional<int64_t> orderId, QWidget *parent = nullptr);
    MenuScreen(AppScope &scope, std::optional<int64_t> tableId, std::optional<int64_t> orderId,
               QWidget *parent = nullptr);
    ~MenuScreen() override;

    Bill &bill() { return m_bill; }
    MenuContentArea *contentArea() const { return m_content; }
    QuickBillDisplay *quickBill() const { return m_panel; }
    bool isWideLayout() const { return m_wide; }
    bool isEditMode() const { return m_editMode; }
    bool isCompact() const { return m_compact; }
    bool isPrinterAvailable() const { return m_printerAvailable; }
    int printerChecks() const { return m_printerChecks; }

    // The bill operations (with their feedback).
    void addToBill(const Product &product);
    void addProductToBill(const Product &product, const Json *variant, int quantity);
    void addOneMoreOf(const BillLine &line);
    void removeOneOfProduct(int64_t productId);
    void decreaseLine(const BillLine &line);
    void clearBill();
    void showBillDetails();
    void onProductUpdated(const Product &product);
    void onProductDeleted(int64_t productId);
    QCoro::Task<void> loadOrderItemsIntoBill(int64_t orderId);

    void setEditMode(bool on);
    void setCompact(bool on);
    void setSearchShown(bool shown);
    void setSearchText(const QString &text);
    // Checks the default bill printer; checks asked for while one runs are
    // folded into one more check after it.
    QCoro::Task<void> checkPrinterStatus();

    // Edit mode (catalogue management): each category grid registers the
    // operation that saves its order, under its category name; moves are
    // tracked per category. Leaving edit mode runs the operation of every
    // category with moves, then reloads the products.
    using ReorderOperation = std::function<QCoro::Task<void>()>;
    void registerBulkReorder(const QString &categoryName, ReorderOperation operation);
    void productMoved(const QString &categoryName, int64_t productId);

    // Hooks filled in by other areas.
    // The printer selection sheet for the bill printer; `onClosed` gets
    // whether a printer was chosen. Unset: the printer settings screen opens.
    using PrinterSelectionOpener = std::function<void(QWidget *anchor, std::function<void(bool chosen)> onClosed)>;
    static void setPrinterSelectionOpener(PrinterSelectionOpener opener);
    // The product dialog: `product` has id -1 for a new product. Unset: edit
    // mode offers no editing of products.
    using ProductEditorOpener = std::function<void(QWidget *anchor, const Product &product,
                                                   const QList<Json> &categories,
                                                   std::function<void(const Product &)> onSaved)>;
    static void setProductEditorOpener(ProductEditorOpener opener);
    // The category management dialog opened in edit mode. Unset: no button.
    static void setCategoryManagerOpener(std::function<void(QWidget *anchor)> opener);

    // The Menu tab of the main screen.
    static void install();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildToolbar();
    MenuAppBar *buildAppBar();
    QWidget *buildSidePanel();
    void applyLayout();
    void placeOverlayPanel();
    void refreshCategories();
    void refreshControls();
    void onBillChanged();
    void openSortSheet();
    void openPrinterSelection();
    void openNewProductDialog(const QString &categoryName);
    void editProduct(const Product &product);
    void deleteProduct(const Product &product);
    QCoro::Task<void> runDelete(int64_t productId);
    void schedulePrinterCheck(int delayMs);
    void watchOverlays();
    void overlayClosed();
    QCoro::Task<void> leaveEditMode();

    Deps m_deps;
    std::optional<int64_t> m_tableId;
    std::optional<int64_t> m_orderId;
    Bill m_bill;

    bool m_wide = true;
    bool m_layoutKnown = false;
    bool m_editMode = false;
    bool m_compact = false;
    bool m_searchShown = false;
    bool m_isOwner = false;

    // Printer state shown by the toolbar and the app bar.
    bool m_printerAvailable = false;
    std::optional<QString> m_printerType;
    bool m_printerCheckRunning = false;
    bool m_printerCheckAgain = false;
    int m_printerChecks = 0;
    // Dialogs and sheets open as overlays on this widget; each one's closing
    // brings the screen back on top and the printer is checked again.
    QPointer<QWidget> m_overlayHost;
    bool m_shownBefore = false;

    std::map<QString, ReorderOperation> m_reorderOperations;
    QList<QString> m_trackedOrder;
    QHash<QString, QSet<int64_t>> m_trackedMoves;

    MenuAppBar *m_appBar = nullptr;
    QWidget *m_sidePanel = nullptr;
    QListWidget *m_categoryList = nullptr;
    QPushButton *m_editCategoriesButton = nullptr;
    QWidget *m_mainColumn = nullptr;
    QWidget *m_toolbar = nullptr;
    QHBoxLayout *m_toolbarSearchSlot = nullptr;
    CategoryFilterBar *m_filterBar = nullptr;
    MenuSearchBar *m_searchBar = nullptr;
    QLineEdit *m_search = nullptr;
    EditModeInstructions *m_editBanner = nullptr;
    MenuContentArea *m_content = nullptr;
    QuickBillDisplay *m_panel = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<QToolButton *> m_printerButtons;
    QList<QToolButton *> m_sortButtons;
    QList<QToolButton *> m_compactButtons;
    QList<QToolButton *> m_editButtons;
    QVariantAnimation *m_badgePulse = nullptr;
    QStringList m_shownCategories;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace quorvel

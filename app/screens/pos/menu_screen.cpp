/*
 * Runs the menu tab of the till: it shows the catalogue, gathers taps into a bill that the screen
 * owns, and arranges one set of widgets for a wide or a narrow window. Taps on cards arrive as
 * callbacks, change m_bill and return through Bill::changed to onBillChanged, which shows or hides
 * the bill panel; catalogue changes return through MenuProvider::changed. applyLayout places the
 * shared search field and the panel, and refreshControls redraws the buttons from the state
 * fields. Loading an order, saving a new order of products, deleting and checking the printer are
 * coroutines that test whether the screen still exists after they resume.
 */
#include "app/screens/pos/menu_screen.h"

#include "app/api/failure_text.h"
#include "app/api/menu_management_service.h"
#include "app/app_scope.h"
#include "app/models/json_read.h"
#include "app/providers/auth_provider.h"
#include "app/providers/menu_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screen_registry.h"
#include "app/screens/catalogue/ai_menu_upload_screen.h"
#include "app/screens/pos/bill_details_dialog.h"
#include "app/screens/pos/catalogue_rules.h"
#include "app/screens/pos/category_filter_bar.h"
#include "app/screens/pos/edit_mode_instructions.h"
#include "app/screens/pos/menu_app_bar.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_search_bar.h"
#include "app/screens/pos/pos_ui.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/screens/pos/variant_selection_sheet.h"
#include "app/screens/printing/printer_selection_bottom_sheet.h"
#include "app/screens/printing/printer_settings_widget.h"
#include "app/services/haptics_service.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/button_text.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QChildEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <qcoro/qcorotimer.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

namespace {

// These code points lie in Unicode's private use area, so they draw as symbols only in a font that
// maps them. A button shows one as a one-character text.
constexpr char16_t kPrint = 0xe8ad;
constexpr char16_t kUsb = 0xe1e0;
constexpr char16_t kBluetooth = 0xe1a7;
constexpr char16_t kBluetoothConnected = 0xe1a8;
constexpr char16_t kSort = 0xe164;
constexpr char16_t kArrowUp = 0xe5d8;
constexpr char16_t kArrowDown = 0xe5db;
constexpr char16_t kGrid = 0xe5c3;
constexpr char16_t kAgenda = 0xe8e9;
constexpr char16_t kEdit = 0xe3c9;
constexpr char16_t kEditOff = 0xe950;

// The openers sit in function-local statics, so they exist from the first call, whatever the order
// of static initialisation, and are shared by all menu screens. They start empty, so callers test
// them before use.
MenuScreen::PrinterSelectionOpener &printerOpener()
{
    static MenuScreen::PrinterSelectionOpener opener;
    return opener;
}

MenuScreen::ProductEditorOpener &productOpener()
{
    static MenuScreen::ProductEditorOpener opener;
    return opener;
}

std::function<void(QWidget *)> &categoryOpener()
{
    static std::function<void(QWidget *)> opener;
    return opener;
}

// The first string of each pair is the key handed to MenuProvider::setSortOption, the second is
// its label. sortIcon and the "default" test in refreshControls compare against the same keys, so
// a key changed here must change there too.
const QList<QPair<QString, QString>> &sortOptions()
{
    static const QList<QPair<QString, QString>> options = {
        {QStringLiteral("default"), QStringLiteral("Default Order")},
        {QStringLiteral("price_low_to_high"), QStringLiteral("Price: Low to High")},
        {QStringLiteral("price_high_to_low"), QStringLiteral("Price: High to Low")},
    };
    return options;
}

// A key it doesn't know gets the neutral sort glyph, the same as the default order.
char16_t sortIcon(const QString &option)
{
    if (option == QStringLiteral("price_low_to_high"))
        return kArrowUp;
    if (option == QStringLiteral("price_high_to_low"))
        return kArrowDown;
    return kSort;
}

// Breakpoints are measured on the window, so a screen that fills just part of it still picks the
// layout that fits the whole window.
int windowWidthOf(const QWidget *w)
{
    const QWidget *top = w->window();
    return top ? top->width() : w->width();
}

}  // namespace

void MenuScreen::setPrinterSelectionOpener(PrinterSelectionOpener opener)
{
    printerOpener() = std::move(opener);
}

// build() tests this opener once and leaves out the edit and add callbacks when it is empty. It
// therefore has to be set before a screen is constructed; setting it later gives the cards of an
// open screen no editor.
void MenuScreen::setProductEditorOpener(ProductEditorOpener opener)
{
    productOpener() = std::move(opener);
}

// This opener is looked up at each click and each refreshControls, so a screen that is already
// open picks it up at its next refresh.
void MenuScreen::setCategoryManagerOpener(std::function<void(QWidget *)> opener)
{
    categoryOpener() = std::move(opener);
}

// Has to run before the first menu tab is made, because it registers both the printer opener and
// the factory that the registry uses for tab index 1.
void MenuScreen::install()
{
    // The printer button in the header chooses the default bill printer on
    // the selection sheet; the screen checks the printer again once it closes.
    setPrinterSelectionOpener([](QWidget *anchor, std::function<void(bool chosen)> onClosed) {
        // The anchor is the context of the connection, so nothing is called back if it is
        // destroyed while the sheet is open. Closing the sheet without a choice yields an empty
        // optional, which is passed on as false.
        QCoro::connect(PrinterSelectionBottomSheet::show(anchor, PrinterSelectionType::bill), anchor,
                       [onClosed = std::move(onClosed)](const std::optional<DiscoveredThermalPrinter> &printer) {
                           if (onClosed)
                               onClosed(printer.has_value());
                       });
    });
    ScreenRegistry::setTabScreenFactory(1, [](AppScope &scope, const TabArgs &args) -> QWidget * {
        std::optional<int64_t> table, order;
        if (args.tableId)
            table = *args.tableId;
        if (args.orderId)
            order = *args.orderId;
        return new MenuScreen(scope, table, order);
    });
}

// Takes the four providers out of the scope and delegates. Only their addresses are kept, so the
// scope has to outlive the screen.
MenuScreen::MenuScreen(AppScope &scope, std::optional<int64_t> tableId, std::optional<int64_t> orderId, QWidget *parent)
    : MenuScreen(Deps{&scope.get<MenuProvider>(), &scope.get<OrderProvider>(), &scope.get<TableProvider>(),
                      &scope.get<AuthProvider>()},
                 tableId, orderId, parent)
{
}

// The order matters: the stored compact setting is read before build(), which passes it to the
// content area, and the signals are connected after build(), because their handlers use the
// widgets made there. The owner flag is read once, so a change of role shows only in a new screen.
// The three calls after the connections draw the first state without waiting for a signal.
MenuScreen::MenuScreen(Deps deps, std::optional<int64_t> tableId, std::optional<int64_t> orderId, QWidget *parent)
    : QWidget(parent)
    , m_deps(deps)
    , m_tableId(tableId)
    , m_orderId(orderId)
{
    setObjectName(QStringLiteral("menuScreen"));
    m_bill.setEditingOrderId(orderId);
    m_compact = StorageManager::instance().getMenuCompactView();
    m_isOwner = StorageManager::instance().isOwner();
    build();
    connect(&m_bill, &Bill::changed, this, &MenuScreen::onBillChanged);
    connect(m_deps.menu, &MenuProvider::changed, this, [this] {
        refreshCategories();
        refreshControls();
    });
    // A hidden screen skips this check, since showEvent schedules one when the screen comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            checkPrinterStatus();
    });
    refreshCategories();
    refreshControls();
    onBillChanged();

    // After the first frame: the products, the continued order and the printer.
    QPointer<MenuScreen> self(this);
    // With this as context, the timer is dropped if the screen is destroyed before it fires.
    // Products are requested only when none are held and no load is under way, so reopening the
    // tab reuses the catalogue. The order load and the printer check are started without being
    // awaited and run side by side.
    QTimer::singleShot(0, this, [this] {
        if (!m_deps.menu->hasData() && !m_deps.menu->isLoading())
            m_deps.menu->loadProducts();
        // The panel's table choice follows the live tables (a no-op when
        // another screen started them already).
        if (m_deps.tables)
            m_deps.tables->initialize();
        if (m_orderId)
            loadOrderItemsIntoBill(*m_orderId);
        checkPrinterStatus();
    });
}

// Each coroutine holds its own copy of the shared flag, which outlives the screen. Setting it to
// false tells a suspended one to stop before it touches a member.
MenuScreen::~MenuScreen()
{
    *m_alive = false;
}

// Creates every widget once; later layout changes only move, resize, show or hide them.
// applyLayout has to stay the last call, because it and refreshControls use the panel, both
// category buttons and the badge animation without null checks.
void MenuScreen::build()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Both layouts share this one field. applyLayout moves it between the toolbar and the search
    // bar, so the typed text and this connection survive a change of layout.
    m_search = MenuSearchBar::makeField(this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { m_deps.menu->setSearchQuery(t); });
    // The catalogue holder outlives this screen and may still hold the search
    // of an earlier Menu tab, whose field is gone: a new screen starts with
    // an empty field, so the search is dropped too and the list is whole.
    if (!m_deps.menu->searchQuery().isEmpty())
        m_deps.menu->setSearchQuery(QString());

    m_appBar = buildAppBar();
    root->addWidget(m_appBar);

    auto *body = new QWidget(this);
    // From left to right the row holds the category panel, the main column and, in the wide
    // layout, the bill panel, which applyLayout appends.
    m_row = new QHBoxLayout(body);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_sidePanel = buildSidePanel();
    m_row->addWidget(m_sidePanel);

    m_mainColumn = new QWidget(body);
    m_mainColumn->setObjectName(QStringLiteral("menuMainColumn"));
    // The window, not the contents, decides the width: the column never holds
    // the window wider than the user made it.
    m_mainColumn->setMinimumWidth(1);
    auto *column = new QVBoxLayout(m_mainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = buildToolbar();
    column->addWidget(m_toolbar);
    m_filterBar = new CategoryFilterBar(
        [this](std::optional<int64_t> id) { m_deps.menu->setCategoryFilter(id); },
        [this] {
            if (categoryOpener())
                categoryOpener()(this);
        },
        m_mainColumn);
    column->addWidget(m_filterBar);
    m_editBanner = new EditModeInstructions(m_mainColumn);
    column->addWidget(m_editBanner);
    m_searchBar = new MenuSearchBar(m_mainColumn);
    // Clearing a field that holds text already sends an empty query through textChanged. The
    // direct call covers a field that is empty while the provider still holds a query.
    connect(m_searchBar, &MenuSearchBar::clearRequested, this, [this] {
        setSearchShown(false);
        m_search->clear();
        m_deps.menu->setSearchQuery(QString());
    });
    column->addWidget(m_searchBar);

    MenuContentArea::Callbacks cb;
    cb.addToBill = [this](const Product &p) { addToBill(p); };
    cb.removeFromBill = [this](int64_t id) { removeOneOfProduct(id); };
    // The content area asks for quantities instead of being handed them, so the bill stays the one
    // source. That is why onBillChanged has to tell it when to ask again.
    cb.quantityOf = [this](int64_t id) { return m_bill.quantityOfProduct(id); };
    // Without an editor these two callbacks stay empty.
    if (productOpener()) {
        cb.editProduct = [this](const Product &p) { editProduct(p); };
        cb.addNewProduct = [this](const QString &name) { openNewProductDialog(name); };
    }
    cb.deleteProduct = [this](const Product &p) { deleteProduct(p); };
    cb.registerBulkReorder = [this](const QString &name, ReorderOperation op) { registerBulkReorder(name, std::move(op)); };
    cb.productMoved = [this](const QString &name, int64_t id) { productMoved(name, id); };
    // The upload screen is created only once a navigator is found, because without one nothing
    // would take ownership of it.
    cb.uploadMenuPhotos = [this] {
        if (auto *nav = Navigator::of(this))
            nav->push(new AiMenuUploadScreen);
    };
    m_content = new MenuContentArea(*m_deps.menu, cb, m_mainColumn);
    m_content->setCompact(m_compact);
    column->addWidget(m_content, 1);
    m_row->addWidget(m_mainColumn, 1);

    // The panel works on the screen's own bill through a pointer. Child widgets are deleted by the
    // QWidget destructor, after this class's members are gone, so the panel must not touch the
    // bill while it is being destroyed.
    QuickBillDisplay::Context ctx;
    ctx.bill = &m_bill;
    ctx.orders = m_deps.orders;
    ctx.tables = m_deps.tables;
    ctx.auth = m_deps.auth;
    ctx.tableId = m_tableId;
    ctx.onShowBillDetails = [this] { showBillDetails(); };
    ctx.onClearBill = [this] { clearBill(); };
    ctx.onAddLine = [this](const BillLine &l) { addOneMoreOf(l); };
    ctx.onDecreaseLine = [this](const BillLine &l) { decreaseLine(l); };
    ctx.onTableSelected = [this](const std::optional<Table> &t) { m_bill.setSelectedTable(t); };
    m_panel = new QuickBillDisplay(ctx, body);
    m_panel->hide();
    // As an overlay the panel belongs to no layout, so whenever it folds or its wanted height
    // changes, its geometry has to be worked out again by hand.
    connect(m_panel, &QuickBillDisplay::minimizedChanged, this, [this] { placeOverlayPanel(); });
    connect(m_panel, &QuickBillDisplay::heightHintChanged, this, [this] { placeOverlayPanel(); });
    root->addWidget(body, 1);

    // One run covers half a cycle: 1500 ms up from 0.1 to 0.25, then 1500 ms back down, so the
    // badge breathes once every three seconds.
    m_badgePulse = new QVariantAnimation(this);
    m_badgePulse->setStartValue(0.1);
    m_badgePulse->setEndValue(0.25);
    m_badgePulse->setDuration(1500);
    m_badgePulse->setEasingCurve(QEasingCurve::InOutSine);
    // Flipping the direction at the end of each run makes the value swing back instead of jumping
    // from 0.25 to 0.1. The next run starts only while a table is selected, so the pulse ends by
    // itself once the table is gone.
    connect(m_badgePulse, &QVariantAnimation::finished, this, [this] {
        m_badgePulse->setDirection(m_badgePulse->direction() == QAbstractAnimation::Forward
                                       ? QAbstractAnimation::Backward
                                       : QAbstractAnimation::Forward);
        if (m_bill.selectedTable())
            m_badgePulse->start();
    });
    connect(m_badgePulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double pulse = v.toDouble();
        const QColor primary = AppColors::primary();
        // The two-string arg fills %1 and %2 together, and each later arg fills the lowest number
        // still open, so the border width must come before the border colour. At a pulse of 0.1
        // the border is 1.55 px wide, at 0.25 it is 1.625 px.
        const QString css = QStringLiteral("color: %1; background: %2; border: %3px solid %4; border-radius: 8px; "
                                           "padding: 3px 10px; letter-spacing: 0.5px; font-weight: 700;")
                                .arg(primary.name(), AppColors::withOpacity(primary, pulse).name(QColor::HexArgb))
                                .arg(1.5 + pulse * 0.5)
                                .arg(primary.name());
        m_appBar->wideBadge()->setStyleSheet(css + QStringLiteral("font-size: 14px;"));
        m_appBar->narrowBadge()->setStyleSheet(css + QStringLiteral("font-size: 12px;"));
        // The glow follows the same pulse.
        for (QLabel *badge : {m_appBar->wideBadge(), m_appBar->narrowBadge()}) {
            // The effect is created at the first pulse and reused, since this code runs for every
            // animation step. The badge owns its effect, so nothing here deletes it.
            auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(badge->graphicsEffect());
            if (!glow) {
                glow = new QGraphicsDropShadowEffect(badge);
                glow->setOffset(0, 0);
                badge->setGraphicsEffect(glow);
            }
            glow->setColor(AppColors::withOpacity(primary, pulse * 0.3));
            // The radius grows from 4.6 at a pulse of 0.1 to 5.5 at 0.25, while the glow's opacity
            // rises from 0.03 to 0.075.
            glow->setBlurRadius(4 + pulse * 4 + pulse * 2);
        }
    });
    applyLayout();
}

// The printer, sort, compact and edit buttons exist twice, here and in the toolbar. Each pair
// shares a list, so refreshControls keeps both copies in step, whichever one is showing.
MenuAppBar *MenuScreen::buildAppBar()
{
    auto *bar = new MenuAppBar(this);
    connect(bar->searchToggle(), &QToolButton::clicked, this, [this] { setSearchShown(!m_searchShown); });
    m_printerButtons << bar->printerButton();
    m_sortButtons << bar->sortButton();
    m_compactButtons << bar->compactButton();
    m_editButtons << bar->editButton();
    connect(bar->printerButton(), &QToolButton::clicked, this, &MenuScreen::openPrinterSelection);
    connect(bar->sortButton(), &QToolButton::clicked, this, &MenuScreen::openSortSheet);
    connect(bar->compactButton(), &QToolButton::clicked, this, [this] { setCompact(!m_compact); });
    connect(bar->editButton(), &QToolButton::clicked, this, [this] { setEditMode(!m_editMode); });
    return bar;
}

// The row is kept as the slot for the search field, which applyLayout inserts at index 0, to the
// left of the buttons added here.
QWidget *MenuScreen::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("menuToolbar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m_toolbarSearchSlot = row;
    // The object names of these four buttons must begin with "toolbar", because refreshControls
    // uses that prefix to tell them from the app bar's buttons when it picks glyphs and
    // visibility.
    auto *printer = pos_ui::toolButton(this, QStringLiteral("toolbarPrinterButton"), QString());
    auto *sort = pos_ui::toolButton(this, QStringLiteral("toolbarSortButton"), QStringLiteral("Sort"));
    auto *compact = pos_ui::toolButton(this, QStringLiteral("toolbarCompactButton"), QStringLiteral("Compact View"));
    auto *edit = pos_ui::toolButton(this, QStringLiteral("toolbarEditButton"), QStringLiteral("Edit Mode"));
    for (QToolButton *b : {printer, sort, compact, edit})
        row->addWidget(b);
    m_printerButtons << printer;
    m_sortButtons << sort;
    m_compactButtons << compact;
    m_editButtons << edit;
    connect(printer, &QToolButton::clicked, this, &MenuScreen::openPrinterSelection);
    connect(sort, &QToolButton::clicked, this, &MenuScreen::openSortSheet);
    connect(compact, &QToolButton::clicked, this, [this] { setCompact(!m_compact); });
    connect(edit, &QToolButton::clicked, this, [this] { setEditMode(!m_editMode); });
    return bar;
}

QWidget *MenuScreen::buildSidePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("sideCategoryPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QLabel(QStringLiteral("Categories"), panel);
    header->setObjectName(QStringLiteral("categoriesHeader"));
    header->setFixedHeight(56);
    header->setContentsMargins(16, 0, 8, 0);
    QFont f = header->font();
    f.setPixelSize(16);
    f.setBold(true);
    header->setFont(f);
    col->addWidget(header);
    // Qt reads a single ampersand in button text as a shortcut marker, so the label goes through
    // literalButtonText to keep it visible.
    m_editCategoriesButton = new QPushButton(literalButtonText(QStringLiteral("Edit & Add Categories")), panel);
    m_editCategoriesButton->setObjectName(QStringLiteral("editCategoriesButton"));
    connect(m_editCategoriesButton, &QPushButton::clicked, this, [this] {
        if (categoryOpener())
            categoryOpener()(this);
    });
    col->addWidget(m_editCategoriesButton);
    m_categoryList = new QListWidget(panel);
    m_categoryList->setObjectName(QStringLiteral("categoryList"));
    m_categoryList->setFrameShape(QFrame::NoFrame);
    m_categoryList->setTextElideMode(Qt::ElideRight);
    m_categoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categoryList->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; outline: none; }"
                       "QListWidget::item { padding: 10px 14px; border-left: 3px solid transparent; }"
                       "QListWidget::item:selected { background: %1; color: %2; border-left: 3px solid %2; font-weight: 700; }")
            .arg(AppColors::withOpacity(AppColors::primary(), 0.12).name(QColor::HexArgb), AppColors::primary().name()));
    // "All" carries no id, so its data is an invalid QVariant and a click on it clears the filter;
    // an entry with id 7 sends 7. A record without an id behaves like "All" here.
    connect(m_categoryList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant id = item->data(Qt::UserRole);
        m_deps.menu->setCategoryFilter(id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt);
    });
    // A click on the empty space below the entries clears the list's
    // selection; the filter stays, so its entry keeps the highlight.
    connect(m_categoryList, &QListWidget::itemSelectionChanged, this, [this] {
        // This also ends the recursion: setCurrentItem below changes the selection, which raises
        // the same signal again, now with an entry selected.
        if (!m_categoryList->selectedItems().isEmpty())
            return;
        const std::optional<int64_t> selected = m_deps.menu->selectedCategoryId();
        for (int i = 0; i < m_categoryList->count(); ++i) {
            QListWidgetItem *item = m_categoryList->item(i);
            const QVariant id = item->data(Qt::UserRole);
            // An entry with an id matches when the filter holds that id; an entry without one
            // matches when there is no filter, and "All" stands first in the list.
            if (id.isValid() ? (selected && *selected == id.toLongLong()) : !selected) {
                m_categoryList->setCurrentItem(item);
                return;
            }
        }
    });
    col->addWidget(m_categoryList, 1);
    return panel;
}

// Runs on every change of the catalogue provider, so it first compares a signature of what it
// would show and leaves the widgets alone when nothing differs. Whatever affects the entries has
// to be part of that signature, or a change to it would not appear.
void MenuScreen::refreshCategories()
{
    const QList<Json> &categories = m_deps.menu->categories();
    const auto selected = m_deps.menu->selectedCategoryId();
    QStringList signature;
    // A category with section name Drinks and id 4 adds "Drinks#4", and one without an id ends in
    // "#-1".
    for (const Json &c : categories)
        signature << CatalogueRules::sectionName(c) + QLatin1Char('#')
                         + QString::number(CatalogueRules::categoryId(c).value_or(-1));
    // This entry is present even for an empty catalogue, so the first call differs from the empty
    // initial list and "All" gets built.
    signature << QStringLiteral("sel:%1").arg(selected ? *selected : -1);
    if (signature == m_shownCategories)
        return;
    m_shownCategories = signature;

    // Side panel: "All", then every record (names as they stand).
    m_categoryList->clear();
    auto *all = new QListWidgetItem(QStringLiteral("All"), m_categoryList);
    if (!selected)
        m_categoryList->setCurrentItem(all);
    for (const Json &c : categories) {
        // A name that is not a string is shown through json_read::textForm, and a record with no
        // name field as "Unknown", so odd records still get an entry.
        const Json *n = json_read::find(c, "category_name");
        const QString name = n ? (n->is_string() ? toQString(n->get<std::string>()) : json_read::textForm(*n))
                               : QStringLiteral("Unknown");
        auto *item = new QListWidgetItem(name, m_categoryList);
        const auto id = CatalogueRules::categoryId(c);
        if (id)
            item->setData(Qt::UserRole, QVariant(qlonglong(*id)));
        // The test of id is needed because two empty optionals compare equal: without it, a record
        // lacking an id would take the highlight from "All" whenever no filter is set.
        if (id && selected == id)
            m_categoryList->setCurrentItem(item);
    }

    // Strip: "All", then each distinct name once.
    m_filterBar->setEntries(categories, selected);
}

// Redraws the buttons, the edit banner and the table badge from the current fields. Those fields
// don't announce their changes, so a method that alters the edit mode, the compact view or the
// printer state has to call this afterwards. Calling it again with nothing changed does no harm.
void MenuScreen::refreshControls()
{
    const QColor primary = AppColors::primary();
    const QColor green = AppColors::success();
    auto style = [&](QToolButton *b, bool on, const QColor &active, bool indicator = false) {
        // The sheet is handed over as a function that captures copies, so it stays valid after
        // this call returns and reads the border and text colours afresh each time it runs.
        auto sheet = [=] { return QStringLiteral("QToolButton { border-radius: 8px; border: 1px solid %1; background: %2; color: %3; }")
                             .arg(on ? active.name() : AppColors::getGlassBorderColor().name(QColor::HexArgb),
                                  on ? AppColors::withOpacity(active, 0.12).name(QColor::HexArgb) : QStringLiteral("transparent"),
                                  on ? active.name() : AppColors::getTextSecondaryColor().name()); };
        // Set again only when it changes: a new style sheet restyles the
        // button, which every keystroke of the search would pay for.
        if (b->styleSheet() != sheet())
            setThemedStyleSheet(b, sheet);
        b->setProperty("indicator", indicator);
        // The indicator: an 8-wide green dot at the button's top right corner.
        auto *dot = b->findChild<QLabel *>(QStringLiteral("indicatorDot"));
        if (indicator && !dot) {
            dot = new QLabel(b);
            dot->setObjectName(QStringLiteral("indicatorDot"));
            dot->setFixedSize(8, 8);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(green.name()));
            dot->setAttribute(Qt::WA_TransparentForMouseEvents);
            // On a button 40 px wide the dot starts at x = 30 and ends at 38, which leaves a 2 px
            // margin. The place is computed once, when the dot is created.
            dot->move(b->width() - 10, 2);
        }
        // A child made after its parent is on screen stays hidden until it is shown, so a new dot
        // needs this call as well.
        if (dot)
            dot->setVisible(indicator);
    };
    // Printer: the state the last check found; drawing never probes.
    for (int i = 0; i < m_printerButtons.size(); ++i) {
        QToolButton *b = m_printerButtons[i];
        const bool toolbar = b->objectName().startsWith(QStringLiteral("toolbar"));
        const QString type = m_printerType.value_or(QString());
        // With no printer type known, the toolbar button shows the plain printer and the app bar
        // button the USB glyph. A Bluetooth printer gets the connected glyph only when the last
        // check reached it.
        char16_t glyph;
        if (type == QStringLiteral("bluetooth"))
            glyph = m_printerAvailable ? kBluetoothConnected : kBluetooth;
        else if (type == QStringLiteral("usb") || !toolbar)
            glyph = kUsb;
        else
            glyph = kPrint;
        // On the app bar, any known type other than USB is drawn as Bluetooth; in the toolbar, a
        // type that is neither keeps the plain printer glyph.
        if (!toolbar && !type.isEmpty() && type != QStringLiteral("usb"))
            glyph = m_printerAvailable ? kBluetoothConnected : kBluetooth;
        b->setText(QString(QChar(glyph)));
        b->setToolTip(type == QStringLiteral("bluetooth") ? QStringLiteral("Bluetooth Printer")
                      : type == QStringLiteral("usb")     ? QStringLiteral("USB Printer")
                                                          : QStringLiteral("Bill Printer"));
        b->setProperty("printerAvailable", m_printerAvailable);
        style(b, m_printerAvailable, green);
    }
    const QString sort = m_deps.menu->sortOption();
    for (QToolButton *b : m_sortButtons) {
        b->setText(QString(QChar(sortIcon(sort))));
        style(b, sort != QStringLiteral("default"), primary);
    }
    for (QToolButton *b : m_compactButtons) {
        b->setText(QString(QChar(m_compact ? kGrid : kAgenda)));
        style(b, m_compact, primary);
    }
    for (QToolButton *b : m_editButtons) {
        // Only owners see an edit button. The app bar's copy also hides in the wide layout, where
        // the toolbar has its own.
        b->setVisible(m_isOwner && (b->objectName().startsWith(QStringLiteral("toolbar")) || !m_wide));
        b->setText(QString(QChar(m_editMode ? kEditOff : kEdit)));
        style(b, m_editMode, primary, m_editMode);
    }
    m_editBanner->setVisible(m_editMode);
    // Both buttons that open the category manager need edit mode and an opener, since without an
    // opener a click would do nothing.
    m_editCategoriesButton->setVisible(m_editMode && bool(categoryOpener()));
    m_filterBar->editCategoriesButton()->setVisible(m_editMode && bool(categoryOpener()));

    const auto &table = m_bill.selectedTable();
    const QString badge = table ? QStringLiteral("T - ") + table->tableNumber : QString();
    m_appBar->wideBadge()->setText(badge);
    m_appBar->narrowBadge()->setText(badge);
    m_appBar->wideBadge()->setVisible(table && m_wide);
    m_appBar->narrowBadge()->setVisible(bool(table));
    // In the wide layout the app bar is there only to carry the table badge:
    // it comes and goes with the table, not only with the next resize.
    m_appBar->setVisible(!m_wide || bool(table));
    // One start is enough, because the finished handler keeps the pulse going while a table is
    // selected.
    if (table && m_badgePulse->state() != QAbstractAnimation::Running)
        m_badgePulse->start();
    else if (!table)
        m_badgePulse->stop();
}

// Wide begins above 900 px and desktop at 1200 px: a 900 px window is narrow, while 901 px is
// wide, with panels of 180 and 340 px that leave at most 381 px for the products. At 1200 px the
// panels take 220 and 380 px and leave 600. It runs on each resize and show and when a bill
// begins, so repeating it must be harmless.
void MenuScreen::applyLayout()
{
    const int width = windowWidthOf(this);
    const bool wide = width > 900;
    const bool desktop = width >= 1200;
    // The first run counts as a change whatever m_wide starts as, because the search field has not
    // been given a place yet.
    const bool changed = !m_layoutKnown || wide != m_wide;
    m_layoutKnown = true;
    m_wide = wide;
    m_sidePanel->setVisible(wide);
    m_sidePanel->setFixedWidth(desktop ? 220 : 180);
    m_toolbar->setVisible(wide);
    m_toolbar->layout()->setContentsMargins(desktop ? 16 : 12, 8, desktop ? 16 : 12, 8);
    m_appBar->narrowPart()->setVisible(!wide);
    m_filterBar->setVisible(!wide);
    // The field moves only when the layout crosses the breakpoint, so an ordinary resize doesn't
    // disturb someone typing in it.
    if (changed) {
        if (wide) {
            m_toolbarSearchSlot->insertWidget(0, m_search, 1);
            // Qt hides a widget when its parent changes, so it is shown again explicitly.
            m_search->show();
        } else {
            m_searchBar->holdField(m_search);
        }
    }
    m_searchBar->setVisible(!wide && m_searchShown);
    m_panel->setLayoutMode(wide ? BillLayoutMode::sidebar : BillLayoutMode::overlay);
    if (wide) {
        // The panel joins the row once; later runs at a wide size find it there and only adjust
        // its width.
        if (m_row->indexOf(m_panel) < 0)
            m_row->addWidget(m_panel);
        m_panel->setFixedWidth(desktop ? 380 : 340);
        m_panel->setMinimumHeight(0);
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_row->removeWidget(m_panel);
        // setFixedWidth set both the minimum and the maximum, so both are lifted here. Otherwise
        // the overlay geometry would be held at the sidebar's 340 or 380 px.
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        // placeOverlayPanel computes coordinates within the main column, so the column has to be
        // the panel's parent. Changing the parent hides the panel, which the setVisible call
        // further down makes good.
        m_panel->setParent(m_mainColumn);
    }
    m_panel->setVisible(!m_bill.isEmpty());
    refreshControls();
    placeOverlayPanel();
}

// In the wide layout the row sizes the panel, and with an empty bill there is nothing to place, so
// both cases return early. Otherwise the panel floats over the product list and gets its geometry
// here.
void MenuScreen::placeOverlayPanel()
{
    if (m_wide || m_bill.isEmpty())
        return;
    const int window = windowWidthOf(this);
    const QRect area = m_mainColumn->rect();
    // The bar and the card rest 65 px above the window's bottom edge (clear
    // of the bottom tab bar), less what already lies below this screen.
    const int belowScreen = this->window()->height() - mapTo(this->window(), QPoint(0, height())).y();
    // If the window is 800 px high and this screen ends at 744, 56 px lie below it and the gap is
    // 65 - 56 = 9 px. With 70 px below, the result would be negative, so the gap stays at its
    // floor of 8.
    const int kAboveBottom = std::max(8, 65 - belowScreen);
    if (m_panel->isMinimized()) {
        const int h = 60;
        m_panel->setGeometry(8, area.height() - h - kAboveBottom, area.width() - 16, h);
    } else {
        const double share = window >= 1200 ? 0.5 : (window >= 900 ? 0.65 : 0.95);
        // In a 600 px window with a column as wide, the card takes 95 percent, 570 px, and is
        // centred at x = 15. The limit of the column's width less 8 px keeps it inside a narrower
        // column.
        const int w = std::min(area.width() - 8, int(window * share));
        // The height follows the card's content until it would come closer than 8 px to the top of
        // the column. With a column of 500 px and a gap of 9, the limit is 483 px and the card
        // starts at y = 8.
        const int h = std::min(area.height() - kAboveBottom - 8, m_panel->overlayCardHeight());
        m_panel->setGeometry((area.width() - w) / 2, area.height() - h - kAboveBottom, w, h);
    }
    // Siblings in the main column added later would otherwise cover the panel, as no layout keeps
    // them apart.
    m_panel->raise();
    m_panel->show();
}

void MenuScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void MenuScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While it was being built the screen may have had no window around it and measured its own
    // width, so the layout is worked out again now that it is in place.
    applyLayout();
    watchOverlays();
    // Shown again after something covered it: check the printer once more.
    // The first showing is the opening, which the after-first-frame check
    // already covers: each check is a print job on the printer.
    if (m_shownBefore)
        schedulePrinterCheck(300);
    m_shownBefore = true;
}

void MenuScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

// Handles every change of the bill. The panel is opened once, when the first line arrives, and
// reset once, when the last line goes; changes in between leave its state alone and only refresh
// quantities, controls and the overlay's place.
void MenuScreen::onBillChanged()
{
    // isHidden tells whether the panel itself was hidden, even while the whole screen is not
    // showing. isVisible would be false on a covered screen, and a running bill would be begun a
    // second time.
    const bool hadPanel = !m_panel->isHidden();
    if (m_bill.isEmpty()) {
        if (hadPanel)
            m_panel->resetForNewBill();
        m_panel->hide();
    } else if (!hadPanel) {
        m_panel->setVisible(true);
        applyLayout();
        // begin() runs after applyLayout, so the panel already has its mode, parent and size.
        m_panel->begin();
    }
    m_content->billChanged();
    refreshControls();
    placeOverlayPanel();
}

void MenuScreen::addToBill(const Product &product)
{
    // A product the till cannot price never becomes a line (its card is
    // veiled; this holds for any other way in).
    if (!CatalogueRules::canSell(product))
        return;
    // With two or more variants the user has to choose one and a quantity. A single variant is
    // taken without asking, and a product with none goes on the bill with a null variant.
    if (product.variants.size() > 1) {
        QPointer<MenuScreen> self(this);
        // The product is captured by copy, because the caller's reference may be gone when the
        // sheet reports back, and the screen through a guarded pointer, because it may be gone
        // too.
        VariantSelectionSheet::open(this, product, [self, product](const Json &variant, int quantity) {
            if (self)
                self->addProductToBill(product, &variant, quantity);
        });
        return;
    }
    addProductToBill(product, product.variants.empty() ? nullptr : &product.variants.front(), 1);
}

// Both ways of adding from a card end here, with and without the variant sheet, so the haptic
// feedback fires when the product is really added and not when the sheet opens. The variant
// pointer is null for a product without variants.
void MenuScreen::addProductToBill(const Product &product, const Json *variant, int quantity)
{
    HapticsService::fire(&HapticsService::addItemToCart);
    m_bill.addProduct(product, variant, quantity);
}

void MenuScreen::addOneMoreOf(const BillLine &line)
{
    HapticsService::fire(&HapticsService::addItemToCart);
    m_bill.addOneMoreOf(line);
}

void MenuScreen::removeOneOfProduct(int64_t productId)
{
    HapticsService::fire(&HapticsService::removeItemFromCart);
    m_bill.removeOneOfProduct(productId);
}

// The minus on a card knows just the product, so it goes through removeOneOfProduct. Here the user
// points at one line, and its uid picks exactly that one.
void MenuScreen::decreaseLine(const BillLine &line)
{
    HapticsService::fire(&HapticsService::removeItemFromCart);
    m_bill.decreaseLine(line.uid);
}

// The amount fields belong to the panel and not to the bill, so they are cleared in a separate
// step.
void MenuScreen::clearBill()
{
    m_bill.clear();
    m_panel->clearAmountFields();
}

// The dialog gets the live bill by pointer and uses the same add and decrease handlers as the
// panel, so edits made there reach the panel through Bill::changed.
void MenuScreen::showBillDetails()
{
    BillDetailsDialog::open(
        this, &m_bill, [this](const BillLine &l) { addOneMoreOf(l); }, [this](const BillLine &l) { decreaseLine(l); },
        m_orderId);
}

// Updates the catalogue alone; lines already on the bill are not touched here.
void MenuScreen::onProductUpdated(const Product &product)
{
    m_deps.menu->updateProduct(product);
}

// A deleted product leaves the bill as well as the catalogue, so no line refers to a product that
// is no longer listed.
void MenuScreen::onProductDeleted(int64_t productId)
{
    m_deps.menu->removeProduct(productId);
    m_bill.removeProduct(productId);
}

// Fills the bill from an existing order. It waits 500 ms and asks for the items, falls back on
// those stored in the order itself, and if there are none waits another second and asks once more
// before giving up. An order missing from the list is logged and ends the attempt, so the bill
// stays as it was.
QCoro::Task<void> MenuScreen::loadOrderItemsIntoBill(int64_t orderId)
{
    // The copy lives in the coroutine's frame. Reading m_alive after a wait would reach into the
    // screen, which may have been destroyed by then.
    auto alive = m_alive;
    try {
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!*alive)
            co_return;
        std::vector<OrderItem> items = m_deps.orders->getOrderItems(orderId);
        if (items.empty()) {
            const auto &orders = m_deps.orders->orders();
            const auto it = std::find_if(orders.begin(), orders.end(), [orderId](const Order &o) { return o.id == orderId; });
            if (it == orders.end()) {
                log::error(QStringLiteral("❌ Error loading order items: Order not found"));
                co_return;
            }
            if (!it->items.empty()) {
                items = it->items;
            } else {
                // The iterator found above must not be used past this wait, since the list of
                // orders can change meanwhile. The second attempt asks by id instead.
                co_await QCoro::sleepFor(std::chrono::seconds(1));
                if (!*alive)
                    co_return;
                items = m_deps.orders->getOrderItems(orderId);
                if (items.empty())
                    co_return;
            }
        }
        // The storage has to be ready before the tax setting is read below.
        co_await StorageManager::instance().initialize();
        if (!*alive)
            co_return;
        m_bill.loadOrderItems(QList<OrderItem>(items.begin(), items.end()), StorageManager::instance().getTaxIncluded());
        double discount = 0;
        // The order is looked up afresh because the list may have changed during the waits. If it
        // is no longer there, the discount is 0.
        for (const Order &o : m_deps.orders->orders()) {
            if (o.id == orderId)
                discount = o.discount;
        }
        m_bill.setDiscount(discount);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("❌ Error loading order items: ") + QString::fromUtf8(e.what()));
    }
}

// The owner test sits here as well as on the buttons, so another caller can't switch edit mode on
// for other users. Turning it off starts the saving in leaveEditMode, which goes on after this
// method has returned.
void MenuScreen::setEditMode(bool on)
{
    if (on == m_editMode || !m_isOwner)
        return;
    m_editMode = on;
    m_content->setEditMode(on);
    refreshControls();
    if (on) {
        log::plain(QStringLiteral("✏️ Entering edit mode"));
        return;
    }
    leaveEditMode();
}

// Saves the categories one after another in the order of their first move, then forgets the moves
// and reloads the products. A failed save is logged and the remaining categories are still tried;
// the reload follows in either case.
QCoro::Task<void> MenuScreen::leaveEditMode()
{
    auto alive = m_alive;
    log::plain(QStringLiteral("🔄 Exiting edit mode - performing bulk reorders for %1").arg(m_trackedOrder.size()));
    // Every category with moves saves its own order; nothing else is sent.
    const QList<QString> categories = m_trackedOrder;
    int position = 0;
    for (const QString &name : categories) {
        ++position;
        const auto it = m_reorderOperations.find(name);
        // A category with moves but no registered operation has nothing to send and is passed
        // over.
        if (it == m_reorderOperations.end() || !it->second)
            continue;
        // The operation is copied before the wait, since registerBulkReorder may replace the
        // stored one while it is still running.
        const ReorderOperation op = it->second;
        try {
            co_await op();
        } catch (const std::exception &e) {
            log::error(QStringLiteral("❌ Bulk reorder failed for function %1: %2").arg(position).arg(QString::fromUtf8(e.what())));
        }
        if (!*alive)
            co_return;
    }
    m_trackedOrder.clear();
    m_trackedMoves.clear();
    co_await m_deps.menu->loadProducts(true);
}

// Keeps the latest operation for a category, replacing any earlier one. Registering sends nothing
// by itself: leaveEditMode runs it only if productMoved has also recorded a move in that category.
void MenuScreen::registerBulkReorder(const QString &categoryName, ReorderOperation operation)
{
    m_reorderOperations[categoryName] = std::move(operation);
}

void MenuScreen::productMoved(const QString &categoryName, int64_t productId)
{
    // This test must come before the insert, which creates the key. Moving 5 and 9 in Drinks, 2 in
    // Snacks and then 5 again leaves the order Drinks, Snacks and the set {5, 9} for Drinks.
    if (!m_trackedMoves.contains(categoryName))
        m_trackedOrder << categoryName;
    m_trackedMoves[categoryName].insert(productId);
    log::plain(QStringLiteral("📝 Menu: Tracked product %1 in %2").arg(productId).arg(categoryName));
}

// The choice is stored at once, and the constructor of the next menu screen reads it back.
void MenuScreen::setCompact(bool on)
{
    if (on == m_compact)
        return;
    m_compact = on;
    m_content->setCompact(on);
    refreshControls();
    StorageManager::instance().setMenuCompactView(on);
}

// The flag is kept in the wide layout too, where the field stays in the toolbar, so narrowing the
// window later brings up the search bar. The bar is made visible before the field asks for focus.
void MenuScreen::setSearchShown(bool shown)
{
    m_searchShown = shown;
    m_searchBar->setVisible(!m_wide && shown);
    if (shown && !m_wide)
        m_search->setFocus();
}

// Passes through textChanged, so the provider receives the query just as if it had been typed.
void MenuScreen::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void MenuScreen::openSortSheet()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sortSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 24);
    auto *title = new QLabel(QStringLiteral("Sort Menu Items"), content);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    col->addWidget(title);
    // The buttons are connected before the sheet exists, so they share a holder that is filled by
    // the last statement of this method. The guarded pointer inside it turns null if the overlay
    // is deleted first.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    const QString current = m_deps.menu->sortOption();
    for (const auto &[value, label] : sortOptions()) {
        auto *b = new QPushButton(content);
        b->setObjectName(QStringLiteral("sort_") + value);
        // The mark is fixed when the sheet is built, which is enough because a choice closes it.
        const bool on = value == current;
        b->setText(literalButtonText(label) + (on ? QStringLiteral("  ") + QChar(0x2713) : QString()));
        followTheme(b, QStringLiteral("icon"), [=] { b->setIcon(QIcon(AppIcons::pixmap(sortIcon(value), 20, on ? AppColors::primary() : AppColors::getTextSecondaryColor()))); });
        b->setProperty("kind", QStringLiteral("text"));
        b->setMinimumHeight(44);
        setThemedStyleSheet(b, [=] { return QStringLiteral("QPushButton { text-align: left; border: none; border-bottom: 1px solid %1; color: %2; %3 }")
                             .arg(AppColors::getGlassBorderColor().name(QColor::HexArgb),
                                  on ? AppColors::primary().name() : AppColors::getTextPrimaryColor().name(),
                                  on ? QStringLiteral("font-weight: 700;") : QString()); });
        QPointer<MenuScreen> self(this);
        // The sheet's content is the context, so the connection ends with the sheet. The key is
        // copied under its own name because it comes from a structured binding of the loop.
        connect(b, &QPushButton::clicked, content, [self, overlay, value = value] {
            if (self)
                self->m_deps.menu->setSortOption(value);
            if (*overlay)
                (*overlay)->close();
        });
        col->addWidget(b);
    }
    *overlay = BottomSheet::show(this, content);
}

void MenuScreen::openPrinterSelection()
{
    QPointer<MenuScreen> self(this);
    // The chosen flag is ignored: the printer is checked again even when the sheet was closed
    // without a choice.
    if (printerOpener()) {
        printerOpener()(this, [self](bool) {
            if (self)
                self->checkPrinterStatus();
        });
        return;
    }
    // Until the selection sheet is in place, the printer settings screen
    // chooses the bill printer; the state is checked again on return.
    if (auto *nav = Navigator::of(this)) {
        auto *settings = new PrinterSettingsWidget;
        // Destruction of the settings screen is taken as the return to this one. If being shown
        // again schedules a check as well, checkPrinterStatus keeps the two from running at once.
        connect(settings, &QObject::destroyed, this, [self] {
            if (self)
                self->schedulePrinterCheck(300);
        });
        nav->push(settings);
    }
}

// Starts the editor with a blank product whose id of -1 stands in until the saved product comes
// back. The category is filled in only from a record whose name matches exactly; the first match
// is used, and with no match the product has no category.
void MenuScreen::openNewProductDialog(const QString &categoryName)
{
    if (!productOpener())
        return;
    Product product;
    product.id = -1;
    product.foodType = QStringLiteral("veg");
    product.isAvailable = true;
    for (const Json &c : m_deps.menu->categories()) {
        const Json *n = json_read::find(c, "category_name");
        if (n && n->is_string() && toQString(n->get<std::string>()) == categoryName) {
            Json entry = Json::object();
            // On a const Json, operator[] requires the key to exist, so its presence is tested
            // first and a missing id becomes null.
            entry["id"] = c.contains("id") ? c["id"] : Json();
            entry["category_name"] = toStdString(categoryName);
            product.categories.push_back(entry);
            break;
        }
    }
    QPointer<MenuScreen> self(this);
    productOpener()(this, product, m_deps.menu->categories(), [self](const Product &saved) {
        if (self)
            self->m_deps.menu->addProduct(saved);
    });
}

void MenuScreen::deleteProduct(const Product &product)
{
    // While a deletion of this product is under way, another request is dropped before a second
    // question can appear.
    if (m_content->isDeleting(product.id))
        return;
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Delete Product");
    spec.text = QStringLiteral("Are you sure you want to delete \"%1\"?").arg(product.productName);
    spec.buttons = {{QStringLiteral("Cancel"), false, std::nullopt, false},
                    {QStringLiteral("Delete"), true, AppColors::error(), false}};
    QPointer<MenuScreen> self(this);
    const int64_t id = product.id;
    AppDialog::show(this, spec, [self, id](const QVariant &answer) {
        // A dialog dismissed without a button may give an invalid answer, which counts as no, just
        // as Cancel does with its false.
        if (self && answer.isValid() && answer.toBool())
            self->runDelete(id);
    });
}

// Marks the product as being deleted for the length of the request, then removes it locally
// without reloading the catalogue. On failure the product stays and the message says why.
QCoro::Task<void> MenuScreen::runDelete(int64_t productId)
{
    QPointer<MenuScreen> self(this);
    m_content->setDeleting(productId, true);
    QString failure;
    try {
        MenuManagementService service;
        co_await service.deleteProduct(productId);
    } catch (...) {
        // The failure is kept as text so that both outcomes share the steps below. An empty text
        // stands for success there, so messageOf has to return some text for every exception.
        failure = failure_text::messageOf(std::current_exception());
    }
    // The guarded pointer is null once the screen is gone. In that case even the deleting mark is
    // left alone, because the content area went with it.
    if (!self)
        co_return;
    m_content->setDeleting(productId, false);
    SnackBar bar;
    if (failure.isEmpty()) {
        onProductDeleted(productId);
        bar.message = QStringLiteral("Product deleted successfully");
        bar.background = AppColors::success();
        bar.durationMs = 4000;
    } else {
        bar.message = QStringLiteral("Failed to delete product: ") + failure;
        bar.background = AppColors::error();
    }
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->show(bar);
}

// Uses the same editor as a new product, but the saved result replaces the existing entry through
// onProductUpdated instead of being added.
void MenuScreen::editProduct(const Product &product)
{
    if (!productOpener())
        return;
    QPointer<MenuScreen> self(this);
    productOpener()(this, product, m_deps.menu->categories(), [self](const Product &saved) {
        if (self)
            self->onProductUpdated(saved);
    });
}

// Called on each show, because the screen may have been placed under another navigator or window
// since. The filter leaves the old host before it joins the new one, so closings are not reported
// from both.
void MenuScreen::watchOverlays()
{
    // The overlays open on the navigator holding this screen, else its window.
    QWidget *host = Navigator::of(this) ? static_cast<QWidget *>(Navigator::of(this)) : window();
    if (host == m_overlayHost)
        return;
    if (m_overlayHost)
        m_overlayHost->removeEventFilter(this);
    m_overlayHost = host;
    host->installEventFilter(this);
}

// ChildAdded would be too early, since the child is then still under construction and the cast to
// ModalOverlay would fail. UniqueConnection stops a repeated polish from connecting twice; it
// needs a member function as its target and does not work with a lambda. The event is passed on,
// so the host still handles it.
bool MenuScreen::eventFilter(QObject *watched, QEvent *event)
{
    // An overlay is complete by the time it is polished for its first show.
    if (watched == m_overlayHost && event->type() == QEvent::ChildPolished)
        if (auto *overlay = qobject_cast<ModalOverlay *>(static_cast<QChildEvent *>(event)->child()))
            connect(overlay, &ModalOverlay::closed, this, &MenuScreen::overlayClosed, Qt::UniqueConnection);
    return QWidget::eventFilter(watched, event);
}

void MenuScreen::overlayClosed()
{
    // Only once the last overlay has gone is the screen on top again.
    if (isVisible() && ModalOverlay::openOverlays(this).isEmpty())
        schedulePrinterCheck(300);
}

// Visibility is tested when the delay has passed, not when it begins, so a screen covered in the
// meantime sends nothing to the printer.
void MenuScreen::schedulePrinterCheck(int delayMs)
{
    QPointer<MenuScreen> self(this);
    QTimer::singleShot(delayMs, this, [self] {
        if (self && self->isVisible())
            self->checkPrinterStatus();
    });
}

// Finds out whether the default bill printer can be reached and stores the answer for
// refreshControls. A printer without a stored address or name counts as unavailable, and so does a
// check that throws.
QCoro::Task<void> MenuScreen::checkPrinterStatus()
{
    // One check at a time: each is a print job on the printer.
    if (m_printerCheckRunning) {
        // Several requests during one check collapse into this flag: three calls while a check
        // runs lead to a single further round.
        m_printerCheckAgain = true;
        co_return;
    }
    m_printerCheckRunning = true;
    auto alive = m_alive;
    do {
        // Cleared at the start of the round, so a request that arrives during any of the waits
        // below leads to another round.
        m_printerCheckAgain = false;
        ++m_printerChecks;
        try {
            co_await StorageManager::instance().initialize();
            if (!*alive)
                co_return;
            StorageManager &store = StorageManager::instance();
            if (!store.hasDefaultBillPrinter()) {
                m_printerAvailable = false;
            } else {
                const auto address = store.getDefaultBillPrinterAddress();
                const auto name = store.getDefaultBillPrinterName();
                if (!address || !name) {
                    m_printerAvailable = false;
                    m_printerType.reset();
                } else {
                    // The type is set before the wait, so a redraw during the check shows the new
                    // printer's type together with the availability found last time.
                    m_printerType = store.getDefaultBillPrinterType();
                    const bool available = co_await ThermalPrinterDiscoveryService::isPrinterAvailable(*address);
                    if (!*alive)
                        co_return;
                    m_printerAvailable = available;
                }
            }
        } catch (const std::exception &e) {
            if (!*alive)
                co_return;
            log::plain(QStringLiteral("Error checking printer status: ") + QString::fromUtf8(e.what()));
            m_printerAvailable = false;
            m_printerType.reset();
        }
        // Redraws after each round, so the buttons show a result even when another round follows
        // at once.
        refreshControls();
    } while (m_printerCheckAgain);
    m_printerCheckRunning = false;
}

}  // namespace quorvel

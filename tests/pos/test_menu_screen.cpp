// The menu screen against the local back end over HTTP: the catalogue it
// loads, search, sort, the bill built from cards and the variant picker, and
// the bills it saves (walk-in, delivery, table, lines added to an order),
// including one order for a double click or a repeated Enter during a slow
// save.
#include "app/api/api_client.h"
#include "app/providers/menu_provider.h"
#include "app/screens/placeholder_screen.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/screens/pos/variant_selection_sheet.h"
#include "app/theme/app_theme.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class MenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(signInOwnerWithStore(QStringLiteral("pos-store")));
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        menu = std::make_unique<MenuProvider>();
        screen = std::make_unique<MenuScreen>(MenuScreen::Deps{menu.get(), nullptr, nullptr, nullptr}, std::nullopt,
                                              std::nullopt);
        screen->resize(1300, 800);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return screen->contentArea()->state() == MenuContentArea::State::Grouped; }));
    }

    void TearDown() override
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(screen.get()))
            o->close();
        screen.reset();
        menu.reset();
        sharedBackend().clearFaults();
    }

    const Product &productNamed(const char *name)
    {
        for (const Product &p : menu->products()) {
            if (p.productName == QString::fromUtf8(name))
                return p;
        }
        ADD_FAILURE() << "no product " << name;
        static Product none;
        return none;
    }

    void clickAt(QWidget *w, QPoint pos)
    {
        QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    void tapPlus(const char *name)
    {
        MenuContentArea *area = screen->contentArea();
        area->ensureLaidOut();
        const int64_t id = productNamed(name).id;
        // Scroll the tile into view first.
        const QRect r = area->tileRect(id);
        ASSERT_FALSE(r.isNull()) << name;
        clickAt(area->viewport(), area->addButtonRect(id).center());
    }

    template <class T>
    T *find(const char *name)
    {
        return screen->findChild<T *>(QString::fromUtf8(name));
    }

    TestJson quickBills() { return requestsTo(QStringLiteral("orders/quick_bill/"), "POST"); }

    // A second menu screen, inside a navigator as the Menu tab is.
    MenuScreen *openIn(Navigator &nav)
    {
        nav.resize(1300, 800);
        auto *pushed = new MenuScreen(MenuScreen::Deps{menu.get(), nullptr, nullptr, nullptr}, std::nullopt, std::nullopt);
        nav.push(pushed);
        nav.show();
        return pushed;
    }

    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<MenuScreen> screen;
};

}  // namespace

TEST_F(MenuScreenTest, WindowWidthChoosesTheLayout)
{
    const struct {
        int width;
        bool wide;
    } cases[] = {{800, false}, {900, false}, {901, true}, {1300, true}};
    tapPlus("Masala Chai");  // a bill is open while the width changes
    auto *phone = screen->quickBill()->findChild<QLineEdit *>(QStringLiteral("phoneField"));
    phone->setText(QStringLiteral("9000000001"));
    for (const auto &c : cases) {
        screen->resize(c.width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->width(), c.width) << "the layout's minimum width holds the window wider";
        EXPECT_EQ(screen->isWideLayout(), c.wide) << c.width;
        EXPECT_EQ(screen->quickBill()->layoutMode(), c.wide ? BillLayoutMode::sidebar : BillLayoutMode::overlay) << c.width;
        EXPECT_EQ(find<QWidget>("sideCategoryPanel")->isVisible(), c.wide) << c.width;
        EXPECT_EQ(find<QWidget>("menuToolbar")->isVisible(), c.wide) << c.width;
        EXPECT_EQ(find<QWidget>("categoryFilterBar")->isVisible(), !c.wide) << c.width;
        // Crossing 900 keeps the panel's entries.
        EXPECT_EQ(phone->text(), QStringLiteral("9000000001")) << c.width;
    }
}

TEST_F(MenuScreenTest, CatalogueSearchAndSort)
{
    MenuContentArea *area = screen->contentArea();
    EXPECT_EQ(area->sectionNames(), (QStringList{"Starters", "Main Course", "Breads", "Beverages"}));

    screen->setSearchText(QStringLiteral("chai"));
    EXPECT_EQ(area->productIdsIn(QStringLiteral("Beverages")), QList<int64_t>{productNamed("Masala Chai").id});
    EXPECT_TRUE(area->productIdsIn(QStringLiteral("Starters")).isEmpty());

    screen->setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(area->state(), MenuContentArea::State::NoMatch);
    area->findChild<QPushButton *>(QStringLiteral("clearFiltersButton"))->click();
    EXPECT_EQ(area->state(), MenuContentArea::State::Grouped);
    EXPECT_TRUE(menu->searchQuery().isEmpty());

    await(menu->setSortOption(QStringLiteral("price_high_to_low")));
    EXPECT_EQ(area->productIdsIn(QStringLiteral("Starters")),
              (QList<int64_t>{productNamed("Chicken 65").id, productNamed("Paneer Tikka").id, productNamed("Egg Bhurji").id}));
    EXPECT_EQ(StorageManager::instance().getMenuSortOption(), QStringLiteral("price_high_to_low"));
    await(menu->setSortOption(QStringLiteral("default")));
}

TEST_F(MenuScreenTest, CardsAndVariantPickerBuildTheBill)
{
    tapPlus("Egg Bhurji");
    tapPlus("Egg Bhurji");
    ASSERT_EQ(screen->bill().lines().size(), 1);
    EXPECT_EQ(screen->bill().lines()[0].quantity, 2);
    EXPECT_EQ(screen->bill().lines()[0].name, QStringLiteral("Egg Bhurji"));  // one variant: no suffix

    tapPlus("Paneer Tikka");
    auto overlays = ModalOverlay::openOverlays(screen.get());
    ASSERT_EQ(overlays.size(), 1);
    auto *sheet = overlays.front()->findChild<VariantSelectionSheet *>();
    ASSERT_NE(sheet, nullptr);
    // Two options show whole, without a scroll bar.
    auto *options = sheet->findChild<QScrollArea *>();
    ASSERT_NE(options, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(options->verticalScrollBar()->maximum(), 0);
    sheet->decrease();  // inert at 1
    EXPECT_EQ(sheet->quantity(), 1);
    sheet->select(1);
    sheet->increase();
    sheet->increase();
    EXPECT_EQ(sheet->addButtonAmount(), QStringLiteral("₹840"));
    sheet->addItem();
    ASSERT_EQ(screen->bill().lines().size(), 2);
    const BillLine &line = screen->bill().lines()[1];
    EXPECT_EQ(line.name, QStringLiteral("Paneer Tikka - Full"));
    EXPECT_EQ(line.quantity, 3);
    EXPECT_DOUBLE_EQ(line.price, 280);

    // The card's minus takes one from the product's first line.
    MenuContentArea *area = screen->contentArea();
    clickAt(area->viewport(), area->minusButtonRect(productNamed("Egg Bhurji").id).center());
    EXPECT_EQ(screen->bill().lines()[0].quantity, 1);
}

// A dialog or sheet over the screen may have changed the printers: once it
// closes the default bill printer is checked again.
TEST_F(MenuScreenTest, ClosingASheetChecksThePrinterAgain)
{
    // The checks of the first show settle first.
    waitUntil([] { return false; }, 600);
    const int settled = screen->printerChecks();
    tapPlus("Paneer Tikka");
    auto overlays = ModalOverlay::openOverlays(screen.get());
    ASSERT_EQ(overlays.size(), 1);
    overlays.front()->close();
    EXPECT_TRUE(waitUntil([&] { return screen->printerChecks() > settled; }, 3000));
}

TEST_F(MenuScreenTest, SavesEachKindOfBillOnce)
{
    QuickBillDisplay *panel = screen->quickBill();
    auto *main = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));
    auto *phone = panel->findChild<QLineEdit *>(QStringLiteral("phoneField"));

    // A walk-in during a slow save: a double click and a repeated Enter send one bill.
    tapPlus("Masala Chai");
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"delay_ms", 1500}, {"times", 1}});
    main->click();
    main->click();
    QMetaObject::invokeMethod(phone, "returnPressed");
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy(); }, 30000));
    TestJson sent = quickBills();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["json"]["walk_in"], true);
    EXPECT_EQ(sent[0]["json"]["order_type"], "pickup");
    EXPECT_FALSE(sent[0]["json"].contains("delivery_charge"));
    // The walk-in preview is open; closing it empties the bill.
    auto overlays = ModalOverlay::openOverlays(screen.get());
    ASSERT_EQ(overlays.size(), 1);
    overlays.front()->close();
    EXPECT_TRUE(screen->bill().isEmpty());

    // A delivery with a charge and a discount above the product total.
    sharedBackend().clearRequests();
    tapPlus("Sweet Lassi");
    panel->setDelivery(true);
    panel->findChild<QLineEdit *>(QStringLiteral("deliveryChargeField"))->setText(QStringLiteral("50"));
    panel->findChild<QLineEdit *>(QStringLiteral("discountField"))->setText(QStringLiteral("-5"));
    EXPECT_DOUBLE_EQ(screen->bill().discount(), 0);  // a negative discount is ignored
    panel->findChild<QLineEdit *>(QStringLiteral("discountField"))->setText(QStringLiteral("500"));
    main->click();
    ASSERT_TRUE(waitUntil([&] { return quickBills().size() == 1 && !panel->isBusy(); }));
    sent = quickBills();
    EXPECT_EQ(sent[0]["json"]["delivery_charge"], 50);
    EXPECT_EQ(sent[0]["json"]["order_type"], "delivery");
    EXPECT_DOUBLE_EQ(sent[0]["json"]["discount"].get<double>(), 70);  // capped at the product total
    for (ModalOverlay *o : ModalOverlay::openOverlays(screen.get()))
        o->close();
    ASSERT_TRUE(screen->bill().isEmpty());

    // A table order clears the bill at once; its lines are then continued.
    sharedBackend().clearRequests();
    tapPlus("Butter Naan");
    Table t;
    t.id = 2;
    t.tableNumber = QStringLiteral("02");
    t.tableNarrative = QStringLiteral("Table 02");
    panel->selectTable(t);
    EXPECT_EQ(panel->mainButtonLabel(), QStringLiteral("Save Order"));
    qint64 orderId = 0;
    QObject::connect(panel, &QuickBillDisplay::saved, panel, [&](qint64 id) { orderId = id; });
    main->click();
    ASSERT_TRUE(waitUntil([&] { return orderId != 0; }));
    EXPECT_TRUE(screen->bill().isEmpty());
    sent = quickBills();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["json"]["walk_in"], false);
    EXPECT_EQ(sent[0]["json"]["table_narrative"], "Table 02");

    // Lines added to that order: only the new line is sent.
    sharedBackend().clearRequests();
    OrderItem taken;
    taken.id = 1;
    taken.productId = productNamed("Butter Naan").id;
    taken.productName = QStringLiteral("Butter Naan");
    taken.quantity = 1;
    taken.unitPrice = 45;
    screen->bill().setEditingOrderId(orderId);
    screen->bill().loadOrderItems({taken}, true);
    panel->selectTable(t);
    main->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy(); }));
    EXPECT_TRUE(quickBills().empty());  // "No new items to add"
    tapPlus("Tandoori Roti");
    main->click();
    ASSERT_TRUE(waitUntil([&] { return quickBills().size() == 1 && screen->bill().isEmpty(); }));
    sent = quickBills();
    ASSERT_EQ(sent[0]["json"]["items"].size(), 1u);
    EXPECT_EQ(sent[0]["json"]["items"][0]["quantity"], 1);
    EXPECT_EQ(sent[0]["json"]["order_type"], "pickup");
}

// Screenshots for people to look at (not compared): the menu with a bill,
// light and dark, at 800, 1000 and 1300. The folder is
// $QUORVEL_SCREENSHOT_DIR or a fresh scratch folder; its path is printed.
TEST_F(MenuScreenTest, Screenshots)
{
    QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = makeScratchDir(QStringLiteral("pos-screens"));
    QDir().mkpath(dir);
    std::printf("screenshots: %s\n", qPrintable(dir));
    tapPlus("Masala Chai");
    tapPlus("Egg Bhurji");
    tapPlus("Egg Bhurji");
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        for (int width : {800, 1000, 1300}) {
            screen->resize(width, 760);
            for (bool open : {false, true}) {
                if (width > 900 && open)
                    continue;
                screen->quickBill()->setMinimized(!open);
                waitUntil([] { return false; }, 100);
                const QString name = QStringLiteral("%1/menu_%2_%3%4.png")
                                         .arg(dir, b == Brightness::Dark ? "dark" : "light")
                                         .arg(width)
                                         .arg(open ? "_card" : "");
                EXPECT_TRUE(screen->grab().save(name)) << name.toStdString();
            }
        }
    }
    AppTheme::apply(AppTheme::build(Brightness::Light));
}

// The narrow app bar's built-in logo is the mark on its dark tile: the bare
// mark is a white ring that vanishes on the light bar.
TEST_F(MenuScreenTest, NarrowAppBarLogoStandsOutOnTheLightBar)
{
    screen->resize(800, 800);
    QCoreApplication::processEvents();
    auto *logo = find<QWidget>("organizationLogo");
    ASSERT_TRUE(logo->isVisible());
    const QImage image = logo->grab().toImage();
    const int side = qMin(image.height(), image.width());
    int dark = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qGray(image.pixel(x, y)) < 64)
                ++dark;
    EXPECT_GT(dark, side * side / 4) << "the logo shows no dark tile";
}

// The bill bar and the bill card rest 65 px above the window's lower edge,
// clear of the bottom tab bar that floats over it at 900 px and narrower.
TEST_F(MenuScreenTest, NarrowBillBarAndCardClearTheBottomTabBar)
{
    tapPlus("Masala Chai");
    for (int width : {800, 900}) {
        screen->resize(width, 700);
        for (bool minimized : {true, false}) {
            screen->quickBill()->setMinimized(minimized);
            QCoreApplication::processEvents();
            QuickBillDisplay *panel = screen->quickBill();
            const int below = screen->height() - (panel->mapTo(screen.get(), QPoint(0, panel->height())).y());
            EXPECT_GE(below, 65) << width << (minimized ? " bar" : " card");
            for (QPushButton *b : panel->findChildren<QPushButton *>()) {
                if (!b->isVisible())
                    continue;
                const int bottom = b->mapTo(screen.get(), QPoint(0, b->height())).y();
                EXPECT_LE(bottom, screen->height() - 65) << b->objectName().toStdString();
            }
        }
    }
}

// The wide layout's app bar carries the table badge: it shows as soon as a
// table is chosen, not only after the next resize.
TEST_F(MenuScreenTest, TableBadgeShowsAsSoonAsATableIsChosen)
{
    auto *appBar = find<QWidget>("menuAppBar");
    auto *badge = find<QLabel>("tableBadgeWide");
    ASSERT_TRUE(appBar && badge);
    EXPECT_FALSE(appBar->isVisible());
    Table table;
    table.id = 7;
    table.tableNumber = QStringLiteral("7");
    screen->bill().setSelectedTable(table);
    QCoreApplication::processEvents();
    EXPECT_TRUE(appBar->isVisible());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("T - 7"));
    screen->bill().setSelectedTable(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appBar->isVisible());
}

// The catalogue holder outlives the Menu tab: a new menu screen (the tab
// chosen again, say after continuing an order) starts with an empty search
// field and the whole catalogue, not the filter of the screen before.
TEST_F(MenuScreenTest, ANewMenuScreenDoesNotKeepAnInvisibleSearch)
{
    screen->setSearchText(QStringLiteral("chai"));
    ASSERT_EQ(screen->contentArea()->productIdsIn(QStringLiteral("Beverages")),
              QList<int64_t>{productNamed("Masala Chai").id});
    screen.reset();
    screen = std::make_unique<MenuScreen>(MenuScreen::Deps{menu.get(), nullptr, nullptr, nullptr}, std::nullopt,
                                          std::nullopt);
    screen->resize(1300, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->contentArea()->state() == MenuContentArea::State::Grouped; }));
    EXPECT_TRUE(find<QLineEdit>("menuSearchField")->text().isEmpty());
    EXPECT_TRUE(menu->searchQuery().isEmpty());
    EXPECT_EQ(screen->contentArea()->sectionNames(), (QStringList{"Starters", "Main Course", "Breads", "Beverages"}));
}

// A sort or a reload that keeps a category's first and last products still
// shows the new order in between (only unsaved moves of the edit mode keep
// the grid's own order).
TEST_F(MenuScreenTest, SortAndReloadReorderTheMiddleToo)
{
    const QString token = globalApiClient().token().value_or(QString());
    auto create = [&](const char *name, double price) {
        const HttpResult made = sharedBackend().call(
            "POST", QStringLiteral("menu/bulk-update/"),
            {{"products", {{{"action", "create"}, {"temp_id", "p"},
                            {"data", {{"product_name", name}, {"food_type", "veg"}, {"is_featured_product", false},
                                      {"is_available", true}, {"category_ids", {1}}}}}}},
             {"variants", {{{"action", "create"}, {"data", {{"product_temp_id", "p"}, {"label", "regular"}, {"price", price},
                                                            {"discount_price", nullptr}, {"product_type", "full"},
                                                            {"is_available", true}, {"order", 0}}}}}}},
            token);
        EXPECT_EQ(made.status, 200) << made.body.toStdString();
        return made.json()["id"].get<int64_t>();
    };
    const int64_t cutlet = create("Veg Cutlet", 100);
    const int64_t platter = create("Tandoori Platter", 500);
    await(menu->loadProducts(true));
    const int64_t paneer = productNamed("Paneer Tikka").id, chicken = productNamed("Chicken 65").id,
                  egg = productNamed("Egg Bhurji").id;
    auto reorder = [&](std::vector<std::pair<int64_t, int>> orders) {
        TestJson products = TestJson::array();
        for (const auto &[id, order] : orders)
            products.push_back({{"id", id}, {"order", order}});
        ASSERT_EQ(sharedBackend().call("POST", QStringLiteral("menu/bulk-reorder/"), {{"products", products}}, token).status, 200);
        await(menu->loadProducts(true));
    };
    reorder({{cutlet, 1}, {paneer, 10}, {chicken, 20}, {egg, 30}, {platter, 40}});
    MenuContentArea *area = screen->contentArea();
    const QString starters = QStringLiteral("Starters");
    ASSERT_EQ(area->productIdsIn(starters), (QList<int64_t>{cutlet, paneer, chicken, egg, platter}));

    await(menu->setSortOption(QStringLiteral("price_low_to_high")));
    EXPECT_EQ(area->productIdsIn(starters), (QList<int64_t>{cutlet, egg, paneer, chicken, platter}));
    await(menu->setSortOption(QStringLiteral("default")));
    EXPECT_EQ(area->productIdsIn(starters), (QList<int64_t>{cutlet, paneer, chicken, egg, platter}));

    // Another device saved a new order: the reload shows it.
    reorder({{chicken, 10}, {paneer, 20}});
    EXPECT_EQ(area->productIdsIn(starters), (QList<int64_t>{cutlet, chicken, paneer, egg, platter}));
}

// Failures of a continued order read as every other failure of the save:
// "Error saving order: Exception: " and the reason.
TEST_F(MenuScreenTest, ContinuedOrderFailuresNameTheException)
{
    Navigator nav;
    MenuScreen *pushed = openIn(nav);
    ASSERT_TRUE(waitUntil([&] { return pushed->contentArea()->state() == MenuContentArea::State::Grouped; }));
    QStringList snacks;
    QObject::connect(nav.snackBars(), &SnackBarHost::shown, [&](const QString &m) { snacks << m; });
    QuickBillDisplay *panel = pushed->quickBill();
    auto *main = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));

    OrderItem taken;
    taken.id = 1;
    taken.productId = productNamed("Butter Naan").id;
    taken.productName = QStringLiteral("Butter Naan");
    taken.quantity = 1;
    taken.unitPrice = 45;
    pushed->bill().setEditingOrderId(424242);
    pushed->bill().loadOrderItems({taken}, true);
    pushed->bill().addProduct(productNamed("Masala Chai"), &productNamed("Masala Chai").variants.front(), 1);

    // No table chosen.
    main->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy() && !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error saving order: Exception: Table must be selected to add items to existing order"));
    EXPECT_TRUE(quickBills().empty());

    // The back end turns the lines down.
    Table t;
    t.id = 2;
    t.tableNumber = QStringLiteral("02");
    t.tableNarrative = QStringLiteral("Table 02");
    panel->selectTable(t);
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"status", 200},
                              {"body", R"({"success": false, "message": "Order is already paid"})"}, {"times", 1}});
    snacks.clear();
    main->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy() && !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("Error saving order: Exception: Order is already paid"));
}

// Opening the Menu tab checks the bill printer once; the screen shown again
// after a pushed screen closes checks it once more.
TEST_F(MenuScreenTest, OneLookAtThePrinterPerOccasion)
{
    Navigator nav;
    MenuScreen *pushed = openIn(nav);
    ASSERT_TRUE(waitUntil([&] { return pushed->printerChecks() >= 1; }));
    waitUntil([] { return false; }, 800);  // past the 300 ms of a check after showing
    EXPECT_EQ(pushed->printerChecks(), 1);

    nav.push(new PlaceholderScreen(QStringLiteral("Printer settings")));
    ASSERT_TRUE(waitUntil([&] { return !pushed->isVisible(); }));
    nav.pop();
    ASSERT_TRUE(waitUntil([&] { return pushed->printerChecks() == 2; }));
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(pushed->printerChecks(), 2);
}

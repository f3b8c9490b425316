// Counter sales in the signed-in main window against the local back end, as
// a cashier makes them: the Menu tab opened from the navigation, products
// tapped, the customer's phone and name typed, the bill saved and its
// preview closed, then the next bill; and every amount field of the bill
// given what no bill can hold.
#include "app/api/api_client.h"
#include "app/root_view.h"
#include "app/screens/main_screen.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/startup_sequence.h"
#include "app/providers/menu_provider.h"
#include "app/providers/theme_provider.h"
#include "app/utils/storage_manager.h"
#include "app/theme/app_colors.h"
#include "app/widgets/animations.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/models/request_limits.h"
#include "tests/pos/menu_window.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class CounterSale : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("counter-sale"));
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();

        ASSERT_NO_FATAL_FAILURE(openMainWindow(root, GetParam().width, GetParam().dark));
        openMenuTab();
    }

    void TearDown() override
    {
        if (root) {
            for (ModalOverlay *o : overlays())
                o->close();
            if (GetParam().dark)
                await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
        }
        root.reset();
        sharedBackend().clearFaults();
    }

    void openMenuTab()
    {
        ASSERT_NO_FATAL_FAILURE(quorvel::test::openMenuTab(*root, menu));
        panel = menu->quickBill();
    }

    void tapPlus(const char *name)
    {
        MenuContentArea *area = menu->contentArea();
        area->ensureLaidOut();
        int64_t id = -1;
        for (const Product &p : root->scope().get<MenuProvider>().products())
            if (p.productName == QString::fromUtf8(name))
                id = p.id;
        ASSERT_GE(id, 0) << name;
        ASSERT_FALSE(area->tileRect(id).isNull()) << name;
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->addButtonRect(id).center());
        ASSERT_FALSE(menu->bill().isEmpty());
        // The overlay form of the bill starts folded: open it to type.
        if (panel->layoutMode() == BillLayoutMode::overlay && panel->isMinimized())
            panel->setMinimized(false);
    }

    // The dialogs open over the navigator of the main window.
    QList<ModalOverlay *> overlays() { return ModalOverlay::openOverlays(root->navigator()->top()); }

    QLineEdit *field(const char *name) { return panel->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    void typeInto(const char *name, const QString &text)
    {
        QLineEdit *f = field(name);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_TRUE(f->isVisible()) << name;
        f->setFocus();
        QTest::keyClicks(f, text);
    }

    TestJson posted(const QString &path) { return requestsTo(path, "POST"); }

    // The window as the cashier sees it, saved for people to look at (not
    // compared) when QUORVEL_SCREENSHOT_DIR names a folder.
    void keepScreenshot(const char *what)
    {
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        root->grab().save(QStringLiteral("%1/%2-%3%4.png")
                              .arg(dir, QLatin1String(what))
                              .arg(GetParam().width)
                              .arg(GetParam().dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }

    std::unique_ptr<RootView> root;
    MenuScreen *menu = nullptr;
    QuickBillDisplay *panel = nullptr;
};

// A walk-in bill with a phone and a name, its preview closed, then another:
// the name reaches the back end as typed, and both bills are saved.
TEST_P(CounterSale, WalkInBillsWithAPhoneAndANameOneAfterAnother)
{
    const QString names[] = {QStringLiteral("Anand Kumar Iyer"), QStringLiteral("Meera Nair")};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tapPlus("Masala Chai");
        typeInto("phoneField", QStringLiteral("98765000%1").arg(round + 10));
        typeInto("nameField", names[round]);
        panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return !overlays().isEmpty() && !panel->isBusy(); }, 30000));
        const TestJson customers = posted(QStringLiteral("customer/create_customer/"));
        ASSERT_EQ(customers.size(), size_t(round + 1));
        EXPECT_EQ(customers[round]["json"]["first_name"], names[round].toStdString());
        // Closing the preview empties the bill and the customer fields.
        overlays().last()->close();
        ASSERT_TRUE(waitUntil([&] { return menu->bill().isEmpty(); }));
        EXPECT_TRUE(field("nameField")->text().isEmpty());
        EXPECT_TRUE(field("phoneField")->text().isEmpty());
    }
    EXPECT_EQ(posted(QStringLiteral("orders/quick_bill/")).size(), 2u);
}

// The Dine In / Delivery switch as the window draws it: both positions are
// choices, so the track is green at dine-in and the primary colour at
// delivery, never the grey of a switch that is off.
TEST_P(CounterSale, TheDineInDeliverySwitchColoursBothPositions)
{
    tapPlus("Masala Chai");
    auto *toggle = panel->findChild<QAbstractButton *>(QStringLiteral("deliverySwitch"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(waitUntil([&] { return toggle->isVisible(); }));
    // The track beside the knob: at the right end while the knob is at the
    // left (dine-in), at the left end while it is at the right (delivery).
    auto trackAt = [&](bool knobLeft) {
        const QImage window = root->grab().toImage();
        const QPoint local(knobLeft ? toggle->width() - 8 : 8, toggle->height() / 2);
        const QPoint at = toggle->mapTo(root.get(), local) * window.devicePixelRatio();
        return window.pixelColor(at);
    };
    auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
               && std::abs(a.blue() - b.blue()) <= 3;
    };
    struct Position {
        const char *name;
        bool delivery;
        QColor track;
    };
    const Position positions[] = {
        {"dine-in", false, AppColors::success()},
        {"delivery", true, AppColors::primary()},
        {"dine-in again", false, AppColors::success()},
    };
    for (const Position &pos : positions) {
        SCOPED_TRACE(pos.name);
        if (toggle->isChecked() != pos.delivery)
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        ASSERT_EQ(toggle->isChecked(), pos.delivery);
        const QColor seen = trackAt(!pos.delivery);
        EXPECT_TRUE(near(seen, pos.track)) << seen.name().toStdString() << " drawn, " << pos.track.name().toStdString()
                                           << " expected";
    }
}

// The side column's total row reads "Total"; the floating card's summary
// reads "Total Amount".
TEST_P(CounterSale, TheTotalIsNamedByTheLayout)
{
    tapPlus("Masala Chai");
    auto *title = panel->findChild<QLabel *>(QStringLiteral("totalTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(waitUntil([&] { return title->isVisible(); }));
    const bool sidebar = panel->layoutMode() == BillLayoutMode::sidebar;
    EXPECT_EQ(sidebar, GetParam().width > 900);
    EXPECT_EQ(title->text(), sidebar ? QStringLiteral("Total") : QStringLiteral("Total Amount"));
}

// Every amount field of the bill, typed into as a stuck key or a scanner in
// the wrong field would: what a bill cannot hold is refused at the field with
// a message, and the bill keeps a figure it can show.
TEST_P(CounterSale, AmountFieldsRefuseWhatABillCannotHold)
{
    tapPlus("Masala Chai");
    QWidget *delivery = panel->findChild<QWidget *>(QStringLiteral("deliverySwitch"));
    ASSERT_NE(delivery, nullptr);
    QTest::mouseClick(delivery, Qt::LeftButton, {}, delivery->rect().center());
    ASSERT_TRUE(field("deliveryChargeField")->isVisible());
    struct Typed {
        QString text;
        QString kept;     // the field's text afterwards
        bool refused;
    };
    const Typed typed[] = {
        {QStringLiteral("99999999999999999999"), QStringLiteral("9999999"), true},
        {QStringLiteral("1e19"), QStringLiteral("119"), true},
        {QStringLiteral("nan"), QString(), true},
        {QStringLiteral("inf"), QString(), true},
        {QStringLiteral("-5"), QStringLiteral("5"), true},
        {QStringLiteral("10000000"), QStringLiteral("10000000"), false},
        {QStringLiteral("49.50"), QStringLiteral("49.50"), false},
    };
    SnackBarHost *bars = root->navigator()->snackBars();
    for (const char *name : {"receivedField", "deliveryChargeField", "discountField"}) {
        for (const Typed &t : typed) {
            SCOPED_TRACE(std::string(name) + " <- " + t.text.toStdString());
            bars->clear();
            field(name)->clear();
            typeInto(name, t.text);
            EXPECT_EQ(field(name)->text(), t.kept);
            // The reason shows once, as a message of the screen, however many
            // keys were refused.
            EXPECT_EQ(bars->isShowing(), t.refused);
            if (t.refused) {
                EXPECT_FALSE(bars->current()->message.isEmpty());
                EXPECT_EQ(bars->queuedCount(), 0);
            }
            root->grab();  // the bill's figures are drawn
            EXPECT_LE(menu->bill().cashReceived(), 10'000'000);
            EXPECT_LE(menu->bill().discount(), 10'000'000);
        }
    }
    // The figures drawn never end the program, and the bill still saves.
    field("receivedField")->clear();
    typeInto("receivedField", QStringLiteral("500"));
    panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return posted(QStringLiteral("orders/quick_bill/")).size() == 1 && !panel->isBusy(); },
                          30000));
}

// A bill the back end could not store (its disk was full: 503) is said so and
// stays on screen, and the next press saves it, once.
TEST_P(CounterSale, ABillTheBackEndCouldNotStoreStaysOnScreen)
{
    QStringList snacks;
    QObject::connect(root->navigator()->snackBars(), &SnackBarHost::shown, [&](const QString &m) { snacks << m; });
    tapPlus("Masala Chai");
    const QList<BillLine> lines = menu->bill().lines();
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"status", 503}, {"times", 1},
                              {"body", R"({"detail": "The server could not store this change, so nothing was saved. Please try again."})"}});
    auto *save = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return !panel->isBusy() && !snacks.isEmpty(); }, 30000));
    EXPECT_TRUE(snacks.back().startsWith(QStringLiteral("Error saving order: "))) << snacks.back().toStdString();
    EXPECT_TRUE(snacks.back().contains(QStringLiteral("Server error"))) << snacks.back().toStdString();
    EXPECT_EQ(menu->bill().lines(), lines);
    EXPECT_TRUE(overlays().isEmpty()) << "no preview of a bill that was not saved";
    keepScreenshot("bill-not-stored");

    save->click();
    ASSERT_TRUE(waitUntil([&] { return !overlays().isEmpty() && !panel->isBusy(); }, 30000));
    const TestJson bills = posted(QStringLiteral("orders/quick_bill/"));
    ASSERT_EQ(bills.size(), 2u);
    EXPECT_EQ(bills[0]["headers"]["idempotency-key"], bills[1]["headers"]["idempotency-key"]);
}

// A bill beyond what one order holds (more lines, or a larger total) is
// refused on the till with a message saying so, before anything is sent; the
// bill stays as it is.
TEST_P(CounterSale, ABillBeyondWhatAnOrderHoldsIsRefusedBeforeSaving)
{
    QStringList snacks;
    QObject::connect(root->navigator()->snackBars(), &SnackBarHost::shown, [&](const QString &m) { snacks << m; });
    tapPlus("Masala Chai");
    const BillLine chai = menu->bill().lines().front();
    auto *save = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));

    // A continued order's 500 lines and one more.
    QList<OrderItem> taken;
    for (int i = 0; i < kMaxOrderLines; ++i) {
        OrderItem item;
        item.id = i + 1;
        item.productId = chai.productId;
        item.productName = chai.name;
        item.quantity = 1;
        item.unitPrice = 10;
        taken << item;
    }
    menu->bill().loadOrderItems(taken, true);
    menu->bill().addOneMoreOf(chai);
    ASSERT_EQ(menu->bill().lines().size(), kMaxOrderLines + 1);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.back(), QStringLiteral("A bill can hold at most 500 lines: save this one and start another"));
    EXPECT_EQ(menu->bill().lines().size(), kMaxOrderLines + 1);
    keepScreenshot("bill-too-many-lines");

    // One line whose total passes the largest amount.
    const Product *product = nullptr;
    for (const Product &p : root->scope().get<MenuProvider>().products())
        if (p.id == chai.productId)
            product = &p;
    ASSERT_NE(product, nullptr);
    menu->bill().clear();
    menu->bill().addProduct(*product, product->variants.empty() ? nullptr : &product->variants.front(),
                            int(10'000'000 / chai.price) + 1);
    ASSERT_EQ(menu->bill().lines().size(), 1);
    snacks.clear();
    save->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snacks.back().startsWith(QStringLiteral("A bill cannot be more than ₹"))) << snacks.back().toStdString();
    keepScreenshot("bill-total-too-large");
    EXPECT_FALSE(panel->isBusy());
    EXPECT_TRUE(posted(QStringLiteral("orders/quick_bill/")).empty());
    EXPECT_TRUE(posted(QStringLiteral("customer/create_customer/")).empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, CounterSale,
                         ::testing::Values(WindowCase{800, false}, WindowCase{1300, true}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace

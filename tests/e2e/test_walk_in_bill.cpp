// The whole program, as a cashier uses it: bin/quorvel on a private X server
// against the local back end and the Cloud Firestore emulator.

#include "tests/e2e/app_under_test.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace quorvel::test {
namespace {

// Where the controls are in the 1280 x 720 window (side bar layout): the
// Menu entry of the side bar, the "+" of "Egg Bhurji" (the demo's first
// product with one variant, so no variant picker) while the bill is empty, and
// the bill panel's main button ("Generate Paid Bill") once it holds a line.
const QPoint kMenuTab(60, 150);
const QPoint kEggBhurjiAdd(1234, 288);
const QPoint kSaveBill(1152, 686);
// Inside the Menu entry, right of its label: tinted orange once Menu is the
// open tab. On the orange disc of Egg Bhurji's "+", clear of its white cross.
const QPoint kMenuTabTint(150, 151);
const QPoint kEggBhurjiAddDisc(1228, 282);

bool isOrangeTint(const QColor &c)
{
    return c.red() - c.blue() > 15;
}

bool isOrange(const QColor &c)
{
    return c.red() > 200 && c.green() < 180 && c.blue() < 110;
}

std::set<std::string> orderIds(const FirestoreRest &fs)
{
    std::set<std::string> ids;
    for (const TestJson &doc : fs.list(QStringLiteral("orders/demo/orders")))
        ids.insert(doc.value("name", std::string()));
    return ids;
}

std::string describe(AppUnderTest &app, const QString &shot)
{
    return (app.error() + QStringLiteral("\nscreenshot: ") + app.screenshot(shot) + QStringLiteral("\n") + app.output())
        .toStdString();
}

TEST(EndToEnd, OwnerSignsInSellsAWalkInBillAndClosesTheWindow)
{
    QUORVEL_REQUIRE_REAL_PART(XvfbServer::isInstalled(), "Xvfb");
    QUORVEL_REQUIRE_REAL_PART(AppUnderTest::xdotoolInstalled(), "xdotool");
    QUORVEL_REQUIRE_REAL_PART(!firestoreEmulatorHost().isEmpty(), "The Cloud Firestore emulator");

    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const FirestoreRest fs(backend.firestoreProject());
    AppUnderTest app(backend);
    ASSERT_TRUE(app.start()) << describe(app, QStringLiteral("walk-in-start"));

    ASSERT_TRUE(app.signIn(QStringLiteral("9876543210"))) << describe(app, QStringLiteral("walk-in-sign-in"));

    // The main screen: its Menu tab loads the catalogue from the back end.
    const int productLoads = app.requestCount(QStringLiteral("products/"), "GET");
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            app.click(kMenuTab);
            // The catalogue asked for and the Menu entry the open one: the
            // main screen may still be coming up, and a press meant for a
            // dish must never land on the Dashboard instead.
            return AppUnderTest::waitUntil(
                [&] {
                    return app.requestCount(QStringLiteral("products/"), "GET") > productLoads
                           && isOrangeTint(app.capture().pixelColor(kMenuTabTint));
                },
                15000);
        },
        AppUnderTest::kStartMs))
        << describe(app, QStringLiteral("walk-in-menu-tab"));
    app.screenshot(QStringLiteral("walk-in-menu"));

    // One product into the bill, then save it as a walk-in sale.
    const std::set<std::string> before = orderIds(fs);
    const int saves = app.requestCount(QStringLiteral("orders/quick_bill/"));
    app.waitForStillPicture();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return isOrange(app.capture().pixelColor(kEggBhurjiAddDisc)); },
                                        AppUnderTest::kStartMs))
        << "the dish's \"+\" is not shown" << describe(app, QStringLiteral("walk-in-catalogue"));
    // A click that lands while the window is still busy can be lost: press
    // again only when the bill has not shown up after a long wait, so the
    // dish is added once.
    const QColor beforeBill = app.capture().pixelColor(kSaveBill);
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            app.click(kEggBhurjiAdd);
            return AppUnderTest::waitUntil([&] { return app.capture().pixelColor(kSaveBill) != beforeBill; }, 15000);
        },
        AppUnderTest::kStepMs))
        << describe(app, QStringLiteral("walk-in-add"));
    app.waitForStillPicture();
    app.screenshot(QStringLiteral("walk-in-bill"));
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            app.click(kSaveBill);
            return AppUnderTest::waitUntil(
                [&] { return app.requestCount(QStringLiteral("orders/quick_bill/")) > saves; }, 15000);
        },
        AppUnderTest::kStepMs))
        << describe(app, QStringLiteral("walk-in-save"));

    TestJson sent;
    for (const TestJson &r : backend.requests())
        if (QString::fromStdString(r.value("path", std::string())).endsWith(QStringLiteral("orders/quick_bill/")))
            sent = r.value("json", TestJson());
    ASSERT_TRUE(sent.is_object()) << sent.dump();
    EXPECT_EQ(sent.value("walk_in", false), true) << sent.dump();
    EXPECT_EQ(sent.value("order_type", std::string()), "pickup") << sent.dump();
    ASSERT_EQ(sent["items"].size(), 1u) << sent.dump();
    EXPECT_EQ(sent["items"][0].value("quantity", 0), 1) << sent.dump();

    // The back end writes the new order through to the document database.
    TestJson order;
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            for (const TestJson &doc : fs.list(QStringLiteral("orders/demo/orders")))
                if (!before.count(doc.value("name", std::string()))) {
                    order = FirestoreRest::plain(doc.value("fields", TestJson::object()));
                    return true;
                }
            return false;
        },
        AppUnderTest::kStepMs))
        << describe(app, QStringLiteral("walk-in-no-order"));
    EXPECT_EQ(order.value("status", std::string()), "paid") << order.dump();

    // A counter sale opens the bill preview; Esc closes it.
    app.screenshot(QStringLiteral("walk-in-preview"));
    app.key(QStringLiteral("Escape"));

    ASSERT_TRUE(app.isRunning()) << describe(app, QStringLiteral("walk-in-end"));
    EXPECT_EQ(app.closeWindow(), 0) << app.output().toStdString();
}

}  // namespace
}  // namespace quorvel::test

// The program after a preview is closed with Esc: the very next click on the
// side bar switches the tab, as it does after the preview's Close button.

#include "tests/e2e/app_under_test.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// In the 1280 x 720 window (side bar layout): the side bar's Menu and Orders
// entries, the "+" of "Egg Bhurji" while the bill is empty and the bill
// panel's main button once it holds a line.
const QPoint kMenuTab(60, 150);
const QPoint kOrdersTab(60, 200);
const QPoint kEggBhurjiAdd(1234, 288);
const QPoint kSaveBill(1152, 686);

std::string describe(AppUnderTest &app, const QString &shot)
{
    return (app.error() + QStringLiteral("\nscreenshot: ") + app.screenshot(shot) + QStringLiteral("\n") + app.output())
        .toStdString();
}

// How many pixels of the tab's area (right of the side bar) differ.
int changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 300; x < a.width(); x += 4)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
    return changed;
}

TEST(EndToEnd, TheFirstSideBarClickAfterEscClosesAPreviewSwitchesTheTab)
{
    QUORVEL_REQUIRE_REAL_PART(XvfbServer::isInstalled(), "Xvfb");
    QUORVEL_REQUIRE_REAL_PART(AppUnderTest::xdotoolInstalled(), "xdotool");
    QUORVEL_REQUIRE_REAL_PART(!firestoreEmulatorHost().isEmpty(), "The Cloud Firestore emulator");

    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    AppUnderTest app(backend);
    ASSERT_TRUE(app.start()) << describe(app, QStringLiteral("esc-start"));
    ASSERT_TRUE(app.signIn(QStringLiteral("9876543210"))) << describe(app, QStringLiteral("esc-sign-in"));

    const int productLoads = app.requestCount(QStringLiteral("products/"), "GET");
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            app.click(kMenuTab);
            return AppUnderTest::waitUntil(
                [&] { return app.requestCount(QStringLiteral("products/"), "GET") > productLoads; }, 15000);
        },
        AppUnderTest::kStartMs))
        << describe(app, QStringLiteral("esc-menu-tab"));

    // A counter sale: its bill preview opens.
    const int saves = app.requestCount(QStringLiteral("orders/quick_bill/"));
    app.waitForStillPicture();
    ASSERT_TRUE(app.click(kEggBhurjiAdd));
    app.waitForStillPicture();
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] {
            app.click(kSaveBill);
            return AppUnderTest::waitUntil(
                [&] { return app.requestCount(QStringLiteral("orders/quick_bill/")) > saves; }, 15000);
        },
        AppUnderTest::kStepMs))
        << describe(app, QStringLiteral("esc-save"));
    app.waitForStillPicture();
    app.screenshot(QStringLiteral("esc-preview"));

    // Esc closes it; then one click on Orders.
    ASSERT_TRUE(app.key(QStringLiteral("Escape")));
    app.waitForStillPicture();
    const QImage menu = app.capture();
    app.screenshot(QStringLiteral("esc-closed"));
    ASSERT_TRUE(app.click(kOrdersTab));
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return changedPixels(menu, app.capture()) > 2000; }, 10000))
        << "the click on Orders did not switch the tab\n" << describe(app, QStringLiteral("esc-orders"));
    app.waitForStillPicture();
    app.screenshot(QStringLiteral("esc-orders-shown"));

    ASSERT_TRUE(app.isRunning()) << describe(app, QStringLiteral("esc-end"));
    EXPECT_EQ(app.closeWindow(), 0) << app.output().toStdString();
}

}  // namespace
}  // namespace quorvel::test

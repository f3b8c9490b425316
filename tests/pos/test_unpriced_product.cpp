// A product the back end serves without a variant (kept from before every
// product had one) in the signed-in main window: the till offers it to no
// one. Its card is veiled as not available, a tap on its add button or its
// picture adds nothing, and no bill line ever carries its own id as if it
// were a variant's (which the back end would read as another dish).
#include "app/providers/menu_provider.h"
#include "app/providers/theme_provider.h"
#include "app/root_view.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/widgets/animations.h"
#include "tests/pos/menu_window.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/local_backend.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class UnpricedProduct : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("unpriced-product"));
        sharedBackend().clearFaults();
        // The menu as the back end serves it, Veg Biryani without variants.
        const QString token = sharedBackend().signIn();
        ASSERT_FALSE(token.isEmpty());
        TestJson products = sharedBackend().call("GET", QStringLiteral("products/"), nullptr, token).json();
        ASSERT_TRUE(products.contains("results"));
        bool found = false;
        for (TestJson &p : products["results"])
            if (p["product_name"] == "Veg Biryani") {
                p["variants"] = TestJson::array();
                found = true;
            }
        ASSERT_TRUE(found);
        sharedBackend().addFault({{"path", "products/"}, {"method", "GET"}, {"status", 200}, {"body", products}});
        ASSERT_NO_FATAL_FAILURE(openMainWindow(root, GetParam().width, GetParam().dark));
        ASSERT_NO_FATAL_FAILURE(openMenuTab(*root, menu));
    }

    void TearDown() override
    {
        if (root && GetParam().dark)
            await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
        root.reset();
        sharedBackend().clearFaults();
    }

    int64_t idOf(const char *name)
    {
        for (const Product &p : root->scope().get<MenuProvider>().products())
            if (p.productName == QString::fromUtf8(name))
                return p.id;
        return -1;
    }

    std::unique_ptr<RootView> root;
    MenuScreen *menu = nullptr;
};

TEST_P(UnpricedProduct, IsNeverAddedToTheBill)
{
    MenuContentArea *area = menu->contentArea();
    area->ensureLaidOut();
    const int64_t biryani = idOf("Veg Biryani");
    ASSERT_GE(biryani, 0);
    ASSERT_FALSE(area->tileRect(biryani).isNull());
    // Its add button, twice, and its picture.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->addButtonRect(biryani).center());
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->tileRect(biryani).center());
    EXPECT_TRUE(menu->bill().isEmpty());
    EXPECT_EQ(area->viewport()->cursor().shape(), Qt::ArrowCursor);

    // A dish with a price is still sold, and the bill holds only it.
    const int64_t dal = idOf("Dal Makhani");
    ASSERT_GE(dal, 0);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->addButtonRect(dal).center());
    ASSERT_EQ(menu->bill().lines().size(), 1);
    EXPECT_EQ(menu->bill().lines().front().productId, dal);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, area->addButtonRect(biryani).center());
    ASSERT_EQ(menu->bill().lines().size(), 1);
    // (Dal Makhani's own variant carries the number that is Veg Biryani's
    // product id: the very clash a product id sent as a variant would hit.)
    for (const BillLine &line : menu->bill().lines())
        EXPECT_NE(line.productId, biryani);
}

INSTANTIATE_TEST_SUITE_P(Windows, UnpricedProduct,
                         ::testing::Values(WindowCase{800, false}, WindowCase{1366, true}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace

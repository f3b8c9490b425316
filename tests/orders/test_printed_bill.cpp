// "Print Bill" from the Orders tab of the signed-in main window, for a sale
// whose lines give odd paise: every column of the bill preview adds up to
// the figure below it (the amounts to the subtotal, the taxes to the tax),
// and the subtotal and tax make the product total, in both tax modes, at a
// narrow and a wide window, light and dark.
#include "app/screens/main_screen.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/orders_screen.h"
#include "app/widgets/modal_overlay.h"
#include "tests/tour/tour_session.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct PrintCase {
    int width, height;
    bool dark;
    // Written to the organization's config before the sale is made. When false the run is named
    // "-ontop" and the exact split checked at the end is skipped.
    bool taxIncluded;
};

// Paise of an amount as the preview writes it ("₹133.34", "-₹7.50").
qint64 paiseOf(QString text)
{
    // The sign is noted before the characters are stripped, because removing "-" loses it:
    // "-₹7.50" becomes "7.50" and is negated on return.
    const bool negative = text.startsWith(QLatin1Char('-'));
    text.remove(QStringLiteral("₹")).remove(QLatin1Char('-'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Exactly two decimals are required, since the next step only drops the point: "133.34" has
    // its point at 3 and length 6. An empty text, as from a missing label, has no point and fails
    // here.
    EXPECT_TRUE(dot > 0 && text.size() - dot == 3) << text.toStdString();
    // Without the point "133.34" reads as 13334, so sums are whole paise and compare exactly.
    const qint64 value = text.remove(QLatin1Char('.')).toLongLong();
    return negative ? -value : value;
}

// Collects texts at any depth under root. A name that matches nothing gives an empty list, so
// callers check the size or take value(0).
QStringList labels(QWidget *root, const char *name)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(QString::fromLatin1(name)))
        out << l->text();
    return out;
}

class PrintedBill : public ::testing::TestWithParam<PrintCase> {
};

// Prices and tax mode are set through the backend before the sale, and the window is then driven
// by clicks. Steps that later ones depend on are ASSERTs; the figures are mostly EXPECTs, so one
// run reports every column that is off.
TEST_P(PrintedBill, ColumnsAddUpToTheirTotals)
{
    const PrintCase c = GetParam();
    const QString name = QStringLiteral("%1x%2%3%4").arg(c.width).arg(c.height).arg(c.dark ? "-dark" : "").arg(c.taxIncluded ? "" : "-ontop");
    TourSession session(QSize(c.width, c.height), c.dark, name);
    ASSERT_TRUE(session.start()) << session.why().toStdString();
    LocalBackend &backend = session.backend();
    const QString token = session.token();

    // The whole config is read, one key changed and all of it sent back, so the other settings
    // return as they were read.
    TestJson config = backend.call("GET", QStringLiteral("organization-crud/"), nullptr, token).json()["config"];
    config["tax_included"] = c.taxIncluded;
    ASSERT_EQ(backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), {{"config", config}}, token).status, 200);
    // Masala Chai (variant 12) at 33.33 and Butter Naan (10) at 12.35.
    ASSERT_EQ(backend.call("POST", QStringLiteral("menu/bulk-update/"),
                           {{"variants", {{{"action", "update"}, {"id", 12}, {"data", {{"price", 33.33}}}},
                                          {{"action", "update"}, {"id", 10}, {"data", {{"price", 12.35}}}}}}},
                           token)
                  .status,
              200);
    // Sweet Lassi x 2, Dal Makhani x 2, Veg Biryani, Masala Chai x 7, Butter Naan x 3.
    const HttpResult sale = backend.call("POST", QStringLiteral("orders/quick_bill/"),
                                         {{"items", {{{"product_id", 13}, {"quantity", 2}}, {{"product_id", 6}, {"quantity", 2}},
                                                     {{"product_id", 9}, {"quantity", 1}}, {{"product_id", 12}, {"quantity", 7}},
                                                     {{"product_id", 10}, {"quantity", 3}}}},
                                          {"walk_in", true}, {"discount", 7.5}},
                                         token);
    ASSERT_EQ(sale.status, 201) << sale.body.toStdString();
    const int64_t orderId = sale.json()["order_id"].get<int64_t>();

    // The Orders tab, opened from the navigation.
    QWidget *item = nullptr;
    // More than one navigation item can carry this name, so only a visible one is clicked.
    for (QWidget *w : session.mainScreen()->findChildren<QWidget *>(QStringLiteral("navItem_Orders")))
        if (w->isVisible())
            item = w;
    ASSERT_NE(item, nullptr);
    session.click(item);
    OrdersScreen *orders = nullptr;
    // The tab's screen, the card and its lines may appear at different times; waiting for all five
    // lines keeps the preview from being opened on a half-loaded card.
    ASSERT_TRUE(TourSession::waitFor([&] {
        orders = qobject_cast<OrdersScreen *>(session.mainScreen()->currentTabScreen());
        return orders && orders->cardFor(orderId) && orders->cardFor(orderId)->data().items.size() == 5;
    }, 30000)) << "the sale does not show on the Orders tab";
    TourSession::settle();
    OrderCard *card = orders->cardFor(orderId);
    // The rectangle is in the card's own coordinates, hence the mapping to the window before the
    // click.
    const QRect print = card->actionRect(QStringLiteral("print_bill"));
    ASSERT_FALSE(print.isEmpty()) << "the paid sale shows no Print Bill";
    session.clickAt(card->mapTo(session.window(), print.center()));
    ASSERT_TRUE(TourSession::waitFor([&] { return session.topOverlay() != nullptr; })) << "Print Bill opened nothing";
    TourSession::settle();
    ModalOverlay *preview = session.topOverlay();
    session.grab(QStringLiteral("bill-preview"));

    const QStringList amounts = labels(preview, "itemAmount");
    const QStringList taxes = labels(preview, "itemTax");
    // Without these counts, two empty columns would sum to 0 and hide missing lines.
    ASSERT_EQ(amounts.size(), 5);
    ASSERT_EQ(taxes.size(), 5);
    qint64 amountSum = 0, taxSum = 0;
    for (const QString &a : amounts)
        amountSum += paiseOf(a);
    for (const QString &t : taxes)
        taxSum += paiseOf(t);
    const qint64 subtotal = paiseOf(labels(preview, "subtotalValue").value(0));
    const qint64 tax = paiseOf(labels(preview, "taxValue").value(0));
    const qint64 productTotal = paiseOf(labels(preview, "productTotalValue").value(0));
    EXPECT_EQ(amountSum, subtotal) << amounts.join(QStringLiteral(" + ")).toStdString();
    EXPECT_EQ(taxSum, tax) << taxes.join(QStringLiteral(" + ")).toStdString();
    EXPECT_EQ(subtotal + tax, productTotal);
    EXPECT_EQ(paiseOf(labels(preview, "discountValue").value(0)), -750);
    // The total is shown in whole rupees, so it is compared as text; paiseOf would reject it. A
    // product total of 50036 paise less 750 is 49286, which rounds to ₹493.
    EXPECT_EQ(labels(preview, "totalValue").value(0), QStringLiteral("₹%1").arg(std::llround(double(productTotal - 750) / 100.0)));
    // Sweet Lassi x 2 at 5 % included: 133.34 + 6.66 = 140.00.
    if (c.taxIncluded) {
        // 140.00 / 1.05 is 133.333, so rounding to the nearest paisa would give 133.33 and 6.67,
        // which also make 140.00. The sums alone cannot fix the split, so it is pinned here.
        EXPECT_EQ(amounts.value(0), QStringLiteral("₹133.34"));
        EXPECT_EQ(taxes.value(0), QStringLiteral("₹6.66"));
    }
}

// Four cases instead of eight: every pairing of size with theme, size with tax mode and theme with
// tax mode occurs once.
INSTANTIATE_TEST_SUITE_P(Windows, PrintedBill,
                         ::testing::Values(PrintCase{800, 700, false, true}, PrintCase{1366, 768, true, true},
                                           PrintCase{800, 700, true, false}, PrintCase{1366, 768, false, false}),
                         [](const ::testing::TestParamInfo<PrintCase> &info) {
                             // Test names must be unique and may not hold dashes, hence
                             // underscores, as in "800_light_included".
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light")
                                    + (info.param.taxIncluded ? "_included" : "_ontop");
                         });

}  // namespace

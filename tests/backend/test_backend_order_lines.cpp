// Order lines as the client reads them: the back end's own items, printed as a
// bill, total what the client's order totals say, in both tax modes.
#include "app/models/bill_receipt.h"
#include "app/models/order.h"
#include "app/models/receipt_organization.h"
#include "app/models/bill_item.h"
#include "app/services/order_calculation_service.h"
#include "app/services/quick_bill_calculation_service.h"
#include "app/utils/money.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "tests/printing/escpos_decoder.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The amount printed on the row that starts with `label` ("<no row>" when none).
QString printedAmount(const QList<PaperItem> &paper, const QString &label)
{
    // Rows with fewer than two segments are passed over, so a heading made of the label alone
    // never counts. The label must equal the first segment exactly, colon included, and the first
    // such row wins.
    for (const PaperItem &p : paper)
        if (p.kind == PaperItem::Line && p.segments.size() >= 2 && p.segments.first().str() == label) return p.segments.last().str();
    // This text can't equal anything rupees() returns, so a missing row fails the comparison with
    // a readable message.
    return QStringLiteral("<no row>");
}

// Rounds to whole rupees with halves going away from zero: 733.75 becomes Rs734 and 33.75 becomes
// Rs34.
QString rupees(double v) { return QStringLiteral("Rs%1").arg(std::llround(v)); }

// One run of the printed bill test: the tax setting written to the organization, and the final
// amount expected with its paise, before any rounding to rupees.
struct Mode
{
    bool taxIncluded;
    double finalAmount;  // what the order should come to
};

class BackendOrderLines : public ::testing::TestWithParam<Mode>
{
};

// Sets the tax mode, posts a quick bill, reads the stored order back and follows the same figures
// through the lines, the client's totals, the printed paper and Firestore. Fatal asserts guard the
// steps that later ones build on; the amounts use EXPECT, so one run shows every figure that
// differs.
TEST_P(BackendOrderLines, PrintedBillTotalEqualsTheOrderTotalsTheClientComputes)
{
    const Mode mode = GetParam();
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    ASSERT_FALSE(owner.isEmpty());
    const HttpResult org = backend.call("GET", QStringLiteral("organization-crud/"), nullptr, owner);
    TestJson config = org.json()["config"];
    // The whole config goes back as it was read with one key changed, so the update carries the
    // other settings along. It must come before the bill, because the expected amounts depend on
    // the mode.
    config["tax_included"] = mode.taxIncluded;
    ASSERT_EQ(backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), {{"config", config}}, owner).status, 200);

    // Paneer Tikka (Half) 160 x 2, Dal Makhani 220 x 1, Butter Naan 45 x 3, all at 5 %; delivery 40, discount 15.
    const HttpResult bill = backend.call("POST", QStringLiteral("orders/quick_bill/"),
                                         {{"items", {{{"product_id", 1}, {"quantity", 2}}, {{"product_id", 6}, {"quantity", 1}},
                                                     {{"product_id", 10}, {"quantity", 3}}}},
                                          {"walk_in", true}, {"order_type", "delivery"}, {"delivery_charge", 40}, {"discount", 15}},
                                         owner);
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    // The back end's own figure keeps its paise, 733.75 with tax on top. Only the client's totals
    // and the print work in whole rupees.
    EXPECT_DOUBLE_EQ(bill.json()["final_amount"].get<double>(), mode.finalAmount);
    const HttpResult stored = backend.call("GET", QStringLiteral("orders/%1/").arg(bill.json()["order_id"].get<qint64>()), nullptr, owner);
    ASSERT_EQ(stored.status, 200);
    // The lines are taken from the stored order through the client's own parser, not from the
    // answer to the quick bill.
    const Order order = Order::fromJson(stored.json());
    // This has to be fatal: the loop below uses each item's index to read menuPrices, which has
    // three entries.
    ASSERT_EQ(order.items.size(), 3u);

    // Same order as the items posted above; the checks rely on the stored lines coming back in
    // that order.
    const double menuPrices[] = {160, 220, 45};
    for (size_t i = 0; i < order.items.size(); ++i) {
        const OrderItem &line = order.items[i];
        // unit_price is before tax, gst the whole line's tax, line_total the
        // line with its tax; unit_price has two decimals, so the line before
        // tax may be off by up to half a paisa a unit.
        EXPECT_NEAR(double(line.quantity) * line.unitPrice + line.gst, line.lineTotal, 0.005 * double(line.quantity) + 1e-9) << i;
        // With tax included the menu price already holds the tax: three naans stay at 135 and the
        // unit price must be below 45. With tax on top the unit price is the menu price itself,
        // and the naans add 135 x 0.05 = 6.75.
        if (mode.taxIncluded) {
            EXPECT_NEAR(line.lineTotal, menuPrices[i] * double(line.quantity), 0.001) << i;
            EXPECT_LT(line.unitPrice, menuPrices[i]) << i;
        } else {
            EXPECT_DOUBLE_EQ(line.unitPrice, menuPrices[i]) << i;
            // The tolerance lets a tax rounded to whole paise be half a paisa off the exact
            // product, but not a full paisa.
            EXPECT_NEAR(line.gst, menuPrices[i] * double(line.quantity) * 0.05, 0.006) << i;
        }
    }
    // The stored amounts add up the way the client adds them.
    EXPECT_NEAR(order.totalAmount + order.taxAmount + order.deliveryCharge - order.discount - double(order.usedCredits),
                order.finalAmount, 0.001);
    const OrderTotals totals = OrderCalculationService::calculateOrderTotals(order, order.items);
    // The client's final amount is a whole rupee, so the expected 733.75 is rounded to 734 before
    // comparing.
    EXPECT_DOUBLE_EQ(totals.finalAmount, double(std::llround(mode.finalAmount)));

    // The bill printed from these lines, as the print service builds it.
    BillReceipt receipt;
    for (const OrderItem &line : order.items)
        if (!line.isCancelled()) receipt.items.append({line.productName, line.unitPrice, line.quantity, line.gst});
    receipt.orderNumber = QString::number(order.orderNumber);
    receipt.orderType = order.orderType;
    receipt.deliveryCharge = order.deliveryCharge;
    receipt.discount = order.discount;
    receipt.usedCredits = order.usedCredits;
    receipt.earnedCredits = order.earnedCredits;
    const QByteArray bytes = ThermalPrinterByteGenerator::generateBillBytes(receipt, ReceiptOrganization{QStringLiteral("Demo"), {}, {}, {}}, std::nullopt);
    // Decoding the printer bytes back into rows lets the checks below read the amounts as they
    // stand on the paper.
    const QList<PaperItem> paper = EscPosDecoder::decode(bytes);
    EXPECT_EQ(printedAmount(paper, QStringLiteral("TOTAL:")), rupees(totals.finalAmount));
    // The stored amount still has its paise and is rounded here, so this and the check above meet
    // at the same text, Rs734 with tax on top.
    EXPECT_EQ(printedAmount(paper, QStringLiteral("TOTAL:")), rupees(order.finalAmount));
    // With tax on top, 33.75 is printed as Rs34.
    EXPECT_EQ(printedAmount(paper, QStringLiteral("Tax:")), rupees(order.taxAmount));

    // The Cloud Firestore lines carry the same figures.
    FirestoreRest fs(backend.firestoreProject());
    // Without Firestore the test still passes on the checks above.
    if (fs.available()) {
        const auto docs = fs.list(QStringLiteral("orders/demo/orders/%1/items").arg(order.id));
        // The loop pairs documents with order lines by index, so the count must match first, and
        // the listing must keep the order of the lines.
        ASSERT_EQ(docs.size(), 3u);
        for (size_t i = 0; i < docs.size(); ++i) {
            // Firestore's REST answers wrap every value in its type; plain() turns them into
            // ordinary JSON that can be read as numbers.
            const TestJson item = FirestoreRest::plain(docs[i]["fields"]);
            EXPECT_DOUBLE_EQ(item["unit_price"].get<double>(), order.items[i].unitPrice);
            EXPECT_DOUBLE_EQ(item["gst"].get<double>(), order.items[i].gst);
            EXPECT_DOUBLE_EQ(item["line_total"].get<double>(), order.items[i].lineTotal);
        }
        EXPECT_DOUBLE_EQ(FirestoreRest::plain(fs.get(QStringLiteral("orders/demo/orders/%1").arg(order.id))->value("fields", TestJson::object()))["final_amount"].get<double>(),
                         order.finalAmount);
    }
}

// Tax included: 320 + 220 + 135 = 675, + 40 - 15 = 700.
// Tax on top: 675 + 33.75 = 708.75, + 40 - 15 = 733.75 (printed Rs734).
INSTANTIATE_TEST_SUITE_P(TaxModes, BackendOrderLines, ::testing::Values(Mode{true, 700.0}, Mode{false, 733.75}),
                         [](const ::testing::TestParamInfo<Mode> &info) { return info.param.taxIncluded ? "TaxIncluded" : "TaxOnTop"; });

// The till shows and prints a bill's tax from its lines, priced by the same
// rule the back end stores them by; the stored tax is that same tax, in both
// tax modes, when the lines give odd paise (2 x Veg Biryani at 5 % included:
// 2 x 190.48 + 19.04 = 400.00).
struct OddPaiseCase
{
    bool taxIncluded;
    // Only "delivery" adds the charge of 30, on both the back end's side and the till's.
    QString orderType;
    std::vector<std::pair<QString, double>> prices;  // product name, price set on its variant (0: menu price)
    // Matched to prices by index, so both lists need the same length.
    std::vector<qint64> quantities;
};

class BackendOddPaise : public ::testing::TestWithParam<OddPaiseCase>
{
};

// Builds the same bill twice, once as the request to the back end and once as the till's own
// items, then requires both calculations to agree to the paisa.
TEST_P(BackendOddPaise, StoredTaxIsTheTaxTheTillShowed)
{
    const OddPaiseCase c = GetParam();
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString owner = backend.signIn();
    TestJson config = backend.call("GET", QStringLiteral("organization-crud/"), nullptr, owner).json()["config"];
    config["tax_included"] = c.taxIncluded;
    ASSERT_EQ(backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), {{"config", config}}, owner).status, 200);

    const TestJson products = backend.call("GET", QStringLiteral("products/"), nullptr, owner).json()["results"];
    TestJson items = TestJson::array();
    QList<BillItem> bill;
    for (size_t i = 0; i < c.prices.size(); ++i) {
        const auto &[name, price] = c.prices[i];
        TestJson variant;
        // The scan has no early exit, so the last product of that name wins, and its first variant
        // is used. An unknown name leaves the variant null, which the assert below catches.
        for (const auto &p : products)
            if (p["product_name"] == name.toStdString()) variant = p["variants"][0];
        ASSERT_FALSE(variant.is_null()) << name.toStdString();
        // The price may arrive as a string or as a number, so both forms are brought to a double.
        double menuPrice = std::stod(variant["price"].is_string() ? variant["price"].get<std::string>() : std::to_string(variant["price"].get<double>()));
        // A price of 0 keeps the menu price. Otherwise the variant is changed before the bill is
        // posted, and the till's copy follows it.
        if (price > 0) {
            ASSERT_EQ(backend.call("POST", QStringLiteral("menu/bulk-update/"),
                                   {{"variants", {{{"action", "update"}, {"id", variant["id"]}, {"data", {{"price", price}}}}}}}, owner).status, 200);
            menuPrice = price;
        }
        // No price is sent, only the variant's id and the quantity, so the back end has to price
        // the line itself.
        items.push_back({{"product_id", variant["id"]}, {"quantity", c.quantities[i]}});
        // The till's side takes 5 % for every product; a product taxed at another rate would make
        // the two sides differ.
        bill.append(BillItem{{BillItemKey::kPrice, menuPrice}, {BillItemKey::kQuantity, c.quantities[i]}, {BillItemKey::kGstPercentage, 5.0}});
    }
    const bool delivery = c.orderType == QLatin1String("delivery");
    TestJson body = {{"items", items}, {"walk_in", true}, {"order_type", c.orderType.toStdString()}};
    if (delivery) body["delivery_charge"] = 30;
    const HttpResult made = backend.call("POST", QStringLiteral("orders/quick_bill/"), body, owner);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const Order order = Order::fromJson(backend.call("GET", QStringLiteral("orders/%1/").arg(made.json()["order_id"].get<qint64>()), nullptr, owner).json());

    const QuickBillTotals till = QuickBillCalculationService::calculateBillTotals(bill, 0, delivery ? 30 : 0, c.taxIncluded);
    // Comparing text with two decimals ignores binary noise in the doubles but still shows a
    // difference of one paisa.
    EXPECT_EQ(Money::fixed(order.taxAmount, 2), Money::fixed(till.tax, 2));
    EXPECT_EQ(Money::fixed(order.totalAmount, 2), Money::fixed(till.subtotal, 2));
    EXPECT_EQ(Money::fixed(order.totalAmount + order.taxAmount, 2), Money::fixed(till.productTotal, 2));
    // The stored final amount can hold paise, so both sides are rounded to rupees here.
    EXPECT_EQ(std::llround(order.finalAmount), std::llround(till.finalAmount));
    const OrderTotals stored = OrderCalculationService::calculateOrderTotals(order, order.items);
    EXPECT_EQ(Money::fixed(stored.tax, 2), Money::fixed(till.tax, 2));
    EXPECT_DOUBLE_EQ(stored.finalAmount, till.finalAmount);
    for (const OrderItem &line : order.items) {
        EXPECT_NEAR(double(line.quantity) * line.unitPrice + line.gst, line.lineTotal, 0.005 * double(line.quantity) + 1e-9);
        // A double survives being written with two decimals and read back only if it already is
        // the closest one to a whole number of paise, so exact equality is meant.
        EXPECT_EQ(Money::fixed(line.gst, 2).toDouble(), line.gst);  // whole paise
    }
}

// The prices make the place of rounding visible. In the last case the line taxes are 17.143,
// 4.9995 and 4.3225; rounded line by line they give 17.14 + 5.00 + 4.32 = 26.46, while 5 % of the
// whole 529.30 is 26.465.
INSTANTIATE_TEST_SUITE_P(
    TaxModes, BackendOddPaise,
    ::testing::Values(
        // 2 x 200 at 5 % included: 190.48 a plate, 19.04 tax, 380.96 before it.
        OddPaiseCase{true, QStringLiteral("delivery"), {{QStringLiteral("Veg Biryani"), 0}}, {2}},
        OddPaiseCase{true, QStringLiteral("pickup"),
                     {{QStringLiteral("Veg Biryani"), 0}, {QStringLiteral("Butter Naan"), 0}, {QStringLiteral("Masala Chai"), 0}},
                     {2, 3, 1}},
        OddPaiseCase{false, QStringLiteral("delivery"), {{QStringLiteral("Veg Biryani"), 199.99}, {QStringLiteral("Butter Naan"), 45.55}}, {2, 3}},
        OddPaiseCase{false, QStringLiteral("pickup"),
                     {{QStringLiteral("Veg Biryani"), 342.86}, {QStringLiteral("Masala Chai"), 33.33}, {QStringLiteral("Butter Naan"), 12.35}},
                     {1, 3, 7}}),
    [](const ::testing::TestParamInfo<OddPaiseCase> &info) {
        // Test names must be unique within the suite, and the index keeps them so even if two
        // cases share mode and order type.
        return std::string(info.param.taxIncluded ? "TaxIncluded" : "TaxOnTop") + "_" + info.param.orderType.toStdString() + "_"
               + std::to_string(info.index);
    });

}  // namespace

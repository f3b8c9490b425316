/*
 * Checks the arithmetic and wording behind the till by calling static functions on values built in
 * memory, with no window and no back end. Small builders make products and tables, and most tests
 * walk a table of inputs beside the exact text, number or missing value expected. The same rules
 * are followed from the grouped catalogue through customer entry and the order request to the bill
 * preview. Prices come as JSON numbers, numeric strings, junk or null, because the rules have to
 * cope with each. No state passes from one test to another.
 */
#include "app/screens/pos/catalogue_rules.h"
#include "app/screens/pos/quick_bill_rules.h"
#include "app/screens/pos/variant_selection_sheet.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Builds a product with a single variant, whose price and discount stay raw JSON so that a case
// can pass a number, a string or null. A null category leaves the category list empty, which is
// how a product lands in the "Other" group.
Product product(int64_t id, const char *name, Json price, Json discount, int64_t order, const char *category)
{
    Product p;
    p.id = id;
    p.productName = QString::fromUtf8(name);
    p.order = order;
    p.isAvailable = true;
    Json v = Json::object();
    v["id"] = id * 10;
    v["label"] = "Full";
    v["price"] = std::move(price);
    v["discount_price"] = std::move(discount);
    p.variants.push_back(v);
    if (category) {
        Json c = Json::object();
        // Each category gets the same id whatever its name, so "Drinks" and "Mains" come out as
        // separate groups only because grouping goes by name.
        c["id"] = 1;
        c["category_name"] = category;
        p.categories.push_back(c);
    }
    return p;
}

// Reduces a group to its ids in display order, so that one comparison checks both membership and
// sorting. The group holds pointers, so the products behind them must still be alive here.
QList<int64_t> ids(const CatalogueRules::Group &g)
{
    QList<int64_t> out;
    for (const Product *p : g.products)
        out << p->id;
    return out;
}

// Without a narrative the field keeps its default, and the request then has to make its text from
// the table number.
Table table(int64_t id, const char *number, const char *narrative = nullptr)
{
    Table t;
    t.id = id;
    t.tableNumber = QString::fromUtf8(number);
    if (narrative)
        t.tableNarrative = QString::fromUtf8(narrative);
    return t;
}

}  // namespace

TEST(CatalogueRules, GroupingAndSorting)
{
    // "Loose" has the lowest order value, 0, yet its group is expected last: the order field sorts
    // products inside a group and does not bring "Other" forward.
    const QList<Product> products = {
        product(1, "Tea", 20, nullptr, 3, "Drinks"),
        product(2, "Dal", "120.00", "0", 2, "Mains"),
        product(3, "Coffee", "40", "35", 1, "Drinks"),
        product(4, "Loose", 10, nullptr, 0, nullptr),
        product(5, "Juice", "abc", nullptr, 2, "Drinks"),
    };
    struct Case {
        const char *sort;
        QList<int64_t> drinks;
    };
    // By default the drinks follow their order field: Coffee 1, Juice 2, Tea 3. By price they
    // stand at Juice 0, Tea 20, Coffee 35, and the descending case is the exact reverse.
    const Case cases[] = {
        {"default", {3, 5, 1}},
        {"price_low_to_high", {5, 1, 3}},  // "abc" sorts as 0; 35 is the charged price
        {"price_high_to_low", {3, 1, 5}},
    };
    for (const Case &c : cases) {
        const auto groups = CatalogueRules::groupAndSort(products, QString::fromUtf8(c.sort));
        // Stops the test on a wrong count, since the lines below index three groups.
        ASSERT_EQ(groups.size(), 3u) << c.sort;
        EXPECT_EQ(groups[0].name, "Drinks");
        EXPECT_EQ(groups[1].name, "Mains");
        EXPECT_EQ(groups[2].name, "Other");
        EXPECT_EQ(ids(groups[0]), c.drinks) << c.sort;
    }
    // The card shows the charged price: a discount of 0 shows the price.
    EXPECT_DOUBLE_EQ(CatalogueRules::productPrice(products[1]), 120);
    EXPECT_DOUBLE_EQ(CatalogueRules::productPrice(products[2]), 35);
}

TEST(CatalogueRules, Texts)
{
    // Trailing zeros go, so "45.50" becomes "45.5" and 120.0 becomes "120". Text that is no
    // number, and null, both print as "0".
    const struct {
        Json value;
        const char *text;
    } prices[] = {{120.0, "120"}, {99.5, "99.5"}, {"abc", "0"}, {"45.50", "45.5"}, {nullptr, "0"}, {0.1, "0.1"}};
    for (const auto &c : prices)
        EXPECT_EQ(CatalogueRules::formatPrice(c.value), QString::fromUtf8(c.text)) << c.value.dump();

    // Capitals inside a word are lowered and the double space shrinks to one.
    EXPECT_EQ(CatalogueRules::toProperCase(QStringLiteral("paNEER  tikka")), QStringLiteral("Paneer Tikka"));
    EXPECT_EQ(CatalogueRules::toProperCase(QString()), QString());
    // 32 comes off the width of 900 before the three columns share it: 868 / 3, about 289.33.
    EXPECT_DOUBLE_EQ(CatalogueRules::tileWidth(900, 3, 8), (900 - 16 - 16) / 3.0);

    QList<Json> categories;
    // The first element spells out std::pair so that the element type can be deduced; the bare
    // braces after it then convert to that type.
    for (auto [id, name] : {std::pair{1, "Drinks"}, {2, "Mains"}, {3, "Drinks"}}) {
        Json c = Json::object();
        c["id"] = id;
        c["category_name"] = name;
        categories << c;
    }
    // A category without a name is still listed. The four inputs give three entries because the
    // second "Drinks" (id 3) merges into the first, which keeps id 1.
    categories << Json::object({{"id", 4}});
    const auto entries = CatalogueRules::filterEntries(categories);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, "Drinks");
    EXPECT_EQ(entries[0].id, 1);
    EXPECT_EQ(entries[1].name, "Mains");
    EXPECT_EQ(entries[2].name, "Unknown");
}

TEST(QuickBillRules, CustomerEntries)
{
    // Both fields may be empty, but a name that is given needs two characters with or without a
    // phone. "+987654321" and "98765abcde" are ten characters long, so they fail on format and not
    // on length. The last row holds ten Devanagari digits: only ASCII digits count.
    const struct {
        const char *phone;
        const char *name;
        const char *error;  // nullptr: accepted
    } cases[] = {
        {"", "", nullptr},
        {"987654321", "", "Phone number must be 10 digits"},
        {"98765 4321", "", nullptr},
        {"+987654321", "", "Invalid phone number format"},
        {"98765abcde", "", "Invalid phone number format"},
        {"9876543210", "A", "Name must be at least 2 characters"},
        {"", "A", "Name must be at least 2 characters"},
        {"9876543210", "Al", nullptr},
        {"९८७६५४३२१०", "", "Invalid phone number format"},
    };
    for (const auto &c : cases) {
        // The result is an optional, so a missing error also fails the comparison with an expected
        // text.
        const auto error = QuickBillRules::customerEntryError(QString::fromUtf8(c.phone), QString::fromUtf8(c.name));
        if (c.error)
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.phone << "/" << c.name;
        else
            EXPECT_FALSE(error) << c.phone << "/" << c.name;
    }
}

TEST(QuickBillRules, CustomerLineNamesWhoeverIsKnown)
{
    // "Walk-in" stands in only when phone and name are both empty. The expected texts include the
    // trailing space and the lack of one after the closing bracket.
    const struct {
        const char *phone;
        const char *name;
        const char *line;
    } cases[] = {
        {"9876543210", "Asha", "Bill for: (9876543210)Asha "},
        {"9876543210", "", "Bill for: (9876543210) "},
        {"", "Asha", "Bill for: Asha "},
        {"", "", "Bill for: Walk-in "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuickBillRules::customerLine(QString::fromUtf8(c.phone), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.line))
            << c.phone << "/" << c.name;
}

TEST(QuickBillRules, RequestScenarios)
{
    BillLine line;
    // The variant and product ids differ on purpose: the request must carry 11, the variant's id,
    // under the key "product_id".
    line.variantId = 11;
    line.productId = 1;
    line.quantity = 2;
    struct Case {
        const char *name;
        QuickBillRules::SaveInput in;
        bool walkIn;
        double delivery;
        std::optional<QString> narrative;
        QString type;
    };
    // Fills in what each scenario shares, one line and a discount of 10, so the rows below show
    // only what varies.
    auto input = [&](bool delivery, double charge, std::optional<Table> t, std::optional<QString> owner, bool cont = false) {
        QuickBillRules::SaveInput in;
        in.lines = {line};
        in.discount = 10;
        in.isDelivery = delivery;
        in.deliveryCharge = charge;
        in.table = t;
        in.ownerTableNarrative = owner;
        in.continuingOrder = cont;
        return in;
    };
    // A charge counts only for delivery, so 50 without it becomes 0. A table's own narrative wins,
    // then "Table " plus its number, then the owner's narrative; with none of them the value stays
    // unset, not empty. A table numbered "OWNER", in either case, still counts as walk-in, and
    // continuing an order changes none of this.
    const Case cases[] = {
        {"walk-in, no narrative stored", input(false, 0, std::nullopt, std::nullopt), true, 0, std::nullopt, "pickup"},
        {"walk-in with owner narrative", input(false, 0, std::nullopt, "Counter"), true, 0, QString("Counter"), "pickup"},
        {"delivery 50", input(true, 50, std::nullopt, "Counter"), true, 50, QString("Counter"), "delivery"},
        {"delivery 0", input(true, 0, std::nullopt, std::nullopt), true, 0, std::nullopt, "delivery"},
        {"charge outside delivery", input(false, 50, std::nullopt, std::nullopt), true, 0, std::nullopt, "pickup"},
        {"table order", input(false, 0, table(5, "5"), "Counter"), false, 0, QString("Table 5"), "pickup"},
        {"table with narrative", input(false, 0, table(6, "6", "Patio 6"), std::nullopt), false, 0, QString("Patio 6"), "pickup"},
        {"owner table preselected", input(false, 0, table(1, "OWNER"), "Counter"), true, 0, QString("Table OWNER"), "pickup"},
        {"continued order", input(false, 0, table(5, "5"), "Counter", true), false, 0, QString("Table 5"), "pickup"},
        {"continued on owner table", input(false, 0, table(1, "owner"), std::nullopt, true), true, 0, QString("Table owner"), "pickup"},
    };
    for (const Case &c : cases) {
        const auto r = QuickBillRules::request(c.in);
        EXPECT_EQ(r.walkIn, c.walkIn) << c.name;
        EXPECT_DOUBLE_EQ(r.deliveryCharge, c.delivery) << c.name;
        EXPECT_EQ(r.tableNarrative, c.narrative) << c.name;
        EXPECT_EQ(r.orderType, c.type) << c.name;
        EXPECT_DOUBLE_EQ(r.discount, 10) << c.name;
        ASSERT_EQ(r.items.size(), 1u) << c.name;
        EXPECT_EQ(r.items[0], Json({{"product_id", 11}, {"quantity", 2}, {"notes", ""}})) << c.name;
    }
}

TEST(QuickBillRules, ButtonLabelAndPreview)
{
    using B = QuickBillRules::ButtonState;
    // The flags are given by position. While the first is set, the third picks "Updating...", else
    // the fourth "Saving...", else "Generating...". When idle, the third again wins over the
    // fourth, as the row with both set shows.
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{true, false, true, false}), "Updating...");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{true, false, false, true}), "Saving...");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{true, false, false, false}), "Generating...");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{false, true, false, false}), "Validating...");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{false, false, true, true}), "Update Order");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{false, false, false, true}), "Save Order");
    EXPECT_EQ(QuickBillRules::mainButtonLabel(B{false, false, false, false}), "Generate Paid Bill");

    // An answer phone equal to the user's gives "Customer" even when a name is known, and two
    // empty phones count as equal. With no answer phone, a different user phone and no name, there
    // is nothing to show and the result is unset.
    const struct {
        const char *answerPhone, *userPhone, *name;
        std::optional<QString> expected;
    } names[] = {
        {"9000000001", "9876543210", "Ravi", QString("Ravi (9000000001)")},
        {"9000000001", "9876543210", "", QString("9000000001")},
        {"9876543210", "9876543210", "Ravi", QString("Customer")},
        {"", "9876543210", "Ravi", QString("Ravi")},
        {"", "", "", QString("Customer")},
        {"", "9876543210", "", std::nullopt},
    };
    for (const auto &c : names)
        EXPECT_EQ(QuickBillRules::previewCustomerName(c.answerPhone, c.userPhone, c.name), c.expected) << c.answerPhone;

    BillLine line;
    line.id = 1;
    line.productId = 1;
    line.name = QStringLiteral("Tea");
    line.price = 105;
    line.quantity = 2;
    // Tax of 10 on a subtotal of 200 gives the 5% rate that the line figures below are worked out
    // from.
    QuickBillTotals t;
    t.subtotal = 200;
    t.tax = 10;
    t.finalAmount = 210;
    Json answer = {{"success", true}, {"order_id", "77"}, {"order_flow", "direct_to_paid"}, {"used_credits", 30}};
    // With the flag true the price of 105 already contains tax: 105 / 1.05 = 100 per unit, 5 tax
    // each, 210 for two. The 30 used credits lower the final amount from 210 to 180.
    auto p = QuickBillRules::previewOrder(answer, t, 0, {line}, true, QString("Customer"), Timestamp());
    EXPECT_EQ(p.order.id, 77);
    EXPECT_EQ(p.order.orderNumber, 0);  // absent
    EXPECT_EQ(p.order.status, "paid");
    EXPECT_DOUBLE_EQ(p.order.finalAmount, 180);
    ASSERT_EQ(p.items.size(), 1);
    EXPECT_NEAR(p.items[0].unitPrice, 100, 1e-9);
    EXPECT_NEAR(p.items[0].gst, 10, 1e-9);  // the line's tax: unit tax × quantity
    EXPECT_NEAR(p.items[0].lineTotal, 210, 1e-9);
    // The same answer is reused with another flow and an order id that is not numeric, which must
    // give id 0 and not fail.
    answer["order_flow"] = "normal";
    answer["order_id"] = "ORD12345";
    // With the flag false, tax goes on top: 105 × 1.05 × 2 = 220.5.
    p = QuickBillRules::previewOrder(answer, t, 0, {line}, false, std::nullopt, Timestamp());
    EXPECT_EQ(p.order.status, "placed");
    EXPECT_EQ(p.order.id, 0);
    EXPECT_NEAR(p.items[0].lineTotal, 220.5, 1e-9);
}

TEST(VariantSheet, LabelsAndBadges)
{
    // The percentage is rounded to a whole number: 20 off 200 is 10, and 101 off 300 is 33.67, so
    // 34, also when the prices are strings. A discount price above the price gives no badge. An
    // option without "label" uses "variant_name", and without either a numbered "Variant".
    const Json full = {{"id", 1}, {"label", "Full"}, {"price", 200}, {"discount_price", 180}};
    const Json deal = {{"id", 2}, {"price", "300"}, {"discount_price", "199"}};
    const Json higher = {{"id", 3}, {"variant_name", "Big"}, {"price", 100}, {"discount_price", 120}};
    EXPECT_EQ(VariantSelectionSheet::discountPercent(full), 10);
    EXPECT_EQ(VariantSelectionSheet::discountPercent(deal), 34);
    EXPECT_FALSE(VariantSelectionSheet::discountPercent(higher));
    EXPECT_EQ(VariantSelectionSheet::optionLabel(deal, 2), "Variant 2");
    EXPECT_EQ(VariantSelectionSheet::optionLabel(higher, 3), "Big");
}

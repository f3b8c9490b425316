// What the back end takes, checked as it was sent: bill lines priced by the
// till's own rule and adding up to the paisa, a product that always keeps a
// variant (and a line that names none is refused, never sold as another
// dish), numbers read as the number sent, and texts as long as the forms let
// them be, with every refusal naming its field.
#include "app/models/bill_item.h"
#include "app/models/bill_receipt.h"
#include "app/models/order.h"
#include "app/models/receipt_organization.h"
#include "app/services/quick_bill_calculation_service.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/thermal_printer_service.h"
#include "app/utils/bill_line_rule.h"
#include "app/utils/field_limits.h"
#include "tests/printing/escpos_decoder.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdint>
#include <limits>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Demo restaurant ids (tools/local-backend/demo_seed.cpp): products 1-10 in
// seed order; their variants 1-13.
constexpr qint64 kPaneerTikka = 1, kVegBiryani = 6, kDalMakhani = 4, kSweetLassi = 10;
// Products and variants are numbered separately, so one number can mean two dishes: 6 is Veg
// Biryani as a product and Dal Makhani's regular portion as a variant, and 1 is both Paneer Tikka
// and its half. A bill line carries the variant's number, though its key is product_id.
constexpr qint64 kPaneerHalf = 1, kPaneerFull = 2, kDalMakhaniRegular = 6, kVegBiryaniRegular = 9, kSweetLassiRegular = 13;

// Whole paise of a money text as the REST answers write it ("66.67").
qint64 paiseOfText(const TestJson &v)
{
    // A money value sent as a JSON number is dumped to its digits, so it goes through the same
    // check as a text.
    const QString text = QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // A dot followed by exactly two digits: "66.67" has 5 characters and its dot at 2, and 5 - 2 =
    // 3. "66.7" and "140" both fail. The check does not stop the test, so the digits are still
    // converted afterwards.
    EXPECT_TRUE(dot > 0 && text.size() - dot == 3) << text.toStdString();
    // remove() changes the string it is called on and text is const, so a copy is cut: "66.67"
    // becomes "6667", then 6667. No floating point is involved, so these paise are exact.
    return QString(text).remove(QLatin1Char('.')).toLongLong();
}

// Rounds instead of cutting off, because a rupee amount held in binary can land just under the
// whole paisa once multiplied by 100, and a plain cast would then lose one paisa.
qint64 paiseOf(double rupees) { return std::llround(rupees * 100.0); }

// A back end of its own with the owner signed in. Each test body makes a new one, so menu changes,
// orders and tax settings of one test cannot reach another.
struct Owner {
    LocalBackend backend;
    QString token;
    Owner()
    {
        // EXPECT and not ASSERT: the fatal checks of GoogleTest return from the function, which a
        // constructor does not allow. A back end that failed to start is therefore reported here
        // and the test goes on to fail at its first calls.
        EXPECT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        token = backend.signIn();
        EXPECT_FALSE(token.isEmpty());
    }
    HttpResult call(const QByteArray &method, const QString &path, const TestJson &body = nullptr) const
    {
        return backend.call(method, path, body, token);
    }
    TestJson product(qint64 id) const { return call("GET", QStringLiteral("products/%1/").arg(id)).json(); }
    // Reads the whole config, changes the one key and sends all of it back, so the other settings
    // go out as they were read. The ASSERT inside leaves this method alone; the calling test
    // continues after a failure.
    void setTaxIncluded(bool included) const
    {
        TestJson config = call("GET", QStringLiteral("organization-crud/")).json()["config"];
        config["tax_included"] = included;
        ASSERT_EQ(call("PUT", QStringLiteral("organization-crud/update_organization/"), {{"config", config}}).status, 200);
    }
    // Orders made around today (the report's days are the restaurant's).
    qint64 orderCount() const
    {
        // From yesterday to tomorrow by this machine's clock: the restaurant's date can differ by
        // a day from the local one, and an order just made must fall inside the range either way.
        const QDate today = QDate::currentDate();
        const TestJson report = call("GET", QStringLiteral("orders/report/?start_date=%1&end_date=%2")
                                                .arg(today.addDays(-1).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)))
                                    .json();
        EXPECT_TRUE(report.contains("total_orders")) << report.dump();
        // -1 stands for an answer without a total. No real count equals it, and the check above
        // has already reported the answer's text.
        return report.value("total_orders", qint64(-1));
    }
};

// The first text of a 400 field list, and its key.
std::pair<std::string, QString> firstFieldError(const HttpResult &r)
{
    const TestJson j = r.json();
    // An answer that is not an object, or has no fields, gives an empty key and text, so the
    // caller's comparison fails with a readable message instead of the parser throwing.
    if (!j.is_object() || j.empty()) return {"", QString()};
    const auto it = j.begin();
    const TestJson &v = it.value();
    // Field errors come as a list of texts, of which the first is taken. A value of another shape
    // is returned as its JSON, so that a failed comparison still shows what was sent.
    return {it.key(), QString::fromStdString(v.is_array() && !v.empty() && v[0].is_string() ? v[0].get<std::string>()
                                                                                              : v.dump())};
}

// ------------------------------------------------------------------------
// A product keeps its last variant.

TEST(BackendBillLines, AProductKeepsItsLastVariantAndItsOwnIdIsNeverSoldAsAnotherDish)
{
    Owner o;
    const QString staff = o.backend.signIn(QStringLiteral("9123456780"));
    ASSERT_FALSE(staff.isEmpty());

    // Deleting the only variant, by its id or as the default portion (-1), by
    // the owner or by staff: refused, with the product's name, nothing changed.
    const TestJson refusedSets[] = {
        {{"variants", {{{"action", "delete"}, {"id", kVegBiryaniRegular}}}}},
        {{"products", {{{"action", "update"}, {"id", kVegBiryani}, {"data", {{"description", "spicy"}}}}}},
         {"variants", {{{"action", "delete"}, {"id", -1}, {"data", {{"product", kVegBiryani}}}}}}},
        {{"variants", {{{"action", "delete"}, {"id", kPaneerHalf}}, {{"action", "delete"}, {"id", kPaneerFull}}}}},
    };
    // The owner goes first and staff send the same three sets afterwards. That works because a
    // refused set leaves the menu as it was, so the variants named are still there the second
    // time.
    for (const QString &who : {o.token, staff}) {
        for (const TestJson &set : refusedSets) {
            // Calls the back end directly, since Owner::call would send the owner's token for
            // both.
            const HttpResult r = o.backend.call("POST", QStringLiteral("menu/bulk-update/"), set, who);
            EXPECT_EQ(r.status, 400) << set.dump() << r.body.toStdString();
            const auto [key, text] = firstFieldError(r);
            EXPECT_EQ(key, "variants");
            EXPECT_TRUE(text.contains(QStringLiteral("must keep at least one variant"))) << text.toStdString();
        }
    }
    EXPECT_EQ(o.product(kVegBiryani)["variants"].size(), 1u);
    // The second set also gave Veg Biryani the description "spicy", a change that is fine by
    // itself. The description still being empty shows that a set is taken whole or not at all.
    EXPECT_EQ(o.product(kVegBiryani)["description"], "");
    // The third set deletes both portions of Paneer Tikka. Each delete alone would leave one, so
    // the refusal has to count what the set as a whole leaves behind, and neither portion may be
    // gone.
    EXPECT_EQ(o.product(kPaneerTikka)["variants"].size(), 2u);
    const auto [key, text] = firstFieldError(
        o.call("POST", QStringLiteral("menu/bulk-update/"), {{"variants", {{{"action", "delete"}, {"id", kVegBiryaniRegular}}}}}));
    EXPECT_EQ(text, QStringLiteral("Veg Biryani must keep at least one variant. Add another before deleting its last one."));

    // One of two may go; then the other may not.
    EXPECT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"), {{"variants", {{{"action", "delete"}, {"id", kPaneerHalf}}}}}).status, 200);
    // The full portion is now the last one, so the kind of delete that passed a moment ago is
    // refused.
    EXPECT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"), {{"variants", {{{"action", "delete"}, {"id", kPaneerFull}}}}}).status, 400);
    // Replacing the last one in the same change set is fine.
    EXPECT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"),
                     {{"variants", {{{"action", "create"}, {"data", {{"product", kVegBiryani}, {"label", "Large"}, {"price", 260}}}},
                                    {{"action", "delete"}, {"id", kVegBiryaniRegular}}}}})
                  .status,
              200);
    // One variant is left and it is the new one: the create was kept and the old portion is gone,
    // so the product went through the change without ending up empty.
    EXPECT_EQ(o.product(kVegBiryani)["variants"].size(), 1u);
    EXPECT_EQ(o.product(kVegBiryani)["variants"][0]["label"], "Large");
}

// The menu calls refuse to leave a product without a variant, so the state is made by editing the
// stored record while the back end is stopped. After the restart, number 6 in a bill line could be
// read as the bare product or as the portion of another dish, and the test pins which outcome is
// allowed.
TEST(BackendBillLines, ALineNamingAProductWithoutAVariantIsRefusedNotMatchedToAnotherDish)
{
    Owner o;
    // A product stored before every product kept a variant: Veg Biryani
    // (product 6) without its variant. Variant 6 is Dal Makhani's.
    o.backend.stop();
    {
        // A named connection, so that it can be removed by name below and does not take the place
        // of Qt's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("legacy"));
        db.setDatabaseName(o.backend.dataDir() + QStringLiteral("/backend.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT data FROM records WHERE kind = 'products' AND id = %1").arg(kVegBiryani)));
        ASSERT_TRUE(q.next());
        // A record's fields are kept as one JSON text in the data column. The whole text is
        // parsed, one key is emptied and the text is written back, so the product keeps its name,
        // tax rate and the rest.
        TestJson p = TestJson::parse(q.value(0).toString().toStdString());
        p["variants"] = TestJson::array();
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE records SET data = ? WHERE kind = 'products' AND id = ?"));
        u.addBindValue(QString::fromStdString(p.dump()));
        u.addBindValue(kVegBiryani);
        ASSERT_TRUE(u.exec());
        db.close();
    }
    // Stands after the block on purpose: the database handle and both queries must be destroyed
    // first, or Qt warns that the connection is still in use and the queries stop working.
    QSqlDatabase::removeDatabase(QStringLiteral("legacy"));
    ASSERT_TRUE(o.backend.restart()) << o.backend.startError().toStdString();
    o.token = o.backend.signIn();
    // Guards the test's own premise. If the demo ids moved apart, the lines below would still be
    // refused, but as an unknown id, and would prove nothing about the mix-up.
    ASSERT_EQ(kDalMakhaniRegular, kVegBiryani);  // the clash the refusal is for
    // Counted after the restart and before the first refused bill, so the comparison further down
    // covers both the walk-in and the table bill.
    const qint64 before = o.orderCount();

    // The id as a till sends a product without variants: refused, naming it.
    for (const bool walkIn : {true, false}) {
        // Product 6 has no variant, while variant 6 is a dish with a price. Taken as a variant id,
        // this line would sell Dal Makhani; the answer must be a refusal that speaks of Veg
        // Biryani.
        TestJson body = {{"items", {{{"product_id", kVegBiryani}, {"quantity", 1}}}}, {"walk_in", walkIn}};
        if (!walkIn) body["table_narrative"] = "Table 01";
        const HttpResult r = o.call("POST", QStringLiteral("orders/quick_bill/"), body);
        EXPECT_EQ(r.status, 400) << r.body.toStdString();
        const auto [key, text] = firstFieldError(r);
        EXPECT_EQ(key, "items");
        EXPECT_TRUE(text.startsWith(QStringLiteral("Veg Biryani has no price"))) << text.toStdString();
    }
    // Nothing was stored, Dal Makhani least of all; a line that names a real
    // variant still sells, and an id nothing carries is refused.
    EXPECT_EQ(o.orderCount(), before);
    // 13 is a variant and no product carries it, as the products end at 10. It has one meaning and
    // sells.
    EXPECT_EQ(o.call("POST", QStringLiteral("orders/quick_bill/"),
                     {{"items", {{{"product_id", kSweetLassiRegular}, {"quantity", 1}}}}, {"walk_in", true}})
                  .status,
              201);
    EXPECT_EQ(o.call("POST", QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 999}, {"quantity", 1}}}}, {"walk_in", true}}).status,
              400);
    // The owner gives it a variant again, and it sells as itself.
    ASSERT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"),
                     {{"variants", {{{"action", "create"}, {"data", {{"product", kVegBiryani}, {"label", "regular"}, {"price", 200}}}}}}})
                  .status,
              200);
    // The new variant's id is chosen by the back end, so it is read from the product and not
    // assumed.
    const qint64 variant = o.product(kVegBiryani)["variants"][0]["id"].get<qint64>();
    const HttpResult sold = o.call("POST", QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", variant}, {"quantity", 1}}}}, {"walk_in", true}});
    ASSERT_EQ(sold.status, 201) << sold.body.toStdString();
    const TestJson order = o.call("GET", QStringLiteral("orders/%1/").arg(sold.json()["order_id"].get<qint64>())).json();
    EXPECT_EQ(order["items"][0]["product_name"], "Veg Biryani");
    EXPECT_EQ(order["items"][0]["line_total"], "200.00");
}

// ------------------------------------------------------------------------
// Every stored line adds up, by the till's own rule.

struct LineCase {
    const char *what;
    bool taxIncluded;
    // Set on all three dishes the cases use, Veg Biryani included. 5 is what the demo menu already
    // has, so at 5 nothing is changed.
    double rate;  // Sweet Lassi's and Dal Makhani's tax rate
    std::vector<std::pair<qint64, double>> prices;  // variant, price to set (0: as seeded)
    // Runs alongside prices: entry i is the quantity of variant i. Both lists need the same
    // length, because the test walks prices and uses the same index here.
    std::vector<qint64> quantities;
    // Expected (unit_price, gst, line_total) of the first line, in paise.
    qint64 unit, gst, total;
};

class StoredLines : public ::testing::TestWithParam<LineCase> {
};

// Each case prices the same bill in several places and compares them in whole paise: the stored
// order, the till's calculation, the Cloud Firestore lines and the printed paper. The menu is
// prepared first, since both the back end and the till must work from the same prices and rates.
TEST_P(StoredLines, AddUpToThePaisaAndMatchTheTill)
{
    const LineCase c = GetParam();
    Owner o;
    o.setTaxIncluded(c.taxIncluded);
    if (c.rate != 5)
        for (qint64 product : {kSweetLassi, kDalMakhani, kVegBiryani})
            ASSERT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"),
                             {{"products", {{{"action", "update"}, {"id", product}, {"data", {{"gst_percentage", c.rate}}}}}}})
                          .status,
                      200);
    // Started as an empty array, so that lines are appended in the order of the case. The first
    // one is the line whose figures the case spells out.
    TestJson items = TestJson::array();
    QList<BillItem> till;
    for (size_t i = 0; i < c.prices.size(); ++i) {
        const auto [variant, price] = c.prices[i];
        if (price > 0)
            ASSERT_EQ(o.call("POST", QStringLiteral("menu/bulk-update/"),
                             {{"variants", {{{"action", "update"}, {"id", variant}, {"data", {{"price", price}}}}}}})
                          .status,
                      200);
        items.push_back({{"product_id", variant}, {"quantity", c.quantities[i]}});
    }
    // The till's lines, from the menu the back end serves, in the bill's order.
    const TestJson menu = o.call("GET", QStringLiteral("products/")).json()["results"];
    // Searches the served menu once for each line of the case. The till's list therefore follows
    // the bill's order and not the menu's, which the comparison by index further down depends on.
    for (size_t i = 0; i < c.prices.size(); ++i)
        for (const TestJson &p : menu)
            for (const TestJson &v : p["variants"])
                if (v["id"] == c.prices[i].first)
                    till.append(BillItem{{BillItemKey::kPrice, QString::fromStdString(v["price"].get<std::string>()).toDouble()},
                                         {BillItemKey::kQuantity, c.quantities[i]},
                                         {BillItemKey::kGstPercentage, v["gst_percentage"].get<double>()}});
    // Each variant must have been found exactly once. With one missing, till[i] below would be
    // compared with another line or lie past the end.
    ASSERT_EQ(till.size(), qsizetype(c.prices.size()));

    // The discount of 7.50 belongs to the bill as a whole and does not touch the lines. It
    // reappears as 750 paise where the final amount is worked out.
    const HttpResult made = o.call("POST", QStringLiteral("orders/quick_bill/"), {{"items", items}, {"walk_in", true}, {"discount", 7.5}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const qint64 id = made.json()["order_id"].get<qint64>();
    const TestJson rest = o.call("GET", QStringLiteral("orders/%1/").arg(id)).json();
    ASSERT_EQ(rest["items"].size(), c.prices.size());

    qint64 sumBefore = 0, sumTax = 0;
    for (size_t i = 0; i < rest["items"].size(); ++i) {
        const TestJson &line = rest["items"][i];
        const qint64 q = line["quantity"].get<qint64>();
        const qint64 unit = paiseOfText(line["unit_price"]), gst = paiseOfText(line["gst"]), total = paiseOfText(line["line_total"]);
        // Quantity times the rounded unit price plus the line's tax must give the line total with
        // nothing left over. For the lassi: 2 x 6667 + 666 = 14000.
        EXPECT_EQ(q * unit + gst, total) << c.what << " line " << i;
        // The till's preview line is the stored line.
        const auto mine = QuickBillCalculationService::priceLine(till[qsizetype(i)], c.taxIncluded);
        // priceLine returns an optional, so it has to hold a value before the comparisons below
        // read it.
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(mine->unitPrice, unit) << c.what << " line " << i;
        EXPECT_EQ(mine->tax, gst) << c.what << " line " << i;
        EXPECT_EQ(mine->total, total) << c.what << " line " << i;
        // The case gives figures for its first line alone. Later lines are still held to adding up
        // and to matching the till.
        if (i == 0) {
            EXPECT_EQ(unit, c.unit) << c.what;
            EXPECT_EQ(gst, c.gst) << c.what;
            EXPECT_EQ(total, c.total) << c.what;
        }
        sumBefore += q * unit;
        sumTax += gst;
    }
    // total_amount is the sum before tax and before the discount. For the lassi it is 133.34, with
    // 6.66 standing in tax_amount.
    EXPECT_EQ(paiseOfText(rest["total_amount"]), sumBefore);
    EXPECT_EQ(paiseOfText(rest["tax_amount"]), sumTax);
    const QuickBillTotals totals = QuickBillCalculationService::calculateBillTotals(till, 7.5, 0, c.taxIncluded);
    EXPECT_EQ(paiseOf(totals.subtotal), sumBefore);
    EXPECT_EQ(paiseOf(totals.tax), sumTax);
    // The final amount is compared in whole rupees. For the lassi, 14000 - 750 = 13250 paise, or
    // 132.50, which llround takes away from zero to 133.
    EXPECT_EQ(std::llround(totals.finalAmount), std::llround(double(sumBefore + sumTax - 750) / 100.0));

    // The Cloud Firestore lines carry the same figures.
    FirestoreRest fs(o.backend.firestoreProject());
    // Without a Cloud Firestore at hand this part is passed over and the rest of the test still
    // counts.
    if (fs.available()) {
        const auto docs = fs.list(QStringLiteral("orders/demo/orders/%1/items").arg(id));
        ASSERT_EQ(docs.size(), c.prices.size());
        // Each document is checked by itself, so the order in which they are listed does not
        // matter. Money is stored there as a number of rupees, not as a text, hence paiseOf.
        for (const TestJson &doc : docs) {
            const TestJson item = FirestoreRest::plain(doc["fields"]);
            EXPECT_EQ(item["quantity"].get<qint64>() * paiseOf(item["unit_price"].get<double>()) + paiseOf(item["gst"].get<double>()),
                      paiseOf(item["line_total"].get<double>()));
        }
    }

    // The bill printed from the stored order: every column adds up to the
    // figure printed below it.
    const Order order = Order::fromJson(rest);
    const QList<OrderItem> lines(order.items.begin(), order.items.end());
    // The bill is built as printer bytes and decoded again, so what is checked is what would stand
    // on the paper and not the values that went in.
    const QList<PaperItem> paper = EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(
        ThermalPrinterService::billReceipt(order, lines, std::nullopt), ReceiptOrganization{QStringLiteral("Demo"), {}, {}, {}},
        std::nullopt));
    qint64 rows = 0;
    std::map<QString, qint64> block;
    bool inItems = false;
    // Counts the dashed rules. The item rows lie between the second and the third; the amounts
    // elsewhere are kept in block under their label.
    int dashes = 0;
    for (const PaperItem &p : paper) {
        if (p.kind != PaperItem::Line) continue;
        const QString first = p.segments.isEmpty() ? QString() : p.segments.first().str();
        if (first.startsWith(QStringLiteral("-----"))) {
            ++dashes;
            // True after exactly the second rule, so the third one ends the item rows without a
            // check of its own.
            inItems = dashes == 2;
            continue;
        }
        // An amount stands in the last segment of a line that also has a label or name, so a line
        // with fewer than two segments has none to read.
        if (p.segments.size() < 2) continue;
        const QString amount = p.segments.last().str();
        // The paper shows whole rupees: "Rs133" becomes 133. A last column that is not a number,
        // such as a heading, reads as 0.
        const qint64 value = QString(amount).remove(QStringLiteral("Rs")).toLongLong();
        if (inItems && first != QLatin1String("ITEM")) rows += value;
        else block[first] = value;
    }
    // A label missing from the paper reads as 0 from the map. Rows and Subtotal could then agree
    // at 0, but the comparison of TOTAL with the stored order at the end would fail.
    EXPECT_EQ(rows, block[QStringLiteral("Subtotal:")]) << c.what;
    EXPECT_EQ(block[QStringLiteral("Subtotal:")] + block[QStringLiteral("Tax:")], block[QStringLiteral("Product Total:")]) << c.what;
    // The discount is printed as a negative figure and has to fit the rounded ones around it. For
    // the lassi TOTAL is 133; beside a Product Total of 140 the discount must read -7, although
    // 7.50 alone would round to 8.
    EXPECT_EQ(block[QStringLiteral("Product Total:")] + block[QStringLiteral("Discount:")], block[QStringLiteral("TOTAL:")]) << c.what;
    EXPECT_EQ(block[QStringLiteral("TOTAL:")], std::llround(double(sumBefore + sumTax - 750) / 100.0)) << c.what;
}

// With tax included, the unit price is rounded and the tax is what remains: 199.99 / 1.18 gives
// 169.48, and 599.97 - 3 x 169.48 = 91.53. With tax on top, the tax is worked out and added: 5 %
// of 599.97 is 29.9985, so 30.00, and the line is 629.97. Cases are named by index because
// GoogleTest takes no spaces or percent signs in a name.
INSTANTIATE_TEST_SUITE_P(
    OddPaise, StoredLines,
    ::testing::Values(
        // Sweet Lassi 70 x 2 at 5 % included: 66.67 a glass, 133.34 + 6.66 = 140.00 (never 140.01).
        LineCase{"lassi", true, 5, {{kSweetLassiRegular, 0}}, {2}, 6667, 666, 14000},
        // Dal Makhani 220 x 2: 209.52 x 2 + 20.96 = 440.00 (never 440.01).
        LineCase{"dal", true, 5, {{kDalMakhaniRegular, 0}, {kSweetLassiRegular, 0}}, {2, 2}, 20952, 2096, 44000},
        // Veg Biryani 200 x 1: 190.48 + 9.52, the same in the till's preview.
        LineCase{"biryani", true, 5, {{kVegBiryaniRegular, 0}, {kDalMakhaniRegular, 0}, {kSweetLassiRegular, 0}}, {1, 3, 7},
                 19048, 952, 20000},
        LineCase{"odd prices included 18 %", true, 18, {{kVegBiryaniRegular, 199.99}, {kSweetLassiRegular, 33.33}}, {3, 7},
                 16948, 9153, 59997},
        LineCase{"odd prices on top", false, 5, {{kVegBiryaniRegular, 199.99}, {kSweetLassiRegular, 33.33}, {kDalMakhaniRegular, 12.35}},
                 {3, 7, 3}, 19999, 3000, 62997},
        LineCase{"on top 12 %", false, 12, {{kSweetLassiRegular, 70}, {kDalMakhaniRegular, 0.05}}, {3, 1}, 7000, 2520, 23520}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return "case" + std::to_string(info.index); });

// ------------------------------------------------------------------------
// Numbers are read as the number that was sent.

struct NumberCase {
    const char *what;
    QByteArray method;
    QString path;
    TestJson body;
    // For the bulk and bill calls this can be the list that was sent, such as "categories" or
    // "items", and not the key inside it that holds the number.
    std::string field;  // the key of the refusal
};

class NumbersAsSent : public ::testing::TestWithParam<NumberCase> {
};

// Misread as -1 it would look like an ordinary order, well inside the thousand million either side
// of 0 that is accepted, so such a mistake would be stored without a refusal.
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();          // read as signed: -1
// The cast comes before the addition: adding 1 to the largest signed value would overflow, while
// in unsigned arithmetic it gives 9223372036854775808.
constexpr std::uint64_t kJustPastSigned = std::uint64_t(std::numeric_limits<qint64>::max()) + 1;  // read as signed: the least

// Takes a picture of the categories, products, tables and order count, sends one request and
// compares the complete answers afterwards. A number stored in some clamped or wrapped form would
// show up there even if the call had answered 400.
TEST_P(NumbersAsSent, AreRefusedOutOfRangeAndChangeNothing)
{
    const NumberCase c = GetParam();
    Owner o;
    const TestJson categoriesBefore = o.call("GET", QStringLiteral("categories/")).json();
    const TestJson productsBefore = o.call("GET", QStringLiteral("products/")).json();
    const TestJson tablesBefore = o.call("GET", QStringLiteral("tables/")).json();
    const qint64 orders = o.orderCount();
    const HttpResult r = o.call(c.method, c.path, c.body);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.toStdString();
    EXPECT_EQ(firstFieldError(r).first, c.field) << c.what << ": " << r.body.toStdString();
    EXPECT_EQ(o.call("GET", QStringLiteral("categories/")).json(), categoriesBefore) << c.what;
    EXPECT_EQ(o.call("GET", QStringLiteral("products/")).json(), productsBefore) << c.what;
    EXPECT_EQ(o.call("GET", QStringLiteral("tables/")).json(), tablesBefore) << c.what;
    EXPECT_EQ(o.orderCount(), orders) << c.what;
}

// The numbers are given as unsigned 64-bit values, so they travel as their full digits, for
// example 18446744073709551615, and reading them correctly is left to the back end.
INSTANTIATE_TEST_SUITE_P(
    Unsigned, NumbersAsSent,
    ::testing::Values(
        NumberCase{"category order 2^64-1", "PATCH", QStringLiteral("categories/1/"), {{"order", kAllOnes}}, "order"},
        NumberCase{"category order 2^63", "PATCH", QStringLiteral("categories/1/"), {{"order", kJustPastSigned}}, "order"},
        NumberCase{"new category order 2^64-1", "POST", QStringLiteral("categories/"), {{"category_name", "Desserts"}, {"order", kAllOnes}}, "order"},
        NumberCase{"reorder 2^64-1", "POST", QStringLiteral("menu/bulk-reorder/"), {{"categories", {{{"id", 1}, {"order", kAllOnes}}}}}, "categories"},
        NumberCase{"reorder product 2^63", "POST", QStringLiteral("menu/bulk-reorder/"), {{"products", {{{"id", 1}, {"order", kJustPastSigned}}}}}, "products"},
        NumberCase{"variant order 2^64-1", "POST", QStringLiteral("menu/bulk-update/"),
                   {{"variants", {{{"action", "create"}, {"data", {{"product", 1}, {"label", "Mini"}, {"price", 90}, {"order", kAllOnes}}}}}}}, "order"},
        NumberCase{"quantity 2^64-1", "POST", QStringLiteral("orders/quick_bill/"),
                   {{"items", {{{"product_id", 1}, {"quantity", kAllOnes}}}}, {"walk_in", true}}, "items"},
        NumberCase{"product id 2^64-1", "POST", QStringLiteral("orders/quick_bill/"),
                   {{"items", {{{"product_id", kAllOnes}, {"quantity", 1}}}}, {"walk_in", true}}, "items"},
        NumberCase{"table capacity 2^64-1", "POST", QStringLiteral("tables/"), {{"table_number", "77"}, {"capacity", kAllOnes}}, "capacity"},
        NumberCase{"max traffic 2^64-1", "PUT", QStringLiteral("organization-crud/update_organization/"), {{"max_traffic", kAllOnes}}, "max_traffic"},
        NumberCase{"max traffic 2^63", "PUT", QStringLiteral("organization-crud/update_organization/"), {{"max_traffic", kJustPastSigned}}, "max_traffic"}),
    [](const ::testing::TestParamInfo<NumberCase> &info) { return "case" + std::to_string(info.index); });

// The counterpart to the refusals: both ends of the range, 1000000000 and -1000000000, are
// accepted and come back unchanged, so the check neither cuts the range short nor clamps.
TEST(BackendBillLines, TheWidestOrdersThatFitAreKeptAsSent)
{
    Owner o;
    for (const qint64 order : {qint64(1000000000), qint64(-1000000000)}) {
        const HttpResult r = o.call("PATCH", QStringLiteral("categories/2/"), {{"order", order}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        EXPECT_EQ(r.json()["order"].get<qint64>(), order);
    }
    // An unsigned number within range is the same number.
    const HttpResult r = o.call("PATCH", QStringLiteral("categories/2/"), {{"order", std::uint64_t(40)}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["order"].get<qint64>(), 40);
}

// ------------------------------------------------------------------------
// Texts: every length a form lets through is accepted; one more is refused
// with a message that names the field.

struct TextCase {
    const char *what;
    QByteArray method;
    QString path;
    TestJson body;     // "@" marks the text under test
    std::string key;
    // Taken from FieldLimits and not written as a number here, so a changed limit moves the
    // accepted and the refused length of the case with it.
    int formLimit;     // what the form lets through
    QString name;      // how the refusal names the field
};

class TextLimits : public ::testing::TestWithParam<TextCase> {
};

// The body with every "@" replaced by `text`.
TestJson withText(TestJson body, const std::string &text)
{
    // Only a string that is exactly "@" is replaced. Fixed texts such as "t1" or "regular" stay,
    // which keeps the rest of the request valid.
    if (body.is_string() && body.get<std::string>() == "@") return text;
    // Goes down through objects and arrays, since the marker can lie several levels deep in a bulk
    // change. The body is taken by value, so the case's own copy keeps its marker for the second
    // request.
    if (body.is_structured())
        for (auto &v : body) v = withText(v, text);
    return body;
}

TEST_P(TextLimits, FormLengthIsAcceptedOneMoreIsRefusedByName)
{
    const TextCase c = GetParam();
    Owner o;
    // Letters that do not repeat a stored name (names are unique in places).
    const std::string full(size_t(c.formLimit), 'k');
    const HttpResult accepted = o.call(c.method, c.path, withText(c.body, full));
    EXPECT_LT(accepted.status, 300) << c.what << ": " << accepted.body.toStdString();
    // Another letter than in the accepted request, so the refusal cannot come from a name that
    // request has just stored.
    const HttpResult refused = o.call(c.method, c.path, withText(c.body, std::string(size_t(c.formLimit) + 1, 'm')));
    EXPECT_EQ(refused.status, 400) << c.what;
    const auto [key, text] = firstFieldError(refused);
    EXPECT_EQ(key, c.key) << c.what;
    // Compared in full, with the field's readable name and the limit filled in, because this is
    // the sentence a person at the form gets to see.
    EXPECT_EQ(text, QStringLiteral("%1: Ensure this field has no more than %2 characters.").arg(c.name).arg(c.formLimit)) << c.what;
}

// A new product needs a variant in the same set, so the product case sends both and ties them by
// the temporary id "t1". The other cases carry just enough valid fields for the length to be the
// one thing wrong.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextLimits,
    ::testing::Values(
        TextCase{"expense vendor", "POST", QStringLiteral("expense/expenses/"),
                 {{"item", 1}, {"quantity", "1"}, {"amount", "10"}, {"expense_date", "2026-12-01"}, {"payment_mode", "cash"}, {"vendor", "@"}},
                 "vendor", FieldLimits::kVendor, QStringLiteral("Vendor")},
        TextCase{"expense description", "POST", QStringLiteral("expense/expenses/"),
                 {{"item", 1}, {"quantity", "1"}, {"amount", "10"}, {"expense_date", "2026-12-01"}, {"payment_mode", "cash"}, {"description", "@"}},
                 "description", FieldLimits::kText, QStringLiteral("Description")},
        TextCase{"expense item", "POST", QStringLiteral("expense/items/"), {{"name", "@"}, {"measurement_unit", "kg"}}, "name",
                 FieldLimits::kName, QStringLiteral("Name")},
        TextCase{"category", "POST", QStringLiteral("categories/"), {{"category_name", "@"}}, "category_name", FieldLimits::kName,
                 QStringLiteral("Category name")},
        TextCase{"product", "POST", QStringLiteral("menu/bulk-update/"),
                 {{"products", {{{"action", "create"}, {"temp_id", "t1"}, {"data", {{"product_name", "@"}}}}}},
                  {"variants", {{{"action", "create"}, {"data", {{"product_temp_id", "t1"}, {"label", "regular"}, {"price", 10}}}}}}},
                 "product_name", FieldLimits::kName, QStringLiteral("Product name")},
        TextCase{"portion", "POST", QStringLiteral("menu/bulk-update/"),
                 {{"variants", {{{"action", "create"}, {"data", {{"product", 1}, {"label", "@"}, {"price", 10}}}}}}}, "label",
                 FieldLimits::kName, QStringLiteral("Portion name")},
        TextCase{"staff", "POST", QStringLiteral("users/"), {{"phone_number", "9000000001"}, {"first_name", "@"}, {"role", "admin"}},
                 "first_name", FieldLimits::kName, QStringLiteral("First name")},
        TextCase{"profile", "PUT", QStringLiteral("users/update_me/"), {{"first_name", "Asha"}, {"last_name", "@"}}, "last_name",
                 FieldLimits::kName, QStringLiteral("Last name")},
        TextCase{"organization name", "PUT", QStringLiteral("organization-crud/update_organization/"), {{"organization_name", "@"}},
                 "organization_name", FieldLimits::kOrganizationName, QStringLiteral("Organization name")},
        TextCase{"organization address", "PUT", QStringLiteral("organization-crud/update_organization/"), {{"address", "@"}},
                 "address", FieldLimits::kText, QStringLiteral("Address")},
        TextCase{"table info", "POST", QStringLiteral("tables/"), {{"table_number", "88"}, {"capacity", 4}, {"table_info", "@"}},
                 "table_info", FieldLimits::kText, QStringLiteral("Table info")}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return "case" + std::to_string(info.index); });

}  // namespace

/*
 * Exercises the bill on its own, without any widgets: adding and reducing lines, taking over a
 * stored order, totals, the keyed record and the change signal. Small builders make catalogue
 * products and order items, and shape() turns a bill into short texts so that a whole list of
 * lines is compared at once. Most tests run a table of cases through one call. In the sequence
 * test the steps share a single bill, so there the order of the rows matters.
 */
#include "app/models/bill.h"
#include "app/services/quick_bill_calculation_service.h"

#include <gtest/gtest.h>


using namespace quorvel;

namespace {

// Builds one catalogue variant. A missing discount is still written, as a null value, while a
// missing rate leaves its key out, so the cases without a rate test the fallback to 5. Price,
// discount and rate are passed as Json so that a case can give them as text, such as "120.00".
Json variant(int64_t id, const char *label, Json price, Json discount = nullptr, Json rate = nullptr)
{
    Json v = Json::object();
    v["id"] = id;
    if (label)
        v["label"] = label;
    v["price"] = std::move(price);
    v["discount_price"] = std::move(discount);
    if (!rate.is_null())
        v["gst_percentage"] = std::move(rate);
    return v;
}

Product product(int64_t id, const char *name, std::vector<Json> variants = {})
{
    Product p;
    p.id = id;
    p.productName = QString::fromUtf8(name);
    p.foodType = QStringLiteral("veg");
    p.isAvailable = true;
    p.variants = std::move(variants);
    return p;
}

// The bill as "name xquantity" texts, in line order, order lines marked "*".
QStringList shape(const Bill &bill)
{
    QStringList out;
    for (const BillLine &l : bill.lines())
        out << QStringLiteral("%1%2 x%3").arg(l.isOrderLine() ? QStringLiteral("*") : QString(), l.name).arg(l.quantity);
    return out;
}

// The gst argument is an amount for the whole line, not a percentage: 2 teas at 20 with gst 2 give
// a line total of 42.
OrderItem orderItem(int64_t id, int64_t productId, const char *name, int quantity, double unitPrice, double gst,
                    const char *status = "placed")
{
    OrderItem item;
    item.id = id;
    item.orderId = 900;
    item.productId = productId;
    item.productName = QString::fromUtf8(name);
    item.quantity = quantity;
    item.unitPrice = unitPrice;
    item.gst = gst;
    item.lineTotal = unitPrice * quantity + gst;
    item.status = QString::fromUtf8(status);
    return item;
}

// Large has a list price of 200 and a discount price of 180, and 180 is what the tests expect to
// be charged. The tests pass pointers into these variant lists, which stay valid because the
// products are constants that live for the whole run.
const Product pizza = product(1, "Pizza", {variant(11, "Small", 100), variant(12, "Large", 200, 180)});
const Product tea = product(2, "Tea", {variant(21, "Default", 20)});
// A product whose own id equals Pizza's "Small" variant id.
const Product soup = product(11, "Soup");

}  // namespace

// Each step is one operation on the same bill; the bill's shape is checked
// after it.
TEST(BillModel, OperationsInSequence)
{
    enum Op { AddTea, AddSmall, AddLarge, AddSoup, CardMinusPizza, MinusFirstLine, MinusLastLine, RemoveFirstLine, DeletePizza };
    struct Step {
        Op op;
        QStringList expected;
    };
    // Each expected list builds on the row before it, so an inserted step changes the rows that
    // follow. Adding a variant that already has a new line raises that line, as the second
    // AddLarge does from x1 to x2. A variant without a line goes to the end: Small comes back
    // behind Large once its first line is gone.
    const Step steps[] = {
        {AddTea, {"Tea x1"}},
        {AddTea, {"Tea x2"}},
        {AddSmall, {"Tea x2", "Pizza - Small x1"}},
        {AddLarge, {"Tea x2", "Pizza - Small x1", "Pizza - Large x1"}},
        {AddLarge, {"Tea x2", "Pizza - Small x1", "Pizza - Large x2"}},
        // A product id equal to another product's variant id is its own line.
        {AddSoup, {"Tea x2", "Pizza - Small x1", "Pizza - Large x2", "Soup x1"}},
        // The last line's own minus acts on that line only.
        {MinusLastLine, {"Tea x2", "Pizza - Small x1", "Pizza - Large x2"}},
        // The card's minus takes from the first reducible line of the product.
        {CardMinusPizza, {"Tea x2", "Pizza - Large x2"}},
        {MinusLastLine, {"Tea x2", "Pizza - Large x1"}},
        {MinusFirstLine, {"Tea x1", "Pizza - Large x1"}},
        {RemoveFirstLine, {"Pizza - Large x1"}},
        {AddSmall, {"Pizza - Large x1", "Pizza - Small x1"}},
        {DeletePizza, {}},
    };
    Bill bill;
    int n = 0;
    for (const Step &s : steps) {
        switch (s.op) {
        case AddTea: bill.addProduct(tea, &tea.variants[0], 1); break;
        case AddSmall: bill.addProduct(pizza, &pizza.variants[0], 1); break;
        case AddLarge: bill.addProduct(pizza, &pizza.variants[1], 1); break;
        // Without a variant the line takes the product's own id, 11, as its variantId, which is
        // also the id of Pizza's Small. Merging on variantId alone would raise the Small line
        // instead of adding Soup.
        case AddSoup: bill.addProduct(soup, nullptr, 1); break;
        // Small stands first with quantity 1, so this press removes its line altogether and leaves
        // Large at 2.
        case CardMinusPizza: bill.removeOneOfProduct(1); break;
        // front() and back() need a line to exist, so steps that use them can only stand where the
        // bill is not empty.
        case MinusFirstLine: bill.decreaseLine(bill.lines().front().uid); break;
        case MinusLastLine: bill.decreaseLine(bill.lines().back().uid); break;
        case RemoveFirstLine: bill.removeLine(bill.lines().front().uid); break;
        // Unlike the card's minus, this drops every line of the product at once, here both Large
        // and Small.
        case DeletePizza: bill.removeProduct(1); break;
        }
        EXPECT_EQ(shape(bill), s.expected) << "step " << n;
        ++n;
    }
}

TEST(BillModel, ProductLineFields)
{
    struct Case {
        const char *name;
        Product product;
        int variantIndex;  // -1: none
        int quantity;
        QString lineName;
        int64_t variantId;
        double price;
        QString variantName;
        QVariant rate;
    };
    // A readable discount above 0 replaces the price, even when it is higher: Naan at 30 with
    // discount 35 costs 35. A discount of "0" or "abc" leaves the price as it is. The label is
    // appended for Pizza, which has two variants, but not for Dal, whose only variant is Full, nor
    // for a variant labelled Default. A rate given as text is expected back as text, while a
    // missing one becomes the number 5.
    const Case cases[] = {
        {"one variant, plain name", tea, 0, 1, "Tea", 21, 20, "Default", 5.0},
        {"label appended", pizza, 0, 2, "Pizza - Small", 11, 100, "Small", 5.0},
        {"discount price above 0 wins", pizza, 1, 1, "Pizza - Large", 12, 180, "Large", 5.0},
        {"no variant", soup, -1, 1, "Soup", 11, 0, "Default", 5.0},
        {"prices as text, discount 0", product(3, "Dal", {variant(31, "Full", "120.00", "0")}), 0, 1, "Dal", 31, 120, "Full", 5.0},
        {"unreadable discount", product(4, "Roti", {variant(41, "Full", 15, "abc")}), 0, 1, "Roti", 41, 15, "Full", 5.0},
        {"discount above price still charged", product(5, "Naan", {variant(51, "Full", 30, 35)}), 0, 1, "Naan", 51, 35, "Full", 5.0},
        {"own rate as text", product(6, "Lassi", {variant(61, "Full", 50, nullptr, "12")}), 0, 1, "Lassi", 61, 50, "Full", QString("12")},
        {"Default label adds no suffix",
         product(7, "Rice", {variant(71, "Default", 90), variant(72, "Half", 50)}), 0, 1, "Rice", 71, 90, "Default", 5.0},
    };
    for (const Case &c : cases) {
        // The variant pointer must point into the case's own copy of the product, or be null for
        // index -1.
        const Json *v = c.variantIndex < 0 ? nullptr : &c.product.variants[size_t(c.variantIndex)];
        const BillLine l = Bill::lineFromProduct(c.product, v, c.quantity);
        EXPECT_EQ(l.name, c.lineName) << c.name;
        EXPECT_EQ(l.variantId, c.variantId) << c.name;
        EXPECT_EQ(l.productId, c.product.id) << c.name;
        EXPECT_EQ(l.id, c.product.id) << c.name;
        EXPECT_DOUBLE_EQ(l.price, c.price) << c.name;
        EXPECT_EQ(l.variantName, c.variantName) << c.name;
        EXPECT_EQ(l.gstPercentage, c.rate) << c.name;
        EXPECT_EQ(l.quantity, c.quantity) << c.name;
        EXPECT_FALSE(l.isOrderLine()) << c.name;
    }
}

TEST(BillModel, ContinuedOrderLines)
{
    Bill bill;
    bill.addProduct(tea, &tea.variants[0], 1);  // replaced by the take-over
    OrderItem teaItem = orderItem(501, 2, "Tea", 2, 20, 2);
    teaItem.product = tea;  // read from the back end: its variant is known
    // The cancelled Pizza item never becomes a line, and loading replaces the lines already there,
    // so only the order's Tea remains of the three.
    bill.loadOrderItems({teaItem, orderItem(502, 1, "Pizza", 1, 100, 5, "CANCELLED")}, false);
    ASSERT_EQ(shape(bill), QStringList{"*Tea x2"});
    // A copy, so that its uid can still be used for the calls below whatever happens to the bill's
    // list.
    const BillLine order = bill.lines().front();
    EXPECT_EQ(order.orderItemId, 501);
    EXPECT_EQ(order.originalQuantity, 2);
    // The item's tax is the tax of the whole line: 2 on 2 × 20 is 5 %.
    EXPECT_DOUBLE_EQ(order.gstPercentage.toDouble(), 5.0);

    // At its original quantity an order line cannot be reduced by any control.
    EXPECT_FALSE(bill.removeOneOfProduct(2));
    EXPECT_FALSE(bill.decreaseLine(order.uid));
    EXPECT_FALSE(bill.removeLine(order.uid));

    // A tap on the same variant appends a new line each time; the order line
    // keeps its quantity, and the card's minus reaches the new line behind it.
    bill.addProduct(tea, &tea.variants[0], 1);
    bill.addProduct(tea, &tea.variants[0], 1);
    EXPECT_EQ(shape(bill), (QStringList{"*Tea x2", "Tea x1", "Tea x1"}));
    EXPECT_TRUE(bill.removeOneOfProduct(2));
    EXPECT_EQ(shape(bill), (QStringList{"*Tea x2", "Tea x1"}));
    // The count takes in order lines as well, 2 + 1 = 3, whereas newLines() leaves them out and
    // holds just the one added line.
    EXPECT_EQ(bill.quantityOfProduct(2), 3);
    EXPECT_EQ(bill.newLines().size(), 1);

    // One more of the order line (the panel's plus) is a new line too.
    bill.addOneMoreOf(bill.lines().front());
    EXPECT_EQ(shape(bill), (QStringList{"*Tea x2", "Tea x1", "Tea x1"}));

    // An item of the live cache carries no product: its line's variant is the
    // product id, so the catalogue's variant merges into one new line.
    Bill live;
    live.loadOrderItems({orderItem(701, 2, "Tea", 1, 20, 1)}, false);
    live.addProduct(tea, &tea.variants[0], 1);
    // The order line has variantId 2 here and the tapped variant is 21, so the second tap finds
    // the line made by the first and raises it to 2. In the bill above the order line's variant is
    // known to be 21, and there each tap made a line of its own.
    live.addProduct(tea, &tea.variants[0], 1);
    EXPECT_EQ(shape(live), (QStringList{"*Tea x1", "Tea x2"}));

    // An order line counts as reducible only above its original quantity.
    BillLine raised = Bill::lineFromOrderItem(orderItem(601, 2, "Tea", 1, 20, 1), false);
    EXPECT_FALSE(raised.isReducible());
    // Set by hand, because adding through the bill makes a new line instead of raising an order
    // line. The original quantity stays 1, so 3 leaves room to reduce.
    raised.quantity = 3;
    EXPECT_TRUE(raised.isReducible());
}

TEST(BillModel, OrderLineConversion)
{
    Product withVariants = product(1, "Pizza", {variant(11, "Small", 100), variant(12, "Large", 200, 180)});
    Json img = Json::object();
    img["url"] = "http://img/p.png";
    withVariants.images.push_back(img);
    struct Case {
        const char *name;
        OrderItem item;
        bool taxInclusive;
        QString lineName;
        int64_t variantId;
        QString variantName;
        double rate;
        double price;
        std::optional<QString> image;
    };
    OrderItem noProduct = orderItem(1, 9, "Chai", 1, 200, 10);
    // The unit price of 180 is Large's discount price, not its list price of 200, so the variant
    // must be matched by the price actually charged. The tax of 27 on 3 x 180 = 540 gives a rate
    // of 5, and 27 / 3 = 9 per piece makes the tax-inclusive price 189.
    OrderItem large = orderItem(2, 1, "Pizza", 3, 180, 27);
    large.product = withVariants;
    // With a unit price of 0 there is no amount to divide the tax by, so the rate falls back to 5.
    // The empty name is replaced by one made from the product id.
    OrderItem nameless = orderItem(3, 1, "", 1, 0, 0);
    OrderItem unknown = orderItem(4, 77, "", 2, 50, 0);
    // An absent name is treated like an empty one. The rate is 0 here and not the fallback,
    // because a tax of 0 on a real price is a known rate.
    unknown.productName.reset();
    const Case cases[] = {
        {"live cache item, no product", noProduct, false, "Chai", 9, "Default", 5, 200, std::nullopt},
        {"variant matched by price, rate per line", large, false, "Pizza - Large", 12, "Large", 5, 180, "http://img/p.png"},
        {"tax-inclusive price carries the tax", large, true, "Pizza - Large", 12, "Large", 5, 189, "http://img/p.png"},
        {"unit price 0 gives rate 5", nameless, false, "Product 1", 1, "Default", 5, 0, std::nullopt},
        {"no name, no product", unknown, false, "Product 77", 77, "Default", 0, 50, std::nullopt},
    };
    for (const Case &c : cases) {
        const BillLine l = Bill::lineFromOrderItem(c.item, c.taxInclusive);
        EXPECT_EQ(l.name, c.lineName) << c.name;
        EXPECT_EQ(l.variantId, c.variantId) << c.name;
        EXPECT_EQ(l.productId, c.item.productId) << c.name;
        EXPECT_EQ(l.variantName, c.variantName) << c.name;
        EXPECT_NEAR(l.gstPercentage.toDouble(), c.rate, 1e-9) << c.name;
        EXPECT_NEAR(l.price, c.price, 1e-9) << c.name;
        EXPECT_EQ(l.image, c.image) << c.name;
        EXPECT_EQ(l.orderItemId, c.item.id) << c.name;
    }
}

TEST(BillModel, TotalsAndDiscount)
{
    struct Case {
        const char *name;
        bool inclusive;
        double discountEntered;
        double delivery;
        double discountApplied;
        double finalAmount;
    };
    // Lines: 2 × Tea at 20 (5 %) and 1 × Pizza Large at 180 (5 %).
    const Case cases[] = {
        {"inclusive, no discount", true, 0, 0, 0, 220},
        {"exclusive adds the tax", false, 0, 0, 0, 231},
        {"discount and delivery", true, 20, 50, 20, 250},
        {"negative discount ignored", true, -30, 0, 0, 220},
        {"discount capped at the product total", true, 500, 0, 220, 0},
        {"negative delivery counts 0", false, 31, -5, 31, 200},
    };
    for (const Case &c : cases) {
        // Each case needs its own bill: a negative discount keeps the earlier entry, so on a
        // shared bill the case with -30 would still apply the 20 from the case before it.
        Bill bill;
        bill.addProduct(tea, &tea.variants[0], 2);
        bill.addProduct(pizza, &pizza.variants[1], 1);
        bill.setDiscount(c.discountEntered);
        const QuickBillTotals t = bill.totals(c.delivery, c.inclusive);
        EXPECT_DOUBLE_EQ(t.discount, c.discountApplied) << c.name;
        EXPECT_DOUBLE_EQ(t.finalAmount, c.finalAmount) << c.name;
        // Items are counted by quantity, 2 teas and 1 pizza, not by the two lines.
        EXPECT_EQ(t.items, 3) << c.name;
        EXPECT_EQ(t.taxInclusive, c.inclusive) << c.name;
    }

    // A negative entry keeps the value entered before it.
    Bill bill;
    bill.setDiscount(15);
    bill.setDiscount(-1);
    EXPECT_DOUBLE_EQ(bill.discount(), 15);
}

TEST(BillModel, CancelledOrderLinesLeaveTheTotals)
{
    Bill bill;
    bill.loadOrderItems({orderItem(1, 2, "Tea", 1, 20, 1), orderItem(2, 1, "Pizza", 1, 100, 5)}, false);
    EXPECT_DOUBLE_EQ(bill.totals(0, false).finalAmount, 126);
    // The set holds order item ids, not product ids: 2 is the Pizza item, although Tea is product
    // 2. Without its 100 + 5 the total falls from 126 to 21.
    EXPECT_DOUBLE_EQ(bill.totals(0, false, {2}).finalAmount, 21);
    EXPECT_EQ(bill.activeLines({2}).size(), 1);
}

TEST(BillModel, KeyedRecordRoundTrip)
{
    Bill bill;
    bill.loadOrderItems({orderItem(5, 2, "Tea", 2, 20, 2)}, false);
    bill.addProduct(pizza, &pizza.variants[1], 1);
    // The bill holds one order line and one new line, so both kinds go through the record and
    // back.
    for (const BillLine &l : bill.lines()) {
        BillLine back = BillLine::fromBillItem(l.toBillItem());
        // The uid is carried over by hand, so the comparison rests on the fields that passed
        // through the record.
        back.uid = l.uid;
        EXPECT_EQ(back, l) << l.name.toStdString();
    }
    const BillItem order = bill.lines().front().toBillItem();
    EXPECT_EQ(order.value(BillItemKey::kOrderItemId).toLongLong(), 5);
    EXPECT_EQ(order.value(BillItemKey::kOriginalQuantity).toInt(), 2);
    // A new line leaves the key out rather than storing an empty id, so the presence of the key
    // tells the two kinds of line apart.
    EXPECT_FALSE(bill.lines().back().toBillItem().contains(BillItemKey::kOrderItemId));
    EXPECT_FALSE(order.contains(QStringLiteral("gst")));
}

TEST(BillModel, ClearKeepsTheTableAndSignalsChanges)
{
    Bill bill;
    int changes = 0;
    // Connected before the first change, so that every call below is counted.
    QObject::connect(&bill, &Bill::changed, [&changes] { ++changes; });
    Table t;
    // The id and the table number differ, so a mix-up of the two would show in the check on the
    // id.
    t.id = 4;
    t.tableNumber = QStringLiteral("5");
    bill.setSelectedTable(t);
    bill.addProduct(tea, &tea.variants[0], 1);
    bill.setDiscount(5);
    bill.setCashReceived(100);
    bill.clear();
    EXPECT_TRUE(bill.isEmpty());
    EXPECT_EQ(bill.discount(), 0);
    EXPECT_EQ(bill.cashReceived(), 0);
    ASSERT_TRUE(bill.selectedTable());
    EXPECT_EQ(bill.selectedTable()->id, 4);
    // Four setters and clear() signal once each. clear() empties the lines, the discount and the
    // cash received, yet sends a single signal for all of it.
    EXPECT_EQ(changes, 5);
}

// The decisions of the Orders tab, as tables of cases over plain values.
#include "app/providers/order_provider.h"
#include "app/screens/orders/item_status_flow_indicator.h"
#include "app/screens/orders/order_card_presenter.h"
#include "app/screens/orders/order_details_presenter.h"
#include "app/screens/orders/orders_layout.h"
#include "app/screens/orders/orders_screen.h"
#include "app/screens/orders/swipe_tracker.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::OrderCardPresenter;

namespace {

// A fixed instant, 1.7e9 seconds after the epoch written in microseconds, so every age and order
// below comes from exact arithmetic and not from the time the test runs. It is the creation time
// in the age table and the instant that newness is measured from in the sorting test.
const Timestamp kT0 = Timestamp::fromMicros(1'700'000'000'000'000);

// The second argument is an offset in seconds from kT0, which lets a test state how fresh an item
// is with one number. Quantity, price, product and user stay at their defaults, so a test that
// depends on them has to set them itself.
OrderItem item(int64_t id, int64_t secondsAfter, const QString &status = QStringLiteral("placed"))
{
    OrderItem i;
    i.id = id;
    i.orderId = 1;
    i.productName = QStringLiteral("Item %1").arg(id);
    i.status = status;
    i.createdOn = kT0.addSeconds(secondsAfter);
    return i;
}

// Reduces a list to its ids in list order, so one comparison checks which items are present and
// how they are arranged.
std::vector<int64_t> ids(const std::vector<OrderItem> &items)
{
    std::vector<int64_t> out;
    for (const OrderItem &i : items) out.push_back(i.id);
    return out;
}

}  // namespace

// ageText takes the creation time first and the current time second. The unit is cut, not rounded:
// 23 h 59 min still reads "23h ago", and 49 h reads "2d ago". A creation time 30 s in the future
// counts as "Just now" and gives no negative age.
TEST(OrderCardPresenterTest, AgeTruncatesToWholeUnits)
{
    // Most rows sit on the two sides of a unit border: 59 and 60 s, 3599 and 3600 s, 86340 and
    // 86400 s.
    const struct { int64_t seconds; const char *text; } rows[] = {
        {59, "Just now"}, {60, "1m ago"}, {59 * 60 + 59, "59m ago"}, {3600, "1h ago"},
        {23 * 3600 + 59 * 60, "23h ago"}, {24 * 3600, "1d ago"}, {-30, "Just now"}, {49 * 3600, "2d ago"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ageText(kT0, kT0.addSeconds(r.seconds)), QString::fromUtf8(r.text)) << r.seconds;
}

// Traced by offsets: ids 4, 6 and 3 lie 100, 100 and 31 s after kT0, so they are new and run
// newest first. Ids 1, 5 and 2 lie 0, 10 and 30 s after it, so they are old and run oldest first.
// Ids 4 and 6 tie, which is why the sort has to be stable.
TEST(OrderCardPresenterTest, NewItemsComeFirstNewestFirstThenOldOnesOldestFirst)
{
    // 30 s exactly is old; 31 s is new; equal times keep their order.
    const std::vector<OrderItem> cached = {item(1, 0), item(2, 30), item(3, 31), item(4, 100), item(5, 10), item(6, 100)};
    // Index 1 is the item at 30 s and index 2 the one at 31 s, the two sides of the strict limit.
    EXPECT_FALSE(isItemNew(cached[1], kT0));
    EXPECT_TRUE(isItemNew(cached[2], kT0));
    EXPECT_EQ(ids(sortItemsByNewness(cached, kT0)), (std::vector<int64_t>{4, 6, 3, 1, 5, 2}));
    EXPECT_EQ(ids(cached), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));  // the cached list is untouched
}

TEST(OrderCardPresenterTest, NotchBadgeAndActionsFollowTheOrder)
{
    // The owner's table is recognised whatever the case of its letters; other numbers are shown as
    // they stand, leading zero included.
    EXPECT_EQ(notchText(QStringLiteral("oWnEr")), QStringLiteral("Reception"));
    EXPECT_EQ(notchText(QStringLiteral("05")), QStringLiteral("Table 05"));
    // For the notch an empty number and a missing one mean the same, no notch. The type badge
    // below keeps them apart: a type that is present but empty reads "Delivery", a missing type
    // gives no badge.
    EXPECT_EQ(notchText(QString()), std::nullopt);
    EXPECT_EQ(notchText(std::nullopt), std::nullopt);
    EXPECT_EQ(typeBadgeText(QStringLiteral("table")), QStringLiteral("Dine In"));
    EXPECT_EQ(typeBadgeText(QStringLiteral("pickup")), QStringLiteral("Dine In"));
    EXPECT_EQ(typeBadgeText(QString()), QStringLiteral("Delivery"));
    EXPECT_EQ(typeBadgeText(std::nullopt), std::nullopt);

    // The last row fixes that statuses are matched with their case: "Placed" is not "placed" and
    // offers no action. This differs from the table number above, where case is ignored.
    const struct { const char *status; std::vector<QString> values; } rows[] = {
        {"placed", {"accepted", "cancelled"}},
        {"accepted", {"add_remove_items", "paid", "print_kot"}},
        {"paid", {"print_bill"}},
        {"cancelled", {}},
        {"completed", {}},
        {"Placed", {}},
    };
    for (const auto &r : rows) {
        std::vector<QString> values;
        // The values are collected in the order they are returned, so a reordering of the buttons
        // fails here as well as a missing one.
        for (const StatusAction &a : availableActions(QString::fromLatin1(r.status))) values.push_back(a.value);
        EXPECT_EQ(values, r.values) << r.status;
    }
}

TEST(OrderCardPresenterTest, RowsNamesAndOrderedBy)
{
    OrderItem i = item(1, 0, QStringLiteral("ready"));
    // A cancelled order overrides the status of its lines. Under an accepted order the line keeps
    // its own, here "ready".
    EXPECT_EQ(rowStatus(i, QStringLiteral("cancelled")), QStringLiteral("cancelled"));
    EXPECT_EQ(rowStatus(i, QStringLiteral("accepted")), QStringLiteral("ready"));

    OrderItem named;
    named.productId = 42;
    // The name is looked up in steps: the item's own name, then the product's, then "Product" with
    // the id. The cases climb that ladder from the bottom, each adding one more source to the same
    // item.
    EXPECT_EQ(lineName(named), QStringLiteral("Product 42"));
    Product p;
    p.productName = QStringLiteral("Dosa");
    p.variants = {Json{{"label", ""}, {"variant_name", "Large"}}};
    named.product = p;
    EXPECT_EQ(lineName(named), QStringLiteral("Dosa"));  // empty label: no suffix
    // With the label key gone, variant_name supplies the suffix. In the case before, the label was
    // there but empty, and that was enough to keep "Large" out; so the fallback depends on the key
    // being absent, not on its text being empty.
    named.product->variants = {Json{{"variant_name", "Large"}}};
    EXPECT_EQ(lineName(named), QStringLiteral("Dosa - Large"));
    named.productName = QStringLiteral("Masala Dosa");
    // The item's own name replaces "Dosa", while the suffix still comes from the product's
    // variants: the two parts are chosen independently.
    named.product->variants = {Json{{"label", "Half"}}};
    EXPECT_EQ(lineName(named), QStringLiteral("Masala Dosa - Half"));

    // The line names whoever added an item when that differs from the order's user. Card and
    // details page have separate functions for it, and they disagree on order types, so each check
    // names the one it means.
    Order o;
    o.userName = QStringLiteral("Asha");
    OrderItem by = item(2, 0);
    by.user = QStringLiteral("Ravi");
    o.orderType = QStringLiteral("table");
    EXPECT_TRUE(showsOrderedBy(by, o));
    EXPECT_TRUE(OrderDetailsPresenter::showsOrderedBy(by, o));
    o.orderType = QStringLiteral("pickup");
    EXPECT_FALSE(showsOrderedBy(by, o));  // the card leaves it out for pickup and delivery
    EXPECT_TRUE(OrderDetailsPresenter::showsOrderedBy(by, o));  // the details page does not
    by.user = QStringLiteral("Asha");
    // Same name on item and order, so there is nothing to add even on the details page.
    EXPECT_FALSE(OrderDetailsPresenter::showsOrderedBy(by, o));
}

TEST(OrderCardPresenterTest, OrderInformationLines)
{
    Order o;
    o.status = QStringLiteral("accepted");
    o.deliveryCharge = 0;
    o.usedCredits = 50;
    // The figures are positional: subtotal, tax, total, discount, final. Here 190.5 + 9.5 = 200
    // and 200 - 20 = 180. A change in the field order of OrderTotals would still compile, and
    // these texts would show it.
    OrderTotals t{190.5, 9.5, 200, 20, 180};
    InfoLines l = infoLines(o, t);
    EXPECT_EQ(l.first, QStringLiteral("Subtotal: ₹190.50   Tax: ₹9.50"));
    // The zero delivery charge is left out. The cashback of 50 comes from the order's used credits
    // and is listed without lowering the final amount, which stays the 180 handed in.
    EXPECT_EQ(l.second, QStringLiteral("Total: ₹200.00   Disc: ₹20.00   Cashback: ₹50.00"));
    EXPECT_EQ(l.final, QStringLiteral("Final: ₹180"));
    EXPECT_TRUE(l.showsQrButton);

    o.status = QStringLiteral("placed");
    o.usedCredits = 0;
    o.deliveryCharge = 30;
    // Zero tax, discount and cashback drop out of the lines and the delivery charge of 30 appears.
    // The QR button goes as the status changes from accepted to placed.
    l = infoLines(o, OrderTotals{100, 0, 100, 0, 130});
    EXPECT_EQ(l.first, QStringLiteral("Subtotal: ₹100.00"));
    EXPECT_EQ(l.second, QStringLiteral("Total: ₹100.00   Delivery: ₹30.00"));
    EXPECT_FALSE(l.showsQrButton);

    // Not listed any more: the order's own stored amounts.
    o.totalAmount = 200;
    o.taxAmount = 10;
    o.finalAmount = 210.4;
    // Without computed totals there is no subtotal line. Just the beginnings of the other two are
    // compared, so this case leaves the formatting of the stored figures open.
    l = infoLines(o, std::nullopt);
    EXPECT_TRUE(l.first.isEmpty());
    EXPECT_TRUE(l.second.startsWith(QStringLiteral("Total: ₹")));
    EXPECT_TRUE(l.final.startsWith(QStringLiteral("Final: ₹")));

    // Amounts from a document that no bill can hold are drawn without a figure.
    o.status = QStringLiteral("accepted");
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so such an amount cannot be
    // converted to one. Labels stay in place and the dash replaces the figure, in the delivery
    // charge taken from the order as well as in the totals.
    o.deliveryCharge = 1e19;
    l = infoLines(o, OrderTotals{1e19, 0, 1e19, 0, 2e19});
    EXPECT_EQ(l.first, QStringLiteral("Subtotal: ₹—"));
    EXPECT_EQ(l.second, QStringLiteral("Total: ₹—   Delivery: ₹—"));
    EXPECT_EQ(l.final, QStringLiteral("Final: ₹—"));
}

// Folded, the list shows at most two rows and the toggle counts the hidden ones: 3 - 2 = 1 in the
// singular, 7 - 2 = 5 in the plural. Unfolded, 3 items give 3 rows.
TEST(OrderCardPresenterTest, ListFormShowsTwoRowsAndAToggle)
{
    const struct { int count; bool all; int rows; const char *toggle; } rows[] = {
        {1, false, 1, ""}, {2, false, 2, ""}, {3, false, 2, "+1 more item"}, {3, true, 3, "Show less"}, {7, false, 2, "+5 more items"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(listVisibleRows(r.count, r.all), r.rows) << r.count;
        EXPECT_EQ(toggleText(r.count, r.all), QString::fromLatin1(r.toggle)) << r.count;
    }
}

TEST(OrderCardPresenterTest, SwipeGatesAndServeAllPlan)
{
    Order o;
    // The two gates differ: a placed order's card does not swipe, yet its items do.
    EXPECT_TRUE(canSwipeOrder(QStringLiteral("accepted")));
    EXPECT_FALSE(canSwipeOrder(QStringLiteral("placed")));
    EXPECT_TRUE(canSwipeItems(QStringLiteral("placed"), o));
    EXPECT_FALSE(canSwipeItems(QStringLiteral("paid"), o));
    EXPECT_FALSE(canSwipeItems(QStringLiteral("cancelled"), o));

    // Served and cancelled lines both need no serving, so the plan is empty and the dialog asks
    // about the payment alone.
    const ServeAllPlan none = serveAllPlan({item(1, 0, QStringLiteral("served")), item(2, 0, QStringLiteral("cancelled"))});
    EXPECT_EQ(none.question, QStringLiteral("Confirm payment completion for this order?"));
    EXPECT_EQ(none.buttonText, QStringLiteral("Mark Paid"));
    EXPECT_TRUE(none.itemsToServe.empty());
    // The ids keep the order of the list that was passed in, 5, 4, 2, without sorting. Item 3 is
    // served already; item 4 takes the default status "placed" and so is included.
    const ServeAllPlan three = serveAllPlan({item(5, 0, QStringLiteral("preparing")), item(3, 0, QStringLiteral("served")), item(4, 0),
                                             item(2, 0, QStringLiteral("ready"))});
    EXPECT_EQ(three.buttonText, QStringLiteral("Serve & Mark Paid"));
    EXPECT_EQ(three.itemsToServe, (std::vector<int64_t>{5, 4, 2}));
    // Status colours are found without regard to case, unlike the order actions.
    EXPECT_EQ(serveAllStatusColor(QStringLiteral("PREPARING")), OrderColors::grey());
    EXPECT_EQ(serveAllStatusColor(QStringLiteral("Ready")), OrderColors::purple());

    OrderItem unnamed;
    EXPECT_EQ(itemCancelText(unnamed), QStringLiteral("Are you sure you want to cancel \"this item\"?"));
    // "Cancelled" is dropped despite its capital, and a served line still counts as active, so ids
    // 2 and 3 remain.
    EXPECT_EQ(activeOrderItems({item(1, 0, QStringLiteral("Cancelled")), item(2, 0), item(3, 0, QStringLiteral("served"))}).size(), 2u);
}

TEST(SwipeTrackerTest, ClampsAndOpensOnlyStrictlyPastTheThreshold)
{
    // Each row gives the limit, the threshold, the moves and the expected result. In the third,
    // -100 and -100 add up to -200 and are held at -120; a move to the right is held at 0. Landing
    // exactly on the threshold does not open: -60 stays shut, -61 opens.
    const struct { double limit, threshold; std::vector<double> moves; double offset; bool opens; } rows[] = {
        {120, 60, {-60}, -60, false},
        {120, 60, {-61}, -61, true},
        {120, 60, {-100, -100}, -120, true},
        {120, 60, {30}, 0, false},
        {80, 40, {-40}, -40, false},
        {80, 40, {-41}, -41, true},
        {80, 40, {-200}, -80, true},
    };
    for (const auto &r : rows) {
        SwipeTracker t(r.limit, r.threshold);
        t.start();
        // Moves are increments that add up, not positions. The offset is read before release(), so
        // the check does not depend on what release() leaves behind.
        for (double m : r.moves) t.move(m);
        EXPECT_DOUBLE_EQ(t.offset(), r.offset);
        EXPECT_EQ(t.release(), r.opens);
    }
    // The return value of move() marks the moment the threshold is crossed. Being past it is not
    // enough, as the third step shows: the offset is larger there and the answer is false again.
    SwipeTracker tick = SwipeTracker::forOrder();
    tick.start();
    EXPECT_FALSE(tick.move(-59));
    EXPECT_TRUE(tick.move(-2));   // -61: inside the band past -60
    EXPECT_FALSE(tick.move(-10)); // -71: beyond it
}

TEST(ItemStatusIndicatorTest, DisplayTapAndWithdrawnOptimisticServed)
{
    using D = ItemStatusFlowIndicator::Display;
    // Shows which input wins. Served and cancelled items display as such whatever these orders'
    // statuses; a placed item is inactive until its order is accepted; a running update replaces
    // the active look.
    const struct { const char *item; const char *order; bool updating; D display; } rows[] = {
        {"placed", "placed", false, D::Inactive}, {"placed", "accepted", false, D::Active}, {"preparing", "paid", false, D::Active},
        {"placed", "accepted", true, D::Updating}, {"served", "placed", false, D::Served}, {"cancelled", "accepted", false, D::Cancelled},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ItemStatusFlowIndicator(QString::fromLatin1(r.item)).display(QString::fromLatin1(r.order), r.updating), r.display) << r.item << r.order;

    // One object goes through the whole sequence, so each step starts from the state the last one
    // left. tap() returns whether it was taken, and a taken tap shows "served" before any answer
    // is known.
    ItemStatusFlowIndicator s(QStringLiteral("preparing"));
    EXPECT_FALSE(s.tap(QStringLiteral("placed"), false));
    EXPECT_TRUE(s.tap(QStringLiteral("accepted"), false));
    EXPECT_EQ(s.display(QStringLiteral("accepted"), false), D::Served);
    EXPECT_FALSE(s.tap(QStringLiteral("accepted"), false));  // the chip takes no tap
    // Rebuilds while the change is out keep the optimistic "served".
    s.update(QStringLiteral("preparing"), true);
    EXPECT_EQ(s.currentStatus(), QStringLiteral("served"));
    // Refused: the real status shows again (also when no rebuild came while
    // the change was out).
    s.update(QStringLiteral("preparing"), false);
    EXPECT_EQ(s.currentStatus(), QStringLiteral("preparing"));
    ASSERT_TRUE(s.tap(QStringLiteral("accepted"), false));
    // A single update with no change running is enough to withdraw the optimistic status, because
    // the item's status passed in is still "preparing".
    s.update(QStringLiteral("preparing"), false);
    EXPECT_EQ(s.currentStatus(), QStringLiteral("preparing"));
    // Accepted: the holder's cache says served.
    ASSERT_TRUE(s.tap(QStringLiteral("accepted"), false));
    s.update(QStringLiteral("preparing"), true);
    s.update(QStringLiteral("served"), false);
    EXPECT_EQ(s.currentStatus(), QStringLiteral("served"));
    // A confirmed "served" does not stick: a later status from outside replaces it.
    s.update(QStringLiteral("cancelled"), false);
    EXPECT_EQ(s.display(QStringLiteral("cancelled"), false), D::Cancelled);
}

TEST(OrderDetailsPresenterTest, ItemAndOrderActions)
{
    Order o;
    o.status = QStringLiteral("accepted");
    // Under an accepted order the action names the next step of an item: placed, preparing, ready,
    // served. Under a placed or cancelled order, checked after the loop, even a placed item gets
    // none.
    const struct { const char *item; const char *label; } rows[] = {
        {"placed", "Start Cooking"}, {"preparing", "Ready to Serve"}, {"ready", "Served"}, {"served", ""}, {"cancelled", ""},
    };
    for (const auto &r : rows) {
        const auto a = OrderDetailsPresenter::itemAction(item(1, 0, QString::fromLatin1(r.item)), o);
        EXPECT_EQ(a ? a->label : QString(), QString::fromLatin1(r.label)) << r.item;
    }
    o.status = QStringLiteral("placed");
    EXPECT_FALSE(OrderDetailsPresenter::itemAction(item(1, 0), o));
    o.status = QStringLiteral("cancelled");
    EXPECT_FALSE(OrderDetailsPresenter::itemAction(item(1, 0), o));

    // These are the details page's own actions. An accepted order has two here, while the card
    // offers three: adding and removing items is missing from this list.
    const struct { const char *status; std::vector<QString> labels; } orderRows[] = {
        {"placed", {"Accept Order", "Cancel Order"}}, {"accepted", {"Mark as Paid", "Preview KOT"}},
        {"paid", {"Print Bill"}}, {"cancelled", {}}, {"completed", {}},
    };
    for (const auto &r : orderRows) {
        std::vector<QString> labels;
        for (const StatusAction &a : OrderDetailsPresenter::orderActions(QString::fromLatin1(r.status))) labels.push_back(a.label);
        EXPECT_EQ(labels, r.labels) << r.status;
    }
}

TEST(OrderDetailsPresenterTest, DatesTaxTimelineTableAndLiveOrder)
{
    // TZ is Asia/Kolkata for the tests.
    const Timestamp t = *Timestamp::parseIso8601(QStringLiteral("2026-03-05T09:07:00+05:30"));
    // Day and month are written without a leading zero, hours and minutes with one.
    EXPECT_EQ(OrderDetailsPresenter::dateTimeText(t), QStringLiteral("5/3/2026 09:07"));

    OrderItem i = item(1, 0);
    i.quantity = 2;
    i.unitPrice = 120;
    i.gst = 12.5;
    EXPECT_EQ(OrderDetailsPresenter::priceText(i, true), QStringLiteral("2x ₹120.00"));
    // The price is for one unit and is not multiplied by the quantity. The tax of 12.5 is shown as
    // a whole 13. The flag leaves the tax part out, and so does a tax of zero below.
    EXPECT_EQ(OrderDetailsPresenter::priceText(i, false), QStringLiteral("2x ₹120.00 + ₹13 tax"));
    i.gst = 0;
    EXPECT_EQ(OrderDetailsPresenter::priceText(i, false), QStringLiteral("2x ₹120.00"));

    Order o;
    o.id = 9;
    o.status = QStringLiteral("placed");
    o.createdOn = t;
    o.updatedOn = t.addSeconds(60);
    EXPECT_EQ(OrderDetailsPresenter::timeline(o).size(), 1u);
    o.status = QStringLiteral("accepted");
    // Past "placed", a second entry appears, dated by the last update: 09:07 plus 60 s is 09:08.
    // The size is asserted first, since reading tl[1] from a shorter list would be undefined.
    const auto tl = OrderDetailsPresenter::timeline(o);
    ASSERT_EQ(tl.size(), 2u);
    EXPECT_EQ(tl[1].title, QStringLiteral("Order accepted"));
    EXPECT_EQ(tl[1].time, QStringLiteral("5/3/2026 09:08"));

    // Id 77 and number "05" are deliberately unlike, so a lookup that returned the id would be
    // noticed.
    Table five;
    five.id = 77;
    five.tableNumber = QStringLiteral("05");
    Table owner;
    owner.id = 78;
    owner.tableNumber = QStringLiteral("OWNER");
    EXPECT_EQ(OrderDetailsPresenter::tableText(o, {five, owner}), QStringLiteral("N/A"));
    o.tableId = 77;
    EXPECT_EQ(OrderDetailsPresenter::tableText(o, {five, owner}), QStringLiteral("05"));  // the number, never the id
    o.tableId = 78;
    EXPECT_EQ(OrderDetailsPresenter::tableText(o, {five, owner}), QStringLiteral("Reception"));

    Order live = o;
    live.status = QStringLiteral("paid");
    // The list's entry with the same id takes precedence over the order passed in. When the list
    // has none, the passed order is returned, still "accepted".
    EXPECT_EQ(OrderDetailsPresenter::liveOrder({live}, o).status, QStringLiteral("paid"));
    EXPECT_EQ(OrderDetailsPresenter::liveOrder({}, o).status, QStringLiteral("accepted"));
}

TEST(OrdersLayoutTest, ColumnsAndScrollTarget)
{
    // Zero columns stands for the layout below 900 px. Both borders belong to the wider layout:
    // 900 gives 2 and 1400 gives 3.
    const struct { int width; int columns; } rows[] = {{899, 0}, {900, 2}, {1399, 2}, {1400, 3}};
    for (const auto &r : rows)
        EXPECT_EQ(OrdersLayout::gridColumns(r.width), r.columns) << r.width;
    // Two tiles take 2 x 628 = 1256 of the 1300 px; the remaining 44 px go to no tile.
    EXPECT_DOUBLE_EQ(OrdersLayout::tileWidth(1300, 2), 628);
    // A card centred in the viewport, clamped to the scroll range.
    EXPECT_EQ(OrdersLayout::scrollTarget(864, 420, 800, 5000), 864 + 210 - 400);
    EXPECT_EQ(OrdersLayout::scrollTarget(100, 420, 800, 5000), 0);
    EXPECT_EQ(OrdersLayout::scrollTarget(4900, 420, 800, 4500), 4500);
    // The whole card has to fit. It ends at 864 + 420 = 1284; a view starting at 496 ends at 1296
    // and holds it, one starting at 483 ends at 1283 and misses by a pixel.
    EXPECT_TRUE(OrdersLayout::isCardVisible(496, 864, 420, 800));
    EXPECT_FALSE(OrdersLayout::isCardVisible(483, 864, 420, 800));
}

TEST(OrdersScreenRules, AreaStateEmptyTextTablesAndTypeFilter)
{
    using A = OrdersScreen::AreaState;
    // The rows fix the precedence. An unbound screen is initializing whatever else holds. Loading
    // hides the area if no orders are held; with orders held they stay on screen. Once loading is
    // over, an error comes before the orders, even when some are held.
    const struct { bool bound, loading, holds, error, empty; A state; } rows[] = {
        {false, true, true, true, false, A::Initializing}, {true, true, false, true, true, A::Loading},
        {true, true, true, false, false, A::Orders}, {true, false, true, true, false, A::Error},
        {true, false, false, false, true, A::Empty}, {true, false, true, false, false, A::Orders},
    };
    for (const auto &r : rows)
        EXPECT_EQ(OrdersScreen::areaState(r.bound, r.loading, r.holds, r.error, r.empty), r.state);
    EXPECT_EQ(OrdersScreen::emptyText(QStringLiteral("all")), QStringLiteral("No orders have been placed yet"));
    EXPECT_EQ(OrdersScreen::emptyText(QStringLiteral("placed")), QStringLiteral("No orders with status \"placed\""));

    Table a;
    a.id = 1;
    a.tableNumber = QStringLiteral("OWNER");
    Table b;
    b.id = 2;
    b.tableNumber = QStringLiteral("03");
    // The owner's table is not offered as a filter, so one of the two is left. The closed text is
    // then found by id 2 and shows the number, "T03".
    const auto tables = OrdersScreen::filterTables({a, b});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(OrdersScreen::tableFilterText(tables, std::nullopt), QStringLiteral("All"));
    EXPECT_EQ(OrdersScreen::tableFilterText(tables, 2), QStringLiteral("T03"));

    // The pickup filter takes in table orders too, matching the shared "Dine In" badge, while the
    // delivery filter refuses them. An order without a type does not match pickup.
    const struct { const char *filter; std::optional<QString> type; bool match; } types[] = {
        {"pickup", QStringLiteral("pickup"), true}, {"pickup", QStringLiteral("table"), true}, {"pickup", QStringLiteral("delivery"), false},
        {"pickup", std::nullopt, false}, {"delivery", QStringLiteral("delivery"), true}, {"delivery", QStringLiteral("table"), false},
    };
    for (const auto &r : types)
        EXPECT_EQ(orderTypeMatches(QString::fromLatin1(r.filter), r.type), r.match) << r.filter;
}

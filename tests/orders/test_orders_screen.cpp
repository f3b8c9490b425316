// The Orders tab and its cards with the real order holder, fed by an
// in-memory document database and a scripted back end, in the offscreen
// platform: what a click, a drag or a notification does on screen.
#include "app/models/firestore_value.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/order_details_screen.h"
#include "app/screens/orders/order_stats_bar.h"
#include "app/screens/orders/orders_screen.h"
#include "app/screens/orders/scroll_to_order_controller.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/theme/app_theme.h"
#include "app/utils/clock.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/short_text_combo_box.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/live/fake_document_database.h"
#include "tests/shell/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The "acme" in these paths has to agree with the slug set in SetUp. Pushes go to the collections
// the providers listen to, so a different slug would leave the screen without data.
const QString kOrders = QStringLiteral("orders/acme/orders");
QString itemsKey(int64_t orderId) { return QStringLiteral("orders/acme/orders/%1/items").arg(orderId); }
const Timestamp kStart = *Timestamp::parseIso8601(QStringLiteral("2026-03-10T12:00:00+05:30"));

// The tests fill this by position, as in {7, "accepted", type, 70, "07"}, so the order of the
// fields is part of its use. The defaults describe a placed table order that has no table
// assigned.
struct O {
    int64_t id;
    QString status = QStringLiteral("placed");
    std::optional<QString> type = QStringLiteral("table");
    std::optional<int64_t> tableId = std::nullopt;
    QString tableNumber = QString();
};

StoredDocument orderDoc(const O &o)
{
    Json d = Json::object();
    d["id"] = o.id;
    d["order_number"] = o.id;
    d["organization_id"] = 1;
    d["user_name"] = "Asha";
    d["status"] = o.status.toStdString();
    d["total_amount"] = 100.0;
    // Optional keys are written when there is a value, so a missing type and an empty one give
    // different documents: nullopt leaves order_type out, QString() stores it as an empty text.
    if (o.type) d["order_type"] = o.type->toStdString();
    if (o.tableId) d["table_id"] = *o.tableId;
    if (!o.tableNumber.isEmpty()) d["table_number"] = o.tableNumber.toStdString();
    // Order n is created n seconds before the start, so lower ids are newer. That is why order 0
    // counts as the new arrival in the test about reordering.
    d["created_on"] = FirestoreValue::timestamp(kStart.addSeconds(-o.id));
    return {QString::number(o.id), QStringLiteral("orders/acme/orders/%1").arg(o.id), d};
}

StoredDocument itemDoc(int64_t id, int64_t orderId, const QString &status = QStringLiteral("placed"), const QString &name = QStringLiteral("Masala Tea"))
{
    Json d = Json::object();
    d["id"] = id;
    d["order_id"] = orderId;
    d["product_id"] = 7;
    d["product_name"] = name.toStdString();
    d["status"] = status.toStdString();
    d["quantity"] = 2;
    d["unit_price"] = 50.0;
    d["line_total"] = 100.0;
    // Items of one order share this time, which equals the creation time orderDoc gives that
    // order. Their times therefore cannot tell them apart; their ids do.
    d["created_on"] = FirestoreValue::timestamp(kStart.addSeconds(-orderId));
    return {QString::number(id), QStringLiteral("orders/acme/orders/%1/items/%2").arg(orderId).arg(id), d};
}

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Follows Qt's convention: a move names no causing button and reports the held ones in
    // `buttons`; a release names the left button and, as the callers pass it, reports none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its direct effects can be checked on the next line.
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint pos)
{
    mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// A drag to the left of `dx` in small steps, then the release.
void dragLeft(QWidget *w, QPoint from, int dx)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The last step is shortened so that the total is exactly `dx`: 61 becomes 10, 20, ... 60, 61.
    // The threshold tests tell 60 from 61 and rely on this. The release happens at the last
    // position and adds no movement.
    for (int moved = 0; moved < dx;) {
        moved = std::min(dx, moved + 10);
        mouse(w, QEvent::MouseMove, from - QPoint(moved, 0), Qt::LeftButton);
    }
    mouse(w, QEvent::MouseButtonRelease, from - QPoint(dx, 0), Qt::NoButton);
}

// The button that shows `text` (a button's own text doubles a shown "&").
QPushButton *overlayButton(QWidget *host, const QString &text)
{
    // In a button's text Qt reads a single "&" as the mark of a shortcut key, so "Serve & Mark
    // Paid" is stored with two.
    const QString escaped = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Searches the open overlays alone and compares the full text, so "Yes, Cancel" does not find
    // "Yes, Cancel Order". The null result is used by the tests to show that no question was
    // asked.
    for (ModalOverlay *o : ModalOverlay::openOverlays(host))
        for (QPushButton *b : o->findChildren<QPushButton *>())
            if (b->text() == escaped)
                return b;
    return nullptr;
}

// Connects the real providers to a fake database and back end. Members are destroyed in reverse
// order of declaration, so the navigator and the pages it holds go first, then the providers, and
// last the fakes the providers point to. Keep that order when adding members.
class OrdersScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With animations off, end states can be read straight after an event, for instance a
        // swipe offset of 0 right after the release.
        Animations::setEnabled(false);
        // The session has to be filled in before initialize(), as the document paths of the tests
        // are built on this slug.
        prefs.slug = QStringLiteral("acme");
        prefs.orgId = 1;
        orders = std::make_unique<OrderProvider>(&db, &backend, &prefs, &sink);
        orders->setTimings({60000, 50, 10, 30});
        tables = std::make_unique<TableProvider>(&db, &backend, &prefs);
        // Runs the event loop until the coroutine is done, so tests can push documents straight
        // away. The table provider is just constructed here; the test that needs tables
        // initializes it.
        QCoro::waitFor(orders->initialize(1));
        // 800 px is under the 900 px border, so tests that do not resize see the layout with zero
        // columns.
        nav.resize(800, 900);
        nav.show();
    }
    void TearDown() override
    {
        // A request still out ends with its answer, not with the test.
        EXPECT_TRUE(waitUntil([&] { return backend.pendingAnswers() == 0; }));
        // The switch is shared by the whole process, so it is put back for the tests that follow.
        Animations::setEnabled(true);
    }

    OrdersScreen *open(OrdersScreen::Inputs inputs = {})
    {
        auto *screen = new OrdersScreen(*orders, *tables, nullptr, std::move(inputs));
        // Pages the screen wants to open land on the same navigator. A test can replace this
        // function afterwards to catch them instead.
        screen->pushPage = [this](QWidget *page) { nav.push(page); };
        nav.push(screen);
        waitUntil([&] { return screen->isVisible(); });
        return screen;
    }
    // Orders go in before their items, because the items live in a collection below each order.
    // Item ids are the order id times 100 plus the index, so order 2 has 200, 201 and so on; tests
    // use these numbers directly. A failed ASSERT in here leaves this helper, not the test that
    // called it.
    void push(const std::vector<O> &list, int itemsPerOrder = 2, const QString &itemStatus = QStringLiteral("placed"))
    {
        std::vector<StoredDocument> d;
        for (const O &o : list) d.push_back(orderDoc(o));
        ASSERT_TRUE(db.push(kOrders, d));
        for (const O &o : list) {
            std::vector<StoredDocument> items;
            for (int i = 0; i < itemsPerOrder; ++i) items.push_back(itemDoc(o.id * 100 + i, o.id, itemStatus));
            db.push(itemsKey(o.id), items);
        }
    }
    std::vector<QString> snacks()
    {
        return shown;
    }
    void watchSnacks()
    {
        // Looks up the host through the page on top, so call this after open(). Messages shown
        // earlier are not collected.
        QObject::connect(SnackBarHost::of(nav.top()), &SnackBarHost::shown, [this](const QString &m) { shown.push_back(m); });
    }

    ScopedTestClock clock{kStart};
    FakeDocumentDatabase db;
    FakeBackendCalls backend;
    FixedSessionPreferences prefs;
    RecordingNotificationSink sink;
    std::unique_ptr<OrderProvider> orders;
    std::unique_ptr<TableProvider> tables;
    Navigator nav;
    std::vector<QString> shown;
};

}  // namespace

TEST_F(OrdersScreenTest, FiltersAndCountsOverOrdersOfEveryTypeAndStatus)
{
    // Mixes the types on purpose: order 4 has no type, order 6 an empty one, and order 7 alone has
    // a table. "completed" is a status with no filter row of its own below.
    push({{1, "placed", QStringLiteral("pickup")}, {2, "accepted", QStringLiteral("table")}, {3, "paid", QStringLiteral("delivery")},
          {4, "cancelled", std::nullopt}, {5, "completed", QStringLiteral("pickup")}, {6, "placed", QString()},
          {7, "accepted", QStringLiteral("delivery"), 70, QStringLiteral("07")}});
    OrdersScreen *screen = open();
    const struct { const char *status; std::optional<QString> type; std::optional<int64_t> table; std::vector<int64_t> shown; } rows[] = {
        {"all", std::nullopt, std::nullopt, {1, 2, 3, 4, 5, 6, 7}},
        {"all", QStringLiteral("pickup"), std::nullopt, {1, 2, 5}},  // "Dine In": pickup and table orders
        {"all", QStringLiteral("delivery"), std::nullopt, {3, 7}},
        {"placed", std::nullopt, std::nullopt, {1, 6}},
        {"accepted", QStringLiteral("delivery"), std::nullopt, {7}},
        {"all", std::nullopt, 70, {7}},
        {"cancelled", QStringLiteral("pickup"), std::nullopt, {}},
    };
    // Selections persist from row to row, so each row sets all three filters, nullopt included.
    for (const auto &r : rows) {
        screen->selectStatus(QString::fromLatin1(r.status));
        screen->selectOrderType(r.type);
        screen->selectTable(r.table);
        std::vector<int64_t> ids;
        for (const Order &o : orders->filteredOrders()) ids.push_back(o.id);
        EXPECT_EQ(ids, r.shown) << r.status;
        // The first cards are built; those far below the view are not yet.
        if (!r.shown.empty()) {
            EXPECT_NE(screen->cardFor(r.shown.front()), nullptr);
        }
        // Cards are built as needed: not more than there are matching orders, and at least three,
        // or all of them when fewer match.
        EXPECT_LE(screen->builtCardCount(), static_cast<int>(r.shown.size()));
        EXPECT_GE(screen->builtCardCount(), std::min<int>(3, static_cast<int>(r.shown.size())));
        // The counts never follow the type and table filters; "completed"
        // is only in All.
        EXPECT_EQ(OrderStatsBar::items(orders->orders().size(), orders->allOrderCounts())[0].count, 7);
        EXPECT_EQ(OrderStatsBar::items(orders->orders().size(), orders->allOrderCounts())[1].count, 2);
        EXPECT_EQ(screen->currentAreaState(), r.shown.empty() ? OrdersScreen::AreaState::Empty : OrdersScreen::AreaState::Orders);
    }
    // The last row is still selected. Order 4 is cancelled but has no type, so the pickup filter
    // removes it; the text mentions the status alone.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("ordersEmptyText"))->text(), QStringLiteral("No orders with status \"cancelled\""));
}

TEST_F(OrdersScreenTest, MarkServedSendsOneRequestAndARefusalRevertsTheIndicator)
{
    push({{1, "accepted"}});
    OrdersScreen *screen = open();
    watchSnacks();
    OrderCard *card = screen->cardFor(1);
    ASSERT_NE(card, nullptr);
    // The delay keeps the first request open while the second click arrives. Without it the second
    // click could meet a finished request, and the count would prove nothing.
    backend.delayMs = 200;
    backend.failWith = QStringLiteral("Invalid status transition");
    const QPoint at = card->indicatorRect(100).center();
    click(card, at);
    click(card, at);  // a double click: the request is already out
    EXPECT_EQ(backend.requests.size(), 1u);
    EXPECT_EQ(backend.requests[0].path, QStringLiteral("orders/1/items/100/update_status/"));
    // Marking one item from the card sends auto_transition as false; serving all of them at once,
    // tested further down, sends true.
    EXPECT_EQ(backend.requests[0].body, (Json{{"status", "served"}, {"auto_transition", false}}));
    ASSERT_TRUE(waitUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0], QStringLiteral("Failed to update item status: Exception: Invalid status transition"));
    EXPECT_FALSE(orders->error());  // shown once, then cleared
    // The list stays, and the item's real status shows again.
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(1) != nullptr; }));
    EXPECT_EQ(screen->currentAreaState(), OrdersScreen::AreaState::Orders);
    EXPECT_TRUE(screen->cardFor(1)->indicatorRect(100).isValid());
    backend.failWith.clear();
    backend.delayMs = 0;
    // Counted just before the click, since the refused request stays in the record.
    const size_t before = backend.requests.size();
    click(screen->cardFor(1), screen->cardFor(1)->indicatorRect(100).center());  // the control takes taps again
    EXPECT_EQ(backend.requests.size(), before + 1);
    ASSERT_TRUE(waitUntil([&] { return orders->getOrderItems(1)[0].status == QLatin1String("served"); }));
}

TEST_F(OrdersScreenTest, FailedStatusChangeShowsTheSnackThenTheErrorViewUntilRetry)
{
    push({{1, "placed"}});
    OrdersScreen *screen = open();
    watchSnacks();
    backend.failWith = QStringLiteral("Order is locked");
    OrderCard *card = screen->cardFor(1);
    click(card, card->actionRect(QStringLiteral("accepted")).center());
    ASSERT_TRUE(waitUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0], QStringLiteral("Failed to update order status: Exception: Order is locked"));
    // Unlike a refused item change, which leaves the list in place, a refused order change
    // replaces it with the error view.
    EXPECT_EQ(screen->currentAreaState(), OrdersScreen::AreaState::Error);
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("ordersErrorText"))->text().contains(QStringLiteral("Order is locked")));
    screen->findChild<QPushButton *>(QStringLiteral("ordersRetry"))->click();
    // The retry has to end with exactly one listener on the orders. The push that follows supplies
    // the documents for it, and they bring the list back.
    ASSERT_TRUE(waitUntil([&] { return db.activeCount(kOrders) == 1 && orders->isLoading() == false; }));
    push({{1, "placed"}});
    ASSERT_TRUE(waitUntil([&] { return screen->currentAreaState() == OrdersScreen::AreaState::Orders; }));
}

TEST_F(OrdersScreenTest, SwipesAskBeforeCancellingAnOrderOrAnItem)
{
    push({{1, "accepted"}, {2, "placed"}});
    OrdersScreen *screen = open();
    OrderCard *card = screen->cardFor(1);
    // Near the right edge, so there is room to drag left, and high enough to hit the header, not
    // an item row.
    const QPoint onHeader(card->width() - 60, 20);
    // 60 px lands exactly on the order's threshold and asks nothing; one more pixel opens the
    // question. For an item the same pair is 40 and 41, further down.
    dragLeft(card, onHeader, 60);
    EXPECT_EQ(overlayButton(&nav, QStringLiteral("Yes, Cancel Order")), nullptr);
    dragLeft(card, onHeader, 61);
    QPushButton *yes = overlayButton(&nav, QStringLiteral("Yes, Cancel Order"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(card->orderSwipeOffset(), 0);  // sprung back
    yes->click();
    ASSERT_TRUE(waitUntil([&] { return !backend.requests.empty(); }));
    EXPECT_EQ(backend.requests.back().path, QStringLiteral("orders/1/update_status/"));
    EXPECT_EQ(backend.requests.back().body, (Json{{"status", "cancelled"}}));

    // A placed order's card does not move; its rows do.
    OrderCard *placed = screen->cardFor(2);
    dragLeft(placed, QPoint(placed->width() - 60, 20), 100);
    EXPECT_EQ(overlayButton(&nav, QStringLiteral("Yes, Cancel Order")), nullptr);
    // Order 2 has the items 200 and 201; this is its first row.
    const QPoint row = placed->itemRowRect(200).center();
    dragLeft(placed, row, 40);
    EXPECT_EQ(overlayButton(&nav, QStringLiteral("Yes, Cancel")), nullptr);
    dragLeft(placed, row, 41);
    QPushButton *yesItem = overlayButton(&nav, QStringLiteral("Yes, Cancel"));
    ASSERT_NE(yesItem, nullptr);
    // The cancellation of order 1 is in the record already, so the item's request is counted from
    // here.
    const size_t before = backend.requests.size();
    yesItem->click();
    ASSERT_TRUE(waitUntil([&] { return backend.requests.size() == before + 1; }));
    EXPECT_EQ(backend.requests.back().path, QStringLiteral("orders/2/items/200/update_status/"));
    // Just the status is compared here, so other keys in the body would not fail this check.
    EXPECT_EQ(backend.requests.back().body["status"], "cancelled");
}

// Only lines the back end still lets go of can be swiped to "Cancel Item";
// a served or cancelled line stays put and asks nothing.
TEST_F(OrdersScreenTest, OnlyCancellableItemsSwipeToCancel)
{
    // One placed order per item status, each with that one line.
    const struct {
        // Ids start at 3, and each item is the order id times 100. "Ready" has a capital letter on
        // purpose: the check for items that can be cancelled has to ignore case.
        int64_t order;
        const char *status;
        bool offersCancel;
    } rows[] = {{3, "placed", true}, {4, "preparing", true}, {5, "Ready", true}, {6, "served", false}, {7, "cancelled", false}};
    std::vector<StoredDocument> orderDocs;
    for (const auto &r : rows)
        orderDocs.push_back(orderDoc({r.order, QStringLiteral("placed")}));
    // The documents are pushed by hand because the fixture's push() gives the items of all its
    // orders the same status.
    ASSERT_TRUE(db.push(kOrders, orderDocs));
    for (const auto &r : rows)
        ASSERT_TRUE(db.push(itemsKey(r.order), {itemDoc(r.order * 100, r.order, QString::fromLatin1(r.status))}));
    OrdersScreen *screen = open();
    for (const auto &r : rows) {
        OrderCard *card = screen->cardFor(r.order);
        ASSERT_NE(card, nullptr) << r.status;
        // A card may exist before its items have been laid out. Without the wait the drag could
        // start from the centre of an empty rectangle.
        ASSERT_TRUE(waitUntil([&] { return !card->itemRowRect(r.order * 100).isNull(); })) << r.status;
        const QPoint row = card->itemRowRect(r.order * 100).center();
        // The drag is spelled out so that the offset can be read while the button is still held;
        // dragLeft() would have released it. 60 px is well past the item threshold of 40, so a row
        // that does not open is refusing and not falling short.
        mouse(card, QEvent::MouseButtonPress, row, Qt::LeftButton);
        for (int moved = 10; moved <= 60; moved += 10)
            mouse(card, QEvent::MouseMove, row - QPoint(moved, 0), Qt::LeftButton);
        EXPECT_EQ(card->itemSwipeOffset(r.order * 100) < 0, r.offersCancel) << r.status;
        mouse(card, QEvent::MouseButtonRelease, row - QPoint(60, 0), Qt::NoButton);
        EXPECT_EQ(overlayButton(&nav, QStringLiteral("Yes, Cancel")) != nullptr, r.offersCancel) << r.status;
        // Closes a question left open by this row. Otherwise the next one would find its "Yes,
        // Cancel" button and pass or fail for the wrong reason.
        for (ModalOverlay *o : ModalOverlay::openOverlays(&nav))
            o->close();
    }
}

// The open list names every table in full whatever is chosen; only the
// closed box reads short.
TEST_F(OrdersScreenTest, TableFilterListKeepsItsFullNames)
{
    auto table = [](int64_t id, const char *number, bool occupied) {
        Json d = Json::object();
        d["id"] = id;
        d["organization_id"] = 1;
        d["table_number"] = number;
        d["capacity"] = 4;
        d["is_occupied"] = occupied;
        return StoredDocument{QString::number(id), QStringLiteral("tables/acme/tables/%1").arg(id), d};
    };
    // The fixture leaves this provider uninitialized, so its listener has to be started before
    // table documents are pushed.
    QCoro::waitFor(tables->initialize());
    ASSERT_TRUE(db.push(QStringLiteral("tables/acme/tables"), {table(1, "OWNER", false), table(5, "05", true), table(9, "09", false)}));
    push({{1, "placed", QStringLiteral("table"), 9, QStringLiteral("09")}, {2, "placed"}});
    OrdersScreen *screen = open();
    auto *filter = screen->findChild<ShortTextComboBox *>(QStringLiteral("tableFilter"));
    ASSERT_NE(filter, nullptr);
    // Three entries for three tables: "All Tables" takes one place and the owner's table is left
    // out.
    ASSERT_TRUE(waitUntil([&] { return filter->count() == 3; }));
    auto listTexts = [&] {
        QStringList out;
        for (int i = 0; i < filter->count(); ++i)
            out << filter->itemText(i);
        return out;
    };
    const QStringList full{QStringLiteral("All Tables"), QStringLiteral("Table 05"), QStringLiteral("Table 09")};
    EXPECT_EQ(listTexts(), full);
    EXPECT_EQ(filter->closedText(), QStringLiteral("All"));

    filter->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is sent by hand. Index 2 is table 09, the one order 1 sits at.
    emit filter->activated(2);
    EXPECT_EQ(listTexts(), full);
    EXPECT_EQ(filter->closedText(), QStringLiteral("T09"));
    EXPECT_EQ(orders->filteredOrders().size(), 1u);

    screen->findChild<QToolButton *>(QStringLiteral("tableFilterClear"))->click();
    EXPECT_EQ(listTexts(), full);
    EXPECT_EQ(filter->closedText(), QStringLiteral("All"));
}

TEST_F(OrdersScreenTest, ServeAllAnswersEveryItemBeforeMarkingPaid)
{
    // All three items are "preparing", so each needs a request of its own before the payment.
    push({{1, "accepted"}}, 3, QStringLiteral("preparing"));
    OrdersScreen *screen = open();
    // With answers taking time, a payment sent too early would appear among the item requests and
    // upset the order checked below.
    backend.delayMs = 30;
    OrderCard *card = screen->cardFor(1);
    click(card, card->actionRect(QStringLiteral("paid")).center());
    QPushButton *serve = overlayButton(&nav, QStringLiteral("Serve & Mark Paid"));
    ASSERT_NE(serve, nullptr);
    serve->click();
    // Four requests are three items and one payment. Asserting the count makes the indexed reads
    // below valid.
    ASSERT_TRUE(waitUntil([&] { return backend.requests.size() == 4 && orders->orders()[0].status == QLatin1String("paid"); }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(backend.requests[i].path, QStringLiteral("orders/1/items/%1/update_status/").arg(100 + i));
        // Here auto_transition is true, unlike the tap on a single item.
        EXPECT_EQ(backend.requests[i].body, (Json{{"status", "served"}, {"auto_transition", true}}));
    }
    EXPECT_EQ(backend.requests[3].body, (Json{{"status", "paid"}}));
    // The provider can know the new status before the card does, so the card's own data is awaited
    // before its buttons are checked.
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(1) && screen->cardFor(1)->data().order.status == QLatin1String("paid"); }));
    EXPECT_NE(screen->cardFor(1)->actionRect(QStringLiteral("print_bill")), QRect());
}

TEST_F(OrdersScreenTest, WhileLoadingTapsAreIgnoredButTheCardStillSwipes)
{
    push({{1, "accepted"}});
    OrdersScreen *screen = open();
    backend.delayMs = 300;
    // Sends the status the order already has. That makes the order busy for 300 ms without
    // changing what the card offers, so an ignored tap is down to the loading state alone.
    orders->updateOrderStatus(1, QStringLiteral("accepted"));
    OrderCard *card = screen->cardFor(1);
    ASSERT_TRUE(card->data().loading);
    int pushed = 0;
    // Counts the pages that would have been opened. They are not handed to the navigator, so they
    // are deleted here.
    screen->pushPage = [&](QWidget *page) { ++pushed; delete page; };
    click(card, card->actionRect(QStringLiteral("paid")).center());
    click(card, QPoint(40, 20));
    EXPECT_EQ(overlayButton(&nav, QStringLiteral("Serve & Mark Paid")), nullptr);
    EXPECT_EQ(pushed, 0);
    // 80 px is past the order's threshold of 60.
    dragLeft(card, QPoint(card->width() - 60, 20), 80);
    EXPECT_NE(overlayButton(&nav, QStringLiteral("Yes, Cancel Order")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !orders->isOrderLoading(1); }));
}

TEST_F(OrdersScreenTest, OneChangedOrderRepaintsOnlyItsCardAndListStateSurvivesReorders)
{
    // Four items per order, because the toggle appears with more than two.
    push({{1, "accepted"}, {2, "accepted"}, {3, "accepted"}}, 4);
    OrdersScreen *screen = open();
    OrderCard *second = screen->cardFor(2);
    click(second, second->toggleRect().center());
    const int heightAll = second->height();
    EXPECT_EQ(second->toggleRect().isValid(), true);
    // A new order arrives on top; the cards move but keep their state.
    push({{0, "placed"}, {1, "accepted"}, {2, "accepted"}, {3, "accepted"}}, 4);
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(0) != nullptr; }));
    // The pointer is compared, not just the content: the widget itself is kept when the list
    // changes, and with it the unfolded state that gives the same height.
    EXPECT_EQ(screen->cardFor(2), second);
    EXPECT_EQ(second->height(), heightAll);
    // Lets the repaints caused by the new order finish before the counts are taken; otherwise they
    // would be charged to the item change.
    QApplication::processEvents();
    const int paintsOfFirst = screen->cardFor(1)->paintCount();
    const int paintsOfSecond = second->paintCount();
    // Pushes the full item list of order 2, where item 200 alone has a new status.
    db.push(itemsKey(2), {itemDoc(200, 2, QStringLiteral("served")), itemDoc(201, 2), itemDoc(202, 2), itemDoc(203, 2)});
    ASSERT_TRUE(waitUntil([&] { return second->paintCount() > paintsOfSecond; }));
    // Gives a stray repaint of the first card the chance to happen, so that the equal count means
    // something.
    QApplication::processEvents();
    EXPECT_EQ(screen->cardFor(1)->paintCount(), paintsOfFirst);
}

TEST_F(OrdersScreenTest, ScrollsTheRequestedOrderIntoViewAtEveryLayout)
{
    std::vector<O> many;
    for (int64_t id = 1; id <= 30; ++id) many.push_back({id, "accepted"});
    push(many, 3);
    // One width per layout: below 900, from 900, and from 1400.
    const struct { int width; int columns; } rows[] = {{800, 0}, {1000, 2}, {1450, 3}};
    for (const auto &r : rows) {
        nav.resize(r.width, 800);
        OrdersScreen::Inputs in;
        // The request comes in with the inputs, before any card has been laid out.
        in.orderId = 25;
        OrdersScreen *screen = open(in);
        screen->scrollController()->setTimings(0, 10);
        ASSERT_TRUE(waitUntil([&] { return screen->scrollController()->hasScrolled(); })) << r.width;
        EXPECT_EQ(screen->columns(), r.columns);
        EXPECT_TRUE(screen->isHighlighting());
        const QRect card = *screen->cardRect(25);
        const int offset = screen->scrollArea()->verticalScrollBar()->value();
        const int viewport = screen->scrollArea()->viewport()->height();
        // Card and offset are both in the coordinates of the scrolled content, so the whole card
        // is visible when it lies between the offset and the offset plus the height of the
        // viewport.
        EXPECT_GE(card.top(), offset) << r.width;
        EXPECT_LE(card.bottom(), offset + viewport) << r.width;
        ASSERT_NE(screen->cardFor(25), nullptr);
        nav.pop();
        // Carries out pending deferred deletions now. Without this the popped screen could outlive
        // its round and still react during the next one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ScrollToOrderControllerTest, RequestsWhileTheOrderIsMissingShareOneChain)
{
    // Empty stands for an order whose card does not exist yet; giving it a value further down lets
    // the order appear.
    std::optional<QRect> rect;
    int scrolls = 0;
    ScrollToOrderController::Probe probe;
    probe.cardRect = [&](int64_t) { return rect; };
    probe.offset = [] { return 0; };
    probe.viewportHeight = [] { return 600; };
    probe.maxOffset = [] { return 10000; };
    // The card's top of 2000, plus half its height of 200, minus half the viewport of 600: 1800,
    // well inside the range of 10000.
    probe.scrollTo = [&](int target) { ++scrolls; EXPECT_EQ(target, 2000 + 100 - 300); };
    ScrollToOrderController c(probe);
    c.setTimings(5, 5);
    for (int i = 0; i < 20; ++i) c.request(7);
    waitUntil([&] { return c.attempts() >= 3; });
    EXPECT_TRUE(c.isPending());
    const int attempts = c.attempts();
    spin(30);
    // One chain: about one attempt per 10 ms, not twenty.
    EXPECT_LT(c.attempts() - attempts, 8);
    rect = QRect(0, 2000, 300, 200);
    ASSERT_TRUE(waitUntil([&] { return c.hasScrolled(); }));
    // Once the scroll is done, repeated requests for the same order must not pull the list back;
    // the count stays at one and nothing is left pending.
    for (int i = 0; i < 5; ++i) c.request(7);
    spin(30);
    EXPECT_EQ(scrolls, 1);
    EXPECT_FALSE(c.isPending());
}

TEST_F(OrdersScreenTest, DetailsPageFollowsTheLiveOrder)
{
    push({{1, "placed", QStringLiteral("table"), 70, QStringLiteral("05")}}, 2);
    // A copy taken while the order is placed. The page starts from it and then has to follow the
    // provider, since this copy does not change.
    Order opened = orders->orders()[0];
    OrderDetailsScreen page(*orders, *tables, opened);
    ASSERT_NE(page.button(QStringLiteral("Accept Order")), nullptr);
    page.button(QStringLiteral("Accept Order"))->click();
    ASSERT_TRUE(waitUntil([&] { return page.shownOrder().status == QLatin1String("accepted"); }));
    // Brings the page up to date at once. Buttons are asked for by text after each rebuild, so no
    // pointer to an earlier button is kept.
    page.rebuildNow();
    EXPECT_EQ(page.button(QStringLiteral("Accept Order")), nullptr);
    ASSERT_NE(page.button(QStringLiteral("Mark as Paid")), nullptr);
    // Accepting put the placed items on the stove.
    ASSERT_NE(page.button(QStringLiteral("Ready to Serve")), nullptr);
    // The table is named by its number.
    bool tableShown = false;
    // All summary values share one object name, so the row is told by its "rowLabel" property. The
    // number "05" is expected, not the id 70.
    for (QLabel *l : page.findChildren<QLabel *>(QStringLiteral("summaryValue")))
        if (l->property("rowLabel").toString() == QLatin1String("Table")) tableShown = l->text() == QLatin1String("05");
    EXPECT_TRUE(tableShown);
    // Order actions are off while the order's change is out.
    backend.delayMs = 200;
    orders->updateOrderStatus(1, QStringLiteral("paid"));
    page.rebuildNow();
    // The button stays on the page and is disabled; a missing one would crash here.
    EXPECT_FALSE(page.button(QStringLiteral("Mark as Paid"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !orders->isOrderLoading(1); }));
    // When the order leaves the list the page keeps the last one it had.
    ASSERT_TRUE(db.push(kOrders, {}));
    page.rebuildNow();
    EXPECT_EQ(page.shownOrder().id, 1);
}

// A double click on an item's action sends one request; the button takes
// presses again once the answer is in.
TEST_F(OrdersScreenTest, DetailsPageSendsOneItemRequestPerPress)
{
    push({{1, "accepted", QStringLiteral("table"), 70, QStringLiteral("05")}}, 1);
    auto *page = new OrderDetailsScreen(*orders, *tables, orders->orders()[0]);
    nav.push(page);
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    QPushButton *start = page->button(QStringLiteral("Start Cooking"));
    ASSERT_NE(start, nullptr);
    backend.delayMs = 200;
    // Starts the count from zero, so the two presses alone are measured.
    backend.requests.clear();
    start->click();
    start->click();  // the second press of a double click
    // Lets the page react to the running request. The button is then looked up again, as the one
    // pressed may have been replaced.
    QCoreApplication::processEvents();
    ASSERT_EQ(backend.requests.size(), 1u);
    EXPECT_EQ(backend.requests[0].path, QStringLiteral("orders/1/items/100/update_status/"));
    EXPECT_EQ(backend.requests[0].body["status"], "preparing");
    QPushButton *busy = page->button(QStringLiteral("Start Cooking"));
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return orders->getOrderItems(1)[0].status == QLatin1String("preparing"); }));
    QPushButton *next = nullptr;
    // Waits for the new label and the enabled state together: the item's status can have changed
    // before the button accepts presses.
    ASSERT_TRUE(waitUntil([&] {
        next = page->button(QStringLiteral("Ready to Serve"));
        return next && next->isEnabled();
    }));
    EXPECT_EQ(backend.requests.size(), 1u);
    next->click();
    // The count is read without waiting, so the request has to go out during the press itself.
    // TearDown waits for its answer.
    EXPECT_EQ(backend.requests.size(), 2u);
}

// Long names, many items, light and dark, at the three layouts; the pictures
// go to QUORVEL_SCREENSHOT_DIR when it is set (for looking at them).
TEST_F(OrdersScreenTest, RendersLongNamesAndManyItemsAtEveryWidthInBothThemes)
{
    std::vector<O> list = {{1, "accepted", QStringLiteral("table"), 70, QStringLiteral("05")}, {2, "placed", QStringLiteral("delivery")},
                           {3, "paid", QStringLiteral("pickup"), 71, QStringLiteral("OWNER")}, {4, "cancelled", QStringLiteral("table")}};
    std::vector<StoredDocument> d;
    for (const O &o : list) d.push_back(orderDoc(o));
    ASSERT_TRUE(db.push(kOrders, d));
    for (const O &o : list) {
        std::vector<StoredDocument> items;
        for (int i = 0; i < 7; ++i)
            items.push_back(itemDoc(o.id * 100 + i, o.id, i % 3 ? QStringLiteral("preparing") : QStringLiteral("served"),
                                    QStringLiteral("Paneer Butter Masala with Extra Butter and Garlic Naan Basket %1").arg(i)));
        db.push(itemsKey(o.id), items);
    }
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    for (bool dark : {false, true}) {
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        for (int width : {800, 1000, 1300}) {
            nav.resize(width, 900);
            OrdersScreen *screen = open();
            QApplication::processEvents();
            ASSERT_NE(screen->cardFor(1), nullptr);
            // All three widths are below 1400, so the grid has two columns at 1000 and 1300, and
            // 800 keeps the layout without columns.
            EXPECT_EQ(screen->columns(), width >= 900 ? 2 : 0);
            const QImage shot = nav.grab().toImage();
            EXPECT_FALSE(shot.isNull());
            if (!dir.isEmpty())
                shot.save(QStringLiteral("%1/orders-%2-%3.png").arg(dir).arg(width).arg(dark ? "dark" : "light"));
            if (width == 1300 && !dir.isEmpty()) {
                screen->cardFor(1)->setData(screen->cardFor(1)->data());
                auto *page = new OrderDetailsScreen(*orders, *tables, orders->filteredOrders()[0]);
                nav.push(page);
                QApplication::processEvents();
                nav.grab().toImage().save(QStringLiteral("%1/details-%2.png").arg(dir).arg(dark ? "dark" : "light"));
                // Removes the details page first, so that the pop after this block takes the
                // orders screen in either case.
                nav.pop();
            }
            nav.pop();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The theme applies to the whole application, so the last dark round must not carry over into
    // other tests.
    AppTheme::apply(AppTheme::lightTheme());
}

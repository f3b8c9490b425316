// The Orders tab on the live path: a quick bill made through the local back
// end reaches the emulator, our Listen stream and the screen; the card's
// buttons change the order through the same back end.
#include "app/api/api_client.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/order_card_presenter.h"
#include "app/screens/orders/orders_screen.h"
#include "app/screens/tables/table_card.h"
#include "app/screens/tables/tables_screen.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/shell/wait.h"
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Sends the press and release straight to the widget, in its own coordinates, so no window system
// takes part and the handlers have run by the time this returns.
void click(QWidget *w, QPoint pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // A release reports the buttons still held after it, hence NoButton here while the press
    // carries LeftButton in both places.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The button that shows `text` (a button's own text doubles a shown "&").
QPushButton *overlayButton(QWidget *host, const QString &text)
{
    // QPushButton::text() returns the string as it was set, with its doubled ampersand: "Serve &
    // Mark Paid" has to be compared as "Serve && Mark Paid" or it would not match.
    const QString escaped = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (ModalOverlay *o : ModalOverlay::openOverlays(host))
        for (QPushButton *b : o->findChildren<QPushButton *>())
            if (b->text() == escaped)
                return b;
    // Null when no open overlay shows such a button; the caller has to check before clicking.
    return nullptr;
}

// Picks the recorded requests that change a status, of items and of whole orders alike, and keeps
// their recorded order so that a test can check which came first.
std::vector<TestJson> statusCalls(const LocalBackend &backend)
{
    std::vector<TestJson> out;
    for (const TestJson &r : backend.requests())
        if (r["path"].get<std::string>().find("update_status") != std::string::npos)
            out.push_back(r);
    return out;
}

}  // namespace

// Walks one order from placed to paid. Each step acts through the card or REST and then polls
// until the change has come back through the emulator, because a back-end call returning does not
// mean the screen has it yet.
TEST(OrdersEndToEnd, QuickBillAppearsAndTheKitchenTakesItToPaid)
{
    const QString host = firestoreEmulatorHost();
    ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString token = backend.signIn();
    ASSERT_FALSE(token.isEmpty());
    Animations::setEnabled(false);

    ApiClient api(backend.baseUrl());
    api.setToken(token);
    api.setOrganizationSlug(QStringLiteral("demo"));
    ApiClientBackendCalls calls(api);
    // The project comes from the back end, so the listener reads the same documents the back end
    // writes.
    firestore::FirestoreDocumentDatabase db(DocumentDatabaseSettings{backend.firestoreProject(), QStringLiteral("(default)"), host, false, {}});
    FixedSessionPreferences prefs;
    // The slug has to match the one given to the API client above, or calls and listeners would
    // concern different organizations.
    prefs.slug = QStringLiteral("demo");
    prefs.orgId = 1;
    RecordingNotificationSink sink;
    // The providers keep to pointers handed in here; database, calls, preferences and sink are
    // declared earlier and so are destroyed after them.
    OrderProvider orders(&db, &calls, &prefs, &sink);
    TableProvider tables(&db, &calls, &prefs);
    QCoro::waitFor(orders.initialize(1));
    // The bill below is written only once the orders query has answered: the
    // emulator can miss a write that lands while a query is being set up.
    ASSERT_TRUE(waitUntil([&] { return !orders.isFirstLoad(); }, 30000));

    Navigator nav;
    nav.resize(800, 900);
    nav.show();
    auto *screen = new OrdersScreen(orders, tables, nullptr, {});
    nav.push(screen);

    // Two of product 1 and one of product 2 make two order lines, which is the count the wait
    // below looks for.
    const HttpResult bill = backend.call("POST", QStringLiteral("orders/quick_bill/"),
        TestJson{{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}, TestJson{{"product_id", 2}, {"quantity", 1}}})},
                 {"order_type", "table"}, {"table_narrative", "Table 01"}}, token);
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    const int64_t orderId = bill.json()["order_id"].get<int64_t>();
    // The order and its items are separate documents, so a card can exist before its lines do;
    // waiting for both items makes the indexing below valid.
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(orderId) && screen->cardFor(orderId)->data().items.size() == 2; }, 30000));
    OrderCard *card = screen->cardFor(orderId);
    const QString status = card->data().order.status;

    // A placed order is accepted from its card; an accepted one goes on.
    if (status == QLatin1String("placed")) {
        click(card, card->actionRect(QStringLiteral("accepted")).center());
        // The card is fetched anew on each poll, so the check does not rely on an earlier pointer
        // outliving an update.
        ASSERT_TRUE(waitUntil([&] { return screen->cardFor(orderId)->data().order.status == QLatin1String("accepted"); }, 30000));
    }
    // Both paths meet here: a bill that began as placed has been accepted by the click, and one in
    // any other state stops the test.
    ASSERT_EQ(screen->cardFor(orderId)->data().order.status, QStringLiteral("accepted"));

    // An item change made elsewhere (straight through REST) shows on the card.
    const int64_t first = screen->cardFor(orderId)->data().items[0].id;
    // Items are followed by id from here on, not by position. The first is served by hand; the
    // second is left alone so that paying still has something to serve.
    const int64_t second = screen->cardFor(orderId)->data().items[1].id;
    const HttpResult ready = backend.call("POST", QStringLiteral("orders/%1/items/%2/update_status/").arg(orderId).arg(first),
                                          TestJson{{"status", "ready"}, {"auto_transition", false}}, token);
    ASSERT_EQ(ready.status, 200) << ready.body.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        for (const OrderItem &i : screen->cardFor(orderId)->data().items)
            if (i.id == first) return i.status == QLatin1String("ready");
        return false;
    }, 30000));

    // "Mark Served" on the first item, through the card.
    card = screen->cardFor(orderId);
    // The REST call above also has update_status in its path. Without clearing, it would be
    // counted with the three requests checked at the end.
    backend.clearRequests();
    click(card, card->indicatorRect(first).center());
    ASSERT_TRUE(waitUntil([&] {
        for (const OrderItem &i : orders.getOrderItems(orderId))
            if (i.id == first) return i.status == QLatin1String("served");
        return false;
    }, 30000));

    // "Mark as Paid" serves the rest, then pays.
    card = screen->cardFor(orderId);
    click(card, card->actionRect(QStringLiteral("paid")).center());
    // Looked up without waiting, so the card must open its confirmation while the click is being
    // handled.
    QPushButton *serve = overlayButton(&nav, QStringLiteral("Serve & Mark Paid"));
    ASSERT_NE(serve, nullptr);
    serve->click();
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(orderId) && screen->cardFor(orderId)->data().order.status == QLatin1String("paid"); }, 30000));
    const auto sent = statusCalls(backend);
    // Exactly three: the first item served from its indicator, the second served by the
    // confirmation, then the order paid. The indices check that payment comes after the last item
    // is served.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0]["path"].get<std::string>().find(QStringLiteral("items/%1/").arg(first).toStdString()), std::string::npos);
    EXPECT_NE(sent[1]["path"].get<std::string>().find(QStringLiteral("items/%1/").arg(second).toStdString()), std::string::npos);
    EXPECT_EQ(sent[1]["json"]["auto_transition"], true);
    EXPECT_EQ(sent[2]["json"]["status"], "paid");
    // The paid order may arrive before its items' changes, so the items get a wait of their own.
    ASSERT_TRUE(waitUntil([&] {
        const auto items = orders.getOrderItems(orderId);
        return std::all_of(items.begin(), items.end(), [](const OrderItem &i) { return i.status == QLatin1String("served"); });
    }, 30000));
    // The switch is static and outlives this test, so it is put back for the tests that follow in
    // the same process.
    Animations::setEnabled(true);
}

// An order and its line written with amounts no bill can hold (a damaged or
// hostile document): the Orders tab and the table's card draw "₹—" where the
// figure would be, and the program runs on.
TEST(OrdersEndToEnd, AmountsBeyondAnyBillShowWithoutAFigure)
{
    const QString host = firestoreEmulatorHost();
    ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
    // The process id keeps concurrent runs in separate projects; the wipe clears documents left by
    // an earlier process with the same id.
    FirestoreRest rest(QStringLiteral("huge-amounts-%1").arg(QCoreApplication::applicationPid()), host);
    ASSERT_TRUE(rest.wipe());
    Animations::setEnabled(false);
    // Firestore's REST form carries integers as strings and doubles as numbers: 7 becomes
    // {"integerValue": "7"}.
    auto integer = [](int64_t v) { return TestJson{{"integerValue", std::to_string(v)}}; };
    auto real = [](double v) { return TestJson{{"doubleValue", v}}; };
    auto text = [](const char *v) { return TestJson{{"stringValue", v}}; };
    const TestJson now{{"timestampValue", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so even the whole rupees do
    // not fit one.
    ASSERT_TRUE(rest.write(QStringLiteral("orders/acme/orders/7"),
        {{"id", integer(7)}, {"order_number", integer(1007)}, {"organization_id", integer(1)}, {"status", text("accepted")},
         {"user_name", text("Asha")}, {"order_type", text("delivery")}, {"total_amount", real(1e19)},
         {"delivery_charge", real(1e19)}, {"final_amount", real(1e19)}, {"table_id", integer(5)}, {"created_on", now}}));
    ASSERT_TRUE(rest.write(QStringLiteral("orders/acme/orders/7/items/70"),
        {{"id", integer(70)}, {"order_id", integer(7)}, {"product_name", text("Tea")}, {"status", text("placed")},
         {"quantity", integer(1)}, {"unit_price", real(1e19)}, {"line_total", real(1e19)}, {"created_on", now}}));
    // Table 5 names order 7 as its active order and the order names table 5, which ties the amount
    // to the table's card. The empty arrayValue stands for an empty list.
    ASSERT_TRUE(rest.write(QStringLiteral("tables/acme/tables/5"),
        {{"id", integer(5)}, {"organization_id", integer(1)}, {"table_number", text("5")}, {"capacity", integer(4)},
         {"is_occupied", TestJson{{"booleanValue", true}}}, {"has_active_orders", TestJson{{"booleanValue", true}}},
         {"active_order_id", integer(7)}, {"upcoming_reservations", TestJson{{"arrayValue", TestJson::object()}}}}));

    firestore::FirestoreDocumentDatabase db(
        DocumentDatabaseSettings{rest.project(), QStringLiteral("(default)"), host, false, {}});
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("acme");
    prefs.orgId = 1;
    FakeBackendCalls calls;
    RecordingNotificationSink sink;
    OrderProvider orders(&db, &calls, &prefs, &sink);
    TableProvider tables(&db, &calls, &prefs);
    // The documents already exist when the listeners start, so they belong to the first answer and
    // no write can fall into the query's set-up.
    QCoro::waitFor(orders.initialize(1));
    QCoro::waitFor(tables.initialize());
    ASSERT_TRUE(waitUntil([&] { return orders.getOrderItems(7).size() == 1 && tables.tables().size() == 1; }, 30000));

    Navigator nav;
    nav.resize(1300, 900);
    nav.show();
    auto *screen = new OrdersScreen(orders, tables, nullptr, {});
    nav.push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->cardFor(7) != nullptr; }, 30000));
    OrderCard *card = screen->cardFor(7);
    card->grab();  // draws every line of the card
    // Checks the wording as text, since the grabbed picture cannot be compared easily; the totals
    // are worked out by the provider for order 7.
    const OrderCardPresenter::InfoLines lines =
        OrderCardPresenter::infoLines(card->data().order, orders.calculateOrderTotals(7));
    EXPECT_EQ(lines.final, QStringLiteral("Final: ₹—"));
    EXPECT_TRUE(lines.second.contains(QStringLiteral("Delivery: ₹—"))) << lines.second.toStdString();

    TabArgs args;
    TablesScreen::Context context{&tables, &orders, [] { return true; },
                                  [] { return std::optional<QString>(QStringLiteral("acme")); }};
    auto *tablesScreen = new TablesScreen(context, args);
    nav.push(tablesScreen);
    ASSERT_TRUE(waitUntil([&] { return tablesScreen->cards().size() == 1; }, 30000));
    TableCard *table = tablesScreen->cards().front();
    // The tables screen can show the card before its order panel is filled, so last() is only
    // taken once there is text.
    ASSERT_TRUE(waitUntil([&] { return !table->orderPanelTexts().isEmpty(); }, 30000));
    EXPECT_EQ(table->orderPanelTexts().last(), QStringLiteral("₹—"));
    tablesScreen->grab();
    // Done while the database and both screens still exist.
    orders.clearAllData();
    tables.clearAllData();
}

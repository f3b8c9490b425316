// The Tables tab on the real holders: the local back end writes the demo
// restaurant into the Firestore emulator, our Firestore client brings it back
// live, and the add/edit dialog talks to the back end over HTTP.
#include "app/api/api_client.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/tables/add_table_dialog.h"
#include "app/screens/tables/table_card.h"
#include "app/screens/tables/tables_screen.h"
#include "app/theme/app_theme.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/themed_form_field.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the tables screen inside a Navigator and checks both what it shows and what it asks for.
// Edits leave as HTTP calls through the dialog and return through the database the two holders
// read, so a test waits with waitUntil instead of checking straight after an action. The screen's
// two navigation callbacks overwrite `last`, a record of this type, and each message of the snack
// bar host is added to `snacks`. A `tab` of -1 means nothing has been requested yet.
struct Navigation {
    int tab = -1;
    std::optional<int> tableId;
    std::optional<int> orderId;
    bool menu = false;
};

// The holders keep raw pointers to the database, the calls, the preferences and the sink, and the
// screen keeps raw pointers to the holders. Members are destroyed in reverse order of declaration,
// so what is pointed to must stay declared above what points to it.
class TablesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString host = firestoreEmulatorHost();
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        LocalBackend &backend = sharedBackend();
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        signInClient();
        // Runs after the sign-in, so that the requests a test looks up later are its own.
        backend.clearRequests();
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{backend.firestoreProject(), QStringLiteral("(default)"), host, false, {}});
        prefs.slug = QStringLiteral("demo");
        prefs.orgId = 1;
        calls = std::make_unique<ApiClientBackendCalls>(globalApiClient());
        tables = std::make_unique<TableProvider>(db.get(), calls.get(), &prefs);
        orders = std::make_unique<OrderProvider>(db.get(), calls.get(), &prefs, &sink);
        nav = std::make_unique<Navigator>();
        // The first test expects four columns at this width; changing it changes that number.
        nav->resize(1000, 760);
        // Keeps messages that snackShown has already taken off the bar. The lambda uses the
        // fixture, and the connection ends when `nav` is destroyed in TearDown.
        QObject::connect(nav->snackBars(), &SnackBarHost::shown, [this](const QString &m) { snacks << m; });
    }
    void TearDown() override
    {
        // The navigator goes first, because the screen pushed on it uses both holders through raw
        // pointers.
        nav.reset();
        tables->clearAllData();
        orders->clearAllData();
        // A test may have left another user's token in the global client, as the staff test does,
        // so the client is signed in anew.
        signInClient();
    }

    TablesScreen *openScreen(bool owner)
    {
        TabArgs args;
        // The record is replaced as a whole, so ids from an earlier request cannot linger and
        // satisfy a later check.
        args.onTabChanged = [this](int tab, std::optional<int> t, std::optional<int> o) { last = {tab, t, o, false}; };
        // Recorded as tab 1 with `menu` set, which tells this callback apart from a plain tab
        // change.
        args.navigateToMenuWithOrder = [this](std::optional<int> t, std::optional<int> o) { last = {1, t, o, true}; };
        TablesScreen::Context c{tables.get(), orders.get(), [owner] { return owner; },
                                [] { return std::optional<QString>(QStringLiteral("demo")); }};
        auto *screen = new TablesScreen(c, args);
        nav->push(screen);
        nav->show();
        return screen;
    }
    // Searches the cards that exist at this moment and gives null when none has that number. Ask
    // again after a table has changed instead of keeping the pointer.
    TableCard *card(TablesScreen *screen, const QString &number)
    {
        for (TableCard *c : screen->cards())
            if (c->table().tableNumber == number)
                return c;
        return nullptr;
    }
    // Waits for the snack bar with `text` and takes it off, so that the next
    // one shows.
    bool snackShown(const QString &text)
    {
        // The condition has a side effect: on a match it hides the message. Another message on
        // show is left alone and the wait goes on.
        return waitUntil([&] {
            const auto current = nav->snackBars()->current();
            if (current && current->message == text) {
                nav->snackBars()->hideCurrent();
                return true;
            }
            return false;
        });
    }
    // Looks at the last open overlay only. The result is null when nothing is open, and also when
    // that overlay holds something other than this dialog.
    AddTableDialog *openDialog()
    {
        const auto overlays = ModalOverlay::openOverlays(nav.get());
        return overlays.isEmpty() ? nullptr : qobject_cast<AddTableDialog *>(overlays.back()->content());
    }
    // Reads the holder, not the cards, and returns a copy that later updates do not alter.
    std::optional<Table> providerTable(const QString &number)
    {
        for (const Table &t : tables->tables())
            if (t.tableNumber == number)
                return t;
        return std::nullopt;
    }

    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    FixedSessionPreferences prefs;
    std::unique_ptr<ApiClientBackendCalls> calls;
    RecordingNotificationSink sink;
    std::unique_ptr<TableProvider> tables;
    std::unique_ptr<OrderProvider> orders;
    std::unique_ptr<Navigator> nav;
    QStringList snacks;
    Navigation last;
};

}  // namespace

TEST_F(TablesScreenTest, OwnerSeesTablesLiveAndACardFollowsAnOrderPlacedOnIt)
{
    await(orders->initialize(1));
    // The bill below is written only once the orders query has answered: the
    // emulator can miss a write that lands while a query is being set up.
    ASSERT_TRUE(waitUntil([&] { return !orders->isFirstLoad(); }));
    TablesScreen *screen = openScreen(true);
    // The screen starts the table holder itself after its first frame.
    ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 6; })) << screen->cards().size();
    EXPECT_TRUE(screen->addButton()->isVisible());
    EXPECT_EQ(screen->statTexts().value(0), "6");
    EXPECT_TRUE(waitUntil([&] { return screen->columns() == 4; })) << screen->columns();
    TableCard *one = card(screen, "01");
    ASSERT_TRUE(one);
    // The callbacks carry ids as int, so the id is converted once for the comparisons below.
    const int tableId = static_cast<int>(one->table().id);
    EXPECT_FALSE(one->blinkingDot());

    // A free table starts a bill for it on the Menu tab.
    one->tap();
    EXPECT_TRUE(last.menu);
    EXPECT_EQ(last.tableId, tableId);
    EXPECT_EQ(last.orderId, std::nullopt);

    // An order placed on the table reaches its card.
    const HttpResult bill = sharedBackend().call(
        "POST", QStringLiteral("orders/quick_bill/"),
        TestJson{{"items", {{{"product_id", 1}, {"quantity", 2}}}}, {"order_type", "table"}, {"table_narrative", "Table 01"}},
        sharedBackend().signIn());
    // The bill was posted straight to the back end, past the screen and its holders, so the card
    // can only learn of it from the data that comes back.
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    const int orderId = bill.json()["order_id"].get<int>();
    ASSERT_TRUE(waitUntil([&] {
        // Looked up on every poll, since the card may be replaced when its table changes.
        TableCard *c = card(screen, "01");
        // The order arrives first, its item a moment later ("0 items" until then).
        return c && c->table().activeOrderId == orderId && c->orderPanelTexts().value(1) == "1 item";
    }));
    one = card(screen, "01");
    EXPECT_TRUE(one->blinkingDot());
    const QStringList panel = one->orderPanelTexts();
    EXPECT_EQ(panel.value(0), QStringLiteral("Order #%1").arg(bill.json()["order_number"].get<int>()));
    // The panel counts lines, not pieces: the bill has one line with quantity 2 and still reads "1
    // item".
    EXPECT_EQ(panel.value(1), "1 item");
    EXPECT_TRUE(panel.value(2).startsWith(QStringLiteral("₹"))) << panel.value(2).toStdString();

    // The same tap that opened the Menu tab for the free table now leads to tab 2 with the running
    // order.
    one->tap();
    EXPECT_FALSE(last.menu);
    EXPECT_EQ(last.tab, 2);
    EXPECT_EQ(last.tableId, tableId);
    EXPECT_EQ(last.orderId, orderId);
    one->printButton()->click();
    EXPECT_EQ(last.tab, 2);
    // Printing passes the order alone, while editing below passes the table as well.
    EXPECT_EQ(last.tableId, std::nullopt);
    EXPECT_EQ(last.orderId, orderId);
    one->editOrderButton()->click();
    EXPECT_TRUE(last.menu);
    EXPECT_EQ(last.tableId, tableId);
    EXPECT_EQ(last.orderId, orderId);

    // Pictures to look at, when asked for.
    const QString shots = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        // A new screen is opened for each brightness, after the theme has been applied, so its
        // cards are built under that theme.
        TablesScreen *fresh = openScreen(true);
        for (int width : {800, 1000, 1300}) {
            nav->resize(width, 760);
            // The size is tested first, so card 01 is looked up only once all six cards exist.
            ASSERT_TRUE(waitUntil([&] { return fresh->cards().size() == 6 && !card(fresh, "01")->orderPanelTexts().isEmpty(); }));
            QCoreApplication::processEvents();
            // The first pass writes tables-800-light.png.
            nav->grab().save(QStringLiteral("%1/tables-%2-%3.png").arg(shots).arg(width).arg(b == Brightness::Dark ? "dark" : "light"));
        }
        fresh->addButton()->click();
        nav->grab().save(QStringLiteral("%1/add-table-%2.png").arg(shots, b == Brightness::Dark ? "dark" : "light"));
        // Closed so that the dialog does not cover the pictures of the next pass.
        ModalOverlay::openOverlays(nav.get()).back()->close();
    }
}

TEST_F(TablesScreenTest, OwnerAddsATableThenClearsItsInformation)
{
    TablesScreen *screen = openScreen(true);
    // At least six, not exactly six: the back end is shared, and table 09 added below is not
    // deleted here.
    ASSERT_TRUE(waitUntil([&] { return screen->cards().size() >= 6; }));

    screen->addButton()->click();
    AddTableDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    // The panel is as tall as its form: it ends just under the buttons.
    QApplication::processEvents();
    auto *submitButton = dialog->findChild<QPushButton *>(QStringLiteral("dialogSubmit"));
    ASSERT_TRUE(submitButton);
    // The gap between the button's lower edge and the dialog's, in the dialog's coordinates. With
    // a dialog 400 px high and the button ending at 376 the gap is 24. A negative gap would mean
    // that the button is cut off.
    const int below = dialog->height() - submitButton->mapTo(dialog, QPoint(0, submitButton->height())).y();
    EXPECT_GE(below, 0);
    EXPECT_LT(below, 48);
    EXPECT_EQ(dialog->capacityField()->text(), "4");
    // Entered untidily on purpose of the check below: "9" is sent as "09" and the padded "  Patio
    // " as "Patio".
    dialog->numberField()->setText("9");
    dialog->capacityField()->setText("3");
    dialog->infoField()->setPlainText("  Patio  ");
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return card(screen, "09") != nullptr; }));
    EXPECT_TRUE(snackShown("Table created successfully"));
    EXPECT_FALSE(openDialog());
    const TestJson created = requestsTo("tables/", "POST").back()["json"];
    EXPECT_EQ(created, (TestJson{{"table_number", "09"}, {"capacity", 3}, {"table_info", "Patio"}}));
    ASSERT_EQ(providerTable("09")->tableInfo, QString("Patio"));

    // Emptying the information sends it empty, and the back end clears it.
    screen->showUpdateTableDialog(*providerTable("09"));
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->infoField()->clear();
    dialog->submit();
    // The holder ends up with no information at all, not with an empty text.
    ASSERT_TRUE(waitUntil([&] { auto t = providerTable("09"); return t && !t->tableInfo; }));
    const TestJson patch = requestsTo(QStringLiteral("tables/%1/").arg(providerTable("09")->id), "PATCH").back()["json"];
    // All three fields are sent although only the information was changed.
    EXPECT_EQ(patch, (TestJson{{"table_number", "09"}, {"capacity", 3}, {"table_info", ""}}));
    EXPECT_TRUE(snackShown("Table updated successfully"));

    // Nothing changed: nothing is sent.
    const size_t patches = requestsTo(QStringLiteral("tables/%1/").arg(providerTable("09")->id), "PATCH").size();
    screen->showUpdateTableDialog(*providerTable("09"));
    openDialog()->submit();
    // The message has to be seen before the requests are counted; by then the dialog has made its
    // decision.
    ASSERT_TRUE(snackShown("No changes to update"));
    EXPECT_FALSE(openDialog());
    EXPECT_EQ(requestsTo(QStringLiteral("tables/%1/").arg(providerTable("09")->id), "PATCH").size(), patches);
}

TEST_F(TablesScreenTest, StaffCannotAddOrEditTables)
{
    const QString staff = sharedBackend().signIn(QStringLiteral("9123456780"));
    // The token decides what the back end allows, and the flag given to openScreen decides what
    // the screen offers. Both have to describe staff.
    globalApiClient().setToken(staff);
    TablesScreen *screen = openScreen(false);
    ASSERT_TRUE(waitUntil([&] { return screen->cards().size() >= 6; }));
    EXPECT_FALSE(screen->addButton()->isVisible());
    // isVisible is also false when a parent is hidden; isVisibleTo shows that the button itself is
    // hidden within the screen.
    EXPECT_FALSE(screen->addButton()->isVisibleTo(screen));

    // The back end refuses a creation; the dialog keeps its entries.
    screen->showAddTableDialog();
    AddTableDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->numberField()->setText("88");
    dialog->submit();
    ASSERT_TRUE(snackShown("You can only create tables in your organization."));
    // The message can show while the dialog is still saving, so its fields and button are checked
    // only after that has ended.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSaving(); }));
    ASSERT_EQ(openDialog(), dialog);
    EXPECT_EQ(dialog->numberField()->text(), "88");
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
    ModalOverlay::openOverlays(nav.get()).back()->close();

    // A refused change: the dialog says so, the tab shows the holder's error
    // until a refresh clears it.
    const Table two = *providerTable("02");
    screen->showUpdateTableDialog(two);
    dialog = openDialog();
    dialog->capacityField()->setText("5");
    dialog->submit();
    ASSERT_TRUE(waitUntil([&] { return screen->isShowingError(); }));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSaving(); }));
    // Only the start of this message is fixed, so the collected texts are searched instead of
    // using snackShown, which needs the full text.
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty() && snacks.back().startsWith("Error updating table: "); }))
        << snacks.join('|').toStdString();
    // Two separate reports of one refusal: the dialog's message begins "Error updating table: ",
    // the tab's text "Failed to update table: ".
    EXPECT_TRUE(screen->errorText().startsWith("Failed to update table: ")) << screen->errorText().toStdString();
    EXPECT_EQ(openDialog(), dialog);
    ModalOverlay::openOverlays(nav.get()).back()->close();
    screen->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isShowingError() && screen->cards().size() >= 6; }));
}

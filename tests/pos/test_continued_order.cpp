// A table's order continued on the Menu tab, as a waiter does it: "Edit
// Order" on the Tables tab, a line cancelled with its ✕ in the bill panel,
// then "Order Details". The bill is one: the dialog, its total and its
// kitchen ticket hold exactly the lines the panel shows. The live orders
// come from the Firestore emulator, which the local back end writes.
#include "app/api/api_client.h"
#include "app/root_view.h"
#include "app/screens/main_screen.h"
#include "app/screens/pos/bill_details_panel.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/screens/tables/table_card.h"
#include "app/screens/tables/tables_screen.h"
#include "app/startup_sequence.h"
#include "app/widgets/animations.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Walks one seeded table order through the real main window and checks that the bill panel, the
// details dialog and the kitchen ticket agree after a line is cancelled. The fixture signs in and
// opens the live-order database; the test then stores the order over HTTP, builds the window and
// drives it by mouse clicks alone. Because orders and dialogs arrive asynchronously, nearly each
// step polls for its result before the next one reads it. The window works on a database the
// fixture owns, so the database has to be created first and released last.
class ContinuedOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = firestoreEmulatorHost();
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("continued-order"));
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{sharedBackend().firestoreProject(), QStringLiteral("(default)"), host, false, {}});
    }
    void TearDown() override
    {
        // A fatal failure before the window is built still ends up here with root null, and
        // overlays() dereferences root.
        if (root) {
            for (ModalOverlay *o : overlays())
                o->close();
        }
        // The window holds a raw pointer to the database, so it goes first.
        root.reset();
        db.reset();
    }

    // Needs a built window. The list is taken afresh on each call, and callers treat its last
    // entry as the topmost dialog.
    QList<ModalOverlay *> overlays() const { return ModalOverlay::openOverlays(root->navigator()->top()); }

    // The fatal assertions return from this helper only, not from the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void clickNav(const QString &label)
    {
        auto *main = qobject_cast<MainScreen *>(root->navigator()->top());
        ASSERT_NE(main, nullptr);
        QWidget *bar = main->bottomBar();
        if (main->isSideBarLayout())
            bar = main->sideBar();
        QWidget *item = bar->findChild<QWidget *>(QStringLiteral("navItem_") + label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The button of the top dialog with this text.
    QPushButton *dialogButton(const QString &text) const
    {
        const auto open = overlays();
        // Null while no dialog is open, which lets a caller poll until the button turns up.
        if (open.isEmpty())
            return nullptr;
        for (QPushButton *b : open.back()->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

    QString host;
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    std::unique_ptr<RootView> root;
};

TEST_F(ContinuedOrder, ALineCancelledInThePanelIsGoneFromTheDetailsTheTotalAndTheTicket)
{
    // An order on table 01 with two lines: 2 × Paneer Tikka (Half), 1 × Paneer Tikka (Full).
    const HttpResult seeded = sharedBackend().call(
        "POST", QStringLiteral("orders/quick_bill/"),
        TestJson{{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}, TestJson{{"product_id", 2}, {"quantity", 1}}})},
                 {"order_type", "table"},
                 {"table_narrative", "Table 01"}},
        globalApiClient().token().value_or(QString()));
    ASSERT_EQ(seeded.status, 201) << seeded.body.toStdString();

    StartupSequence::installScreens();
    root = std::make_unique<RootView>(nullptr, db.get());
    // The wide size matters: the test looks for "billLineCard", the name lines have in the panel's
    // column layout, while the folded card names them "billLineTile".
    root->resize(1366, 768);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));

    // "Edit Order" on the occupied table.
    ASSERT_NO_FATAL_FAILURE(clickNav(QStringLiteral("Tables")));
    QPushButton *edit = nullptr;
    // The screen and its cards are looked up again on each poll, as the table may show as occupied
    // only once the live order has come in. A card may have no edit button, hence the null check
    // before isVisible().
    ASSERT_TRUE(waitUntil([&] {
        auto *tables = root->findChild<TablesScreen *>();
        if (!tables)
            return false;
        for (TableCard *c : tables->cards())
            if (c->table().tableNumber == QLatin1String("01") && c->editOrderButton() && c->editOrderButton()->isVisible())
                edit = c->editOrderButton();
        return edit != nullptr;
    }, 60000)) << "table 01 shows no \"Edit Order\"";
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    MenuScreen *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = root->findChild<MenuScreen *>();
        // Waiting for both seeded lines, not just for the screen, keeps the steps below from
        // acting on a half-filled bill.
        return menu && menu->isVisible() && menu->bill().lines().size() == 2;
    }, 60000)) << "the order's lines did not come into the bill";
    QuickBillDisplay *panel = menu->quickBill();

    // ✕ on the first line, and "Yes, Cancel".
    QWidget *firstCard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The card is matched by the uid of the bill's first line, so the order in which
        // findChildren returns widgets doesn't matter.
        for (QWidget *w : panel->findChildren<QWidget *>(QStringLiteral("billLineCard")))
            if (w->isVisible() && w->property("lineUid").value<quint64>() == menu->bill().lines().front().uid)
                firstCard = w;
        return firstCard != nullptr;
    }));
    auto *cancel = firstCard->findChild<QPushButton *>(QStringLiteral("lineCancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    QPushButton *yes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (yes = dialogButton(QStringLiteral("Yes, Cancel"))) != nullptr; }));
    QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
    auto *count = panel->findChild<QLabel *>(QStringLiteral("headerCount"));
    ASSERT_TRUE(waitUntil([&] { return count->text() == QStringLiteral("1 item"); }, 30000)) << count->text().toStdString();
    // Read only after the header has gone from two lines to "1 item"; earlier it could still be
    // the total of both lines.
    const QString panelTotal = panel->findChild<QLabel *>(QStringLiteral("totalValue"))->text();

    // "Order Details": the same one line and the same total.
    auto *details = panel->findChild<QPushButton *>(QStringLiteral("orderDetailsButton"));
    QTest::mouseClick(details, Qt::LeftButton, {}, details->rect().center());
    BillDetailsPanel *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const auto open = overlays();
        // The cast gives null for an overlay with other content, so polling goes on until the
        // details panel itself is on top.
        return !open.isEmpty() && (dialog = qobject_cast<BillDetailsPanel *>(open.back()->content())) != nullptr;
    }));
    ASSERT_EQ(dialog->shownLines().size(), 1);
    // The survivor must be the bill's own remaining line, by uid: a count of one would also pass
    // with the wrong line left.
    EXPECT_EQ(dialog->shownLines().front().uid, menu->bill().lines().back().uid);
    const QStringList summary = dialog->summaryTexts();
    ASSERT_FALSE(summary.isEmpty());
    // Compared as text, so the dialog must match the panel in formatting as well as in amount.
    EXPECT_EQ(summary.back(), QStringLiteral("Final Amount: ") + panelTotal) << summary.join(QStringLiteral(" | ")).toStdString();

    // Its kitchen ticket lists that line alone.
    auto *kot = dialog->findChild<QPushButton *>(QStringLiteral("previewKot"));
    QTest::mouseClick(kot, Qt::LeftButton, {}, kot->rect().center());
    ModalOverlay *ticket = nullptr;
    // The details dialog stays open underneath, so the ticket is the second overlay.
    ASSERT_TRUE(waitUntil([&] { return overlays().size() == 2 && (ticket = overlays().back()) != nullptr; }));
    QStringList quantities;
    for (QLabel *label : ticket->findChildren<QLabel *>(QStringLiteral("itemQty")))
        quantities << label->text();
    // The two seeded quantities differ, 2 and 1, so this tells the lines apart: a cancelled line
    // still on the ticket would add a "2x" entry, and the wrong line kept would give "2x" alone.
    EXPECT_EQ(quantities, QStringList{QStringLiteral("1x")});
}

}  // namespace

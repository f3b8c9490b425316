// The category management dialog against the local back end over HTTP:
// add, rename and delete with the menu state following (also for a delete
// that ends after the dialog closed), the saved order, the error mapping and
// the drop arithmetic.
#include "app/providers/menu_provider.h"
#include "app/screens/catalogue/category_management_dialog.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The dialog's rules for drops, error texts and sorting are tested as plain static calls; the rest
// runs in a dialog opened over an empty host page. The dialog and the fixture share one
// MenuProvider, so menuHas() and idNamed() show whether a change reached the menu state and not
// just the dialog's own list. Operations are awaited directly, except deletion, which stops for a
// confirmation that answer() clicks. Snack bars are cleared before an action whose message is
// checked, so that lastSnack() cannot return an older one.
class CategoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        menu = std::make_unique<MenuProvider>();
        // The menu is loaded before the dialog opens, so the dialog starts from a provider that
        // already has its categories.
        await(menu->loadProducts(true));
        nav = std::make_unique<Navigator>();
        host = new QWidget;
        nav->push(host);
        nav->resize(1000, 800);
        nav->show();
        ModalOverlay *overlay = CategoryManagementDialog::open(host, *menu);
        ASSERT_TRUE(overlay);
        dialog = qobject_cast<CategoryManagementDialog *>(overlay->content());
        // Waits for the rows and for the end of loading, so that no reload replaces the list while
        // a test works on it.
        ASSERT_TRUE(waitUntil([&] { return !dialog->workingList().isEmpty() && !menu->isLoading(); }));
    }

    // Overlays are closed while the navigator still exists, and the navigator goes before the
    // provider, which the dialog was given by reference.
    void TearDown() override
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
            o->close();
        QCoreApplication::processEvents();
        nav.reset();
        menu.reset();
        sharedBackend().clearFaults();
    }

    // Gives an empty string when no bar is showing, so a missing message fails the comparison
    // instead of dereferencing null.
    QString lastSnack() const
    {
        auto bar = nav->snackBars()->current();
        return bar ? bar->message : QString();
    }

    // The comparison is exact, case included, which is how the rename from "Desserts" to
    // "DESSERTS" can be seen.
    bool menuHas(const char *name) const
    {
        for (const Json &c : menu->categories())
            if (c["category_name"] == name)
                return true;
        return false;
    }

    // Returns -1 when no category has exactly this name.
    int64_t idNamed(const char *name) const
    {
        for (const Json &c : menu->categories())
            if (c["category_name"] == name)
                return c["id"].get<int64_t>();
        return -1;
    }

    void answer(const QString &label)
    {
        const auto open = ModalOverlay::openOverlays(nav.get());
        ASSERT_FALSE(open.isEmpty());
        // The last overlay is the confirmation, opened over the management dialog; looking in the
        // first would search the wrong buttons.
        for (QPushButton *b : open.last()->findChildren<QPushButton *>())
            if (b->text() == label) {
                // Returns right after the click, which can close the dialog whose buttons this
                // list points to.
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<Navigator> nav;
    QWidget *host = nullptr;
    CategoryManagementDialog *dialog = nullptr;
};

}  // namespace

TEST(CategoryRules, DropIndexAndErrorMapping)
{
    // The target is a gap counted before the row is taken out. Moving down, the removal shifts the
    // gap by one, so 0 to 2 ends at 1 and 0 to 3 at 2; moving up, 2 to 0 stays 0.
    const struct {
        int from, target, expected;
    } drops[] = {{0, 2, 1}, {2, 0, 0}, {1, 1, 1}, {0, 3, 2}};
    for (const auto &d : drops)
        EXPECT_EQ(CategoryManagementDialog::dropIndex(d.from, d.target), d.expected) << d.from << "->" << d.target;

    const QString dup = QStringLiteral("A category with this name already exists. Please choose a different name.");
    const QString net = QStringLiteral("Network error. Please check your connection and try again.");
    // The last two rows fix the fall-through: "Timeout" and "Request timed out" do not count as
    // network errors and come out as the prefix followed by the raw text.
    const struct {
        const char *failure;
        QString expected;
    } errors[] = {{"Exception: category already exists", dup},
                  {"duplicate key", dup},
                  {"violates unique constraint", dup},
                  {"category_name is required", QStringLiteral("Category name is required.")},
                  {"network unreachable", net},
                  {"connection timeout", net},
                  {"Timeout", QStringLiteral("Failed to create category: Timeout")},
                  {"Request timed out", QStringLiteral("Failed to create category: Request timed out")}};
    for (const auto &e : errors)
        EXPECT_EQ(CategoryManagementDialog::mapError(QString::fromLatin1(e.failure), QStringLiteral("Failed to create category: ")),
                  e.expected)
            << e.failure;

    // A missing order sorts before 10, so id 9 comes first; the two rows that share 10 are then
    // placed by id, 2 before 5.
    QList<Json> list{Json{{"id", 5}, {"order", 10}}, Json{{"id", 2}, {"order", 10}}, Json{{"id", 9}}};
    const QList<Json> sorted = CategoryManagementDialog::sortedWorkingList(list);
    EXPECT_EQ(sorted[0]["id"], 9);
    EXPECT_EQ(sorted[1]["id"], 2);
    EXPECT_EQ(sorted[2]["id"], 5);
}

TEST_F(CategoryDialogTest, AddRenameAndDeleteWithTheMenuStateFollowing)
{
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("newCategoryField"));
    field->setText(QStringLiteral("   "));
    nav->snackBars()->clear();
    await(dialog->createCategory());
    EXPECT_EQ(lastSnack(), QStringLiteral("Please enter a category name"));
    // Differs from the existing "Starters" in case alone. It is refused before anything is sent,
    // as the empty request list below confirms.
    field->setText(QStringLiteral("starters"));
    nav->snackBars()->clear();
    await(dialog->createCategory());
    EXPECT_EQ(lastSnack(), QStringLiteral("A category with this name already exists. Please choose a different name."));
    EXPECT_TRUE(requestsTo(QStringLiteral("categories/"), "POST").empty());

    // The surrounding spaces are trimmed: the body sent holds "Desserts".
    field->setText(QStringLiteral(" Desserts "));
    nav->snackBars()->clear();
    await(dialog->createCategory());
    const TestJson posts = requestsTo(QStringLiteral("categories/"), "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Json::parse(posts[0]["json"].dump()), Json::parse(R"({"category_name":"Desserts","is_active":true})"));
    EXPECT_TRUE(menuHas("Desserts"));
    EXPECT_EQ(field->text(), QString());
    const int64_t id = idNamed("Desserts");
    // A row's widget is named after the category's id, so this finds the new row in the dialog.
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("cat_%1").arg(id)));

    // Rename: another category's name is refused, a case change of its own is sent.
    nav->snackBars()->clear();
    await(dialog->updateCategory(id, QStringLiteral("BREADS")));
    EXPECT_EQ(lastSnack(), QStringLiteral("A category with this name already exists. Please choose a different name."));
    nav->snackBars()->clear();
    // Ignoring case this equals the category's own name, so the duplicate check has to leave the
    // category itself out.
    await(dialog->updateCategory(id, QStringLiteral("DESSERTS")));
    const TestJson patches = requestsTo(QStringLiteral("categories/%1/").arg(id), "PATCH");
    // One request for both attempts: the refused "BREADS" was not sent.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_TRUE(menuHas("DESSERTS"));

    // Delete: "Cancel" sends nothing; "Delete" removes it everywhere.
    dialog->deleteCategory(id);
    // deleteCategory() is not awaited, because it goes on only after this answer; awaiting it
    // first would block the test.
    answer(QStringLiteral("Cancel"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestsTo(QStringLiteral("categories/%1/").arg(id), "DELETE").empty());
    nav->snackBars()->clear();
    dialog->deleteCategory(id);
    answer(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil([&] { return !menuHas("DESSERTS"); }));
    EXPECT_EQ(lastSnack(), QStringLiteral("Category deleted successfully!"));
}

TEST_F(CategoryDialogTest, ADeleteEndingAfterTheDialogClosedStillUpdatesTheMenuState)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("newCategoryField"))->setText(QStringLiteral("Specials"));
    nav->snackBars()->clear();
    await(dialog->createCategory());
    const int64_t id = idNamed("Specials");
    // idNamed() gives -1 for a missing category, which would put the fault on a path that no
    // request uses.
    ASSERT_GT(id, 0);
    // The delay of 600 ms holds the deletion's answer back long enough for the dialog to be closed
    // first.
    sharedBackend().addFault(TestJson{{"path", QStringLiteral("categories/%1/").arg(id).toStdString()}, {"delay_ms", 600}, {"times", 1}});
    dialog->deleteCategory(id);
    answer(QStringLiteral("Delete"));
    // Close the management dialog while the deletion waits.
    for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
        o->close();
    // From here on only the provider is looked at, since the dialog has been closed.
    ASSERT_TRUE(waitUntil([&] { return !menuHas("Specials"); }));
}

TEST_F(CategoryDialogTest, SaveOrderSendsTheShownOrderAndReloads)
{
    const QList<Json> before = dialog->workingList();
    ASSERT_GE(before.size(), 3);
    // The target is again a gap: dropIndex(0, 3) is 2, so the first row ends as the third.
    dialog->moveRow(0, 3);  // the first row dropped after the third
    const QList<Json> shown = dialog->workingList();
    EXPECT_EQ(shown[2]["id"], before[0]["id"]);
    nav->snackBars()->clear();
    await(dialog->saveReorder());
    const TestJson sent = requestsTo(QStringLiteral("menu/bulk-reorder/"), "POST");
    ASSERT_EQ(sent.size(), 1u);
    // The whole list is expected in the request, not just the moved row, with orders 10, 20, 30
    // and so on.
    Json expected = Json::array();
    for (qsizetype i = 0; i < shown.size(); ++i)
        expected.push_back(Json{{"id", shown[i]["id"]}, {"order", (i + 1) * 10}});
    EXPECT_EQ(Json::parse(sent[0]["json"].dump()), (Json{{"categories", expected}}));
    EXPECT_EQ(lastSnack(), QStringLiteral("Categories order saved"));
    // Checked again after the save, because the reload could have brought the rows back in another
    // order.
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(dialog->workingList()[i]["id"], shown[i]["id"]);
}

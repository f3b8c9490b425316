// The Profile tab's screens against the local back end: profile edit, the
// organization settings, staff management, the unsaved-changes guard and the
// profile menu.
#include "app/providers/organization_provider.h"
#include "app/providers/user_provider.h"
#include "app/services/error_handler_service.h"
#include "app/services/error_presenter.h"
#include "app/screens/account/edit_host_page.h"
#include "app/screens/account/help_support_dialog.h"
#include "app/theme/app_theme.h"
#include "app/screens/account/organization_edit_screen.h"
#include "app/screens/account/organization_edit_widget.h"
#include "app/screens/account/profile_edit_screen.h"
#include "app/screens/account/profile_edit_widget.h"
#include "app/screens/account/profile_menu_screen.h"
#include "app/screens/account/staff_actions_bottom_sheet.h"
#include "app/screens/account/add_staff_dialog.h"
#include "app/screens/account/edit_staff_dialog.h"
#include "app/screens/account/staff_management_widget.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/themed_form_field.h"
#include "app/widgets/toggle_switch.h"
#include "tests/account/account_harness.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Turns the event loop for `ms` (to show that something does NOT happen).
void spin(int ms)
{
    // Without WaitForMoreEvents, processEvents() returns as soon as nothing is pending, so the
    // loop polls until the time is up. The 20 ms bound keeps a steady stream of events from
    // holding one call far past the deadline.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

ThemedFormField *field(QWidget *root, const char *name)
{
    // Searches all descendants by object name, and gives nullptr when none has both the name and
    // the type.
    return root->findChild<ThemedFormField *>(QString::fromLatin1(name));
}

TestJson lastBody(const QString &path, const QByteArray &method)
{
    // Gives the JSON body of the newest matching request, or a null value when there was none, so
    // that a comparison fails instead of reading past an empty list.
    const TestJson list = requestsTo(path, method);
    return list.empty() ? TestJson() : list.back()["json"];
}

QCoro::Task<void> setOrganization(TestJson config)
{
    // `config` is a by-value parameter, so the coroutine keeps its own copy while it is suspended;
    // a reference to a caller's temporary could outlive it.
    OrganizationProvider org;
    co_await org.loadOrganizationData();
    OrganizationProvider::Update u;
    // The record has to be loaded first, since the config built below takes one entry over from
    // it.
    const Json &rec = *org.organizationData();
    u.organizationName = QStringLiteral("Demo Dhaba");
    u.pincode = QStringLiteral("560001");
    // Goes through text to turn the tests' JSON type into the application's.
    u.config = Json::parse(config.dump());
    // The new config is made from the argument alone, so a stored narrative would be absent from
    // the update if it were not copied over.
    if (rec.contains("config") && rec["config"].contains("owner_table_narrative"))
        u.config["owner_table_narrative"] = rec["config"]["owner_table_narrative"];
    co_await org.updateOrganizationData(u);
}

}  // namespace

class ProfileEdit : public AccountTest {};

// Runs one page through refused entries, an accepted save and a save the back end rejects. The
// same two fields are reused throughout, so each part starts from what the part before left in
// them.
TEST_F(ProfileEdit, SaveSendsTrimmedNamesReloadsAndLeavesEditMode)
{
    UserProvider users;
    auto *page = new ProfileEditScreen(users);
    nav->push(page);
    ThemedFormField *first = field(page, "firstNameField");
    ThemedFormField *last = field(page, "lastNameField");
    // The form is filled once the user has been loaded; checks made before that would look at an
    // empty form.
    ASSERT_TRUE(waitUntil([&] { return !first->text().isEmpty(); }));
    EXPECT_FALSE(first->lineEdit()->isEnabled());
    EXPECT_FALSE(field(page, "phoneField")->lineEdit()->isEnabled());

    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    ASSERT_TRUE(page->isEditing());
    // The phone number stays locked in edit mode as well, unlike the two names.
    EXPECT_FALSE(field(page, "phoneField")->lineEdit()->isEnabled());

    struct Case {
        const char *first;
        const char *last;
        const char *message;  // under the failing field; nothing sent
    };
    // The first name is required and measured after trimming, so " A " is one character. The last
    // name is optional, but once given it needs two characters too: "B" is refused, while an empty
    // one is accepted further down.
    const Case refused[] = {
        {" A ", "", "First name must be at least 2 characters"},
        {"", "", "First name is required"},
        {"Asha", "B", "Last name must be at least 2 characters"},
    };
    auto *form = static_cast<ProfileEditWidget *>(page->form());
    for (const Case &c : refused) {
        SCOPED_TRACE(c.message);
        first->setText(QString::fromUtf8(c.first));
        last->setText(QString::fromUtf8(c.last));
        EXPECT_FALSE(await(form->save()));
        // The message may stand under either field; which one depends on the case, and the wording
        // tells them apart.
        EXPECT_TRUE(first->errorText() == QString::fromUtf8(c.message)
                    || last->errorText() == QString::fromUtf8(c.message));
    }
    // The log was emptied in SetUp, so this covers all three refused saves at once.
    EXPECT_TRUE(requestsTo(QStringLiteral("users/update_me/"), "PUT").empty());

    // "  Meera " has to arrive as "Meera". The emptied last name is sent as an empty string
    // instead of being left out, which is how an earlier value gets cleared.
    first->setText(QStringLiteral("  Meera "));
    last->setText(QString());
    EXPECT_TRUE(page->hasUnsavedChanges());
    // From here the log holds just what this save causes, which the order check below relies on.
    sharedBackend().clearRequests();
    page->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isEditing(); }));
    EXPECT_EQ(lastBody(QStringLiteral("users/update_me/"), "PUT"),
              TestJson({{"first_name", "Meera"}, {"last_name", ""}, {"profile_picture", ""}}));
    const TestJson log = sharedBackend().requests();
    // Looks for a GET of the user that comes after the PUT. A GET logged before it does not count,
    // because `putSeen` is still false at that point.
    bool reloadedAfter = false;
    bool putSeen = false;
    for (const TestJson &r : log) {
        const std::string path = r["path"].get<std::string>();
        putSeen = putSeen || path == "users/update_me/";
        reloadedAfter = reloadedAfter || (putSeen && path == "users/me/" && r["method"] == "GET");
    }
    EXPECT_TRUE(reloadedAfter);
    EXPECT_TRUE(anySnack(QStringLiteral("Profile updated successfully")));
    EXPECT_EQ(users.userData()->value("first_name", std::string()), "Meera");
    // What was saved is what the form now compares against.
    EXPECT_FALSE(page->hasUnsavedChanges());

    // A refused update keeps edit mode and the entries.
    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    first->setText(QStringLiteral("Asha"));
    last->setText(QStringLiteral("Rao"));
    // The fault serves one request: the first save below gets the 500, and the second, with the
    // entries untouched, goes through.
    sharedBackend().addFault({{"path", "users/update_me/"}, {"status", 500}, {"times", 1}});
    EXPECT_FALSE(await(form->save()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(first->text(), QStringLiteral("Asha"));
    EXPECT_TRUE(anySnack(QStringLiteral("Failed to update profile: ")));
    EXPECT_TRUE(await(form->save()));
}

class Guard : public AccountTest {
protected:
    // Opens `page`, enters edit mode and makes one change with `change`.
    void editAndGoBack(EditHostPage *page, const std::function<void()> &change)
    {
        // The page must be in edit mode before `change` runs, and the change must be noticed
        // before going back, or no question would be asked. handleBackNavigation() does not wait
        // for the answer, so the helper returns with the question open and the caller presses the
        // button it wants.
        nav->push(page);
        page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
        change();
        ASSERT_TRUE(page->hasUnsavedChanges());
        page->handleBackNavigation();
        ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("Discard")) != nullptr; }));
    }
};

TEST_F(Guard, EveryEditPageLeavesOnlyAfterDiscardOrAnAcceptedSave)
{
    // Both providers are shared by the pages the factories below build and are captured by
    // reference, so they have to outlive them. Loading them here gives the forms data to start
    // with.
    UserProvider users;
    OrganizationProvider org;
    await(users.loadCurrentUser());
    await(org.loadOrganizationData());
    struct Page {
        const char *name;
        // Builds a fresh page for every way of leaving, since a page that has been left cannot be
        // used again.
        std::function<EditHostPage *()> make;
        const char *field;
        QString valid;
        QString invalid;
        QString putPath;
    };
    const Page pages[] = {
        {"profile", [&] { return new ProfileEditScreen(users); }, "firstNameField", QStringLiteral("Asha"),
         QStringLiteral("A"), QStringLiteral("users/update_me/")},
        {"organization", [&] { return new OrganizationEditScreen(org); }, "organization_nameField",
         QStringLiteral("Demo Dhaba"), QStringLiteral(" "), QStringLiteral("organization-crud/update_organization/")},
    };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.name);
        // Waits until the loaded value has arrived, because a late load could otherwise overwrite
        // the entry. The detour over text + "x" makes the last step a real change even when the
        // field already holds the text: "Asha" goes to "Ashax" and back.
        auto setText = [&](EditHostPage *page, const QString &text) {
            ThemedFormField *f = field(page, p.field);
            ASSERT_TRUE(waitUntil([&] { return !f->text().isEmpty(); }));
            f->setText(text + QStringLiteral("x"));
            f->setText(text);
        };
        // No change reported: leaves without a question.
        auto *quiet = p.make();
        nav->push(quiet);
        quiet->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
        // Being in edit mode is not in itself a change, so no overlay may open here.
        quiet->handleBackNavigation();
        EXPECT_EQ(overlayCount(), 0);
        ASSERT_TRUE(waitUntil([&] { return nav->top() != quiet; }));

        // Discard: left, nothing sent.
        sharedBackend().clearRequests();
        auto *discard = p.make();
        editAndGoBack(discard, [&] { setText(discard, p.valid + QStringLiteral(" Two")); });
        overlayButton(QStringLiteral("Discard"))->click();
        // Leaving happens later in the event loop. The pointer is only compared here, since the
        // page may already be gone.
        ASSERT_TRUE(waitUntil([&] { return nav->top() != discard; }));
        EXPECT_TRUE(requestsTo(p.putPath, "PUT").empty());

        // Save with invalid entries: the page stays in edit mode, nothing sent.
        auto *invalid = p.make();
        editAndGoBack(invalid, [&] { setText(invalid, p.invalid); });
        overlayButton(QStringLiteral("Save"))->click();
        // There is no event to wait for when nothing should happen, so the loop is given time in
        // which a wrong request or a wrong exit would show.
        spin(300);
        EXPECT_EQ(nav->top(), invalid);
        EXPECT_TRUE(invalid->isEditing());
        EXPECT_TRUE(requestsTo(p.putPath, "PUT").empty());

        // Save refused by the back end: stays too.
        setText(invalid, p.valid + QStringLiteral(" Three"));
        // The page is the one whose save was just refused, now with a valid entry, so that the
        // refusal comes from the back end this time.
        sharedBackend().addFault({{"path", p.putPath.toStdString()}, {"status", 500}, {"times", 1}});
        invalid->handleBackNavigation();
        ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("Save")) != nullptr; }));
        overlayButton(QStringLiteral("Save"))->click();
        // The logged request shows that the PUT arrived, not that its answer was handled. The time
        // after it lets the 500 reach the page before the checks.
        ASSERT_TRUE(waitUntil([&] { return requestsTo(p.putPath, "PUT").size() == 1; }));
        spin(300);
        EXPECT_EQ(nav->top(), invalid);
        EXPECT_EQ(field(invalid, p.field)->text(), p.valid + QStringLiteral(" Three"));

        // Save accepted: sent, then left.
        invalid->handleBackNavigation();
        ASSERT_TRUE(waitUntil([&] { return overlayButton(QStringLiteral("Save")) != nullptr; }));
        overlayButton(QStringLiteral("Save"))->click();
        ASSERT_TRUE(waitUntil([&] { return nav->top() != invalid; }));
        // One refused and one accepted PUT since the log was cleared before the discard; the save
        // with invalid entries added none.
        EXPECT_EQ(requestsTo(p.putPath, "PUT").size(), 2u);
    }
}

class OrganizationSettings : public AccountTest {};

// Follows one form through refusals by its own rules, a refusal by the back end, an accepted save
// and the clearing of a value. Besides the request it watches the device's own copies of the UPI
// id and the bill footer, which may change only after the back end has accepted.
TEST_F(OrganizationSettings, SaveSendsTheFormAndKeepsUnknownConfigKeys)
{
    // "foo" is a key the form has no field for; it has to come back unchanged in the body of the
    // save.
    await(setOrganization({{"tax_included", true}, {"foo", 3}, {"upi_id", "old@upi"}, {"bill_footer", "Thanks"}}));
    // The device's copies start out equal to the back end's values, so a later difference can come
    // only from a save.
    await(StorageManager::instance().saveOrganizationUpiId(QStringLiteral("old@upi")));
    await(StorageManager::instance().saveOrganizationBillFooter(QStringLiteral("Thanks")));
    // Seeding sends a PUT of its own, which must not count in the checks for "nothing sent".
    sharedBackend().clearRequests();
    OrganizationProvider org;
    auto *page = new OrganizationEditScreen(org);
    nav->push(page);
    auto *form = static_cast<OrganizationEditWidget *>(page->form());
    ASSERT_TRUE(waitUntil([&] { return !form->fieldText("organization_name").isEmpty(); }));
    EXPECT_EQ(form->fieldText("pincode"), QStringLiteral("560001"));
    EXPECT_EQ(form->fieldText("upi_id"), QStringLiteral("old@upi"));
    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    // Filling the form with loaded values must not be taken for a change by the user.
    EXPECT_FALSE(page->hasUnsavedChanges());

    // Refusals by the form's rules: nothing sent, nothing stored.
    struct Refusal {
        const char *key;
        QString text;
    };
    // The rate appears twice because it can fail in two ways: "abc" is no number, while "120" is
    // one but exceeds 100 percent.
    const Refusal refusals[] = {
        {"pincode", QStringLiteral("12345")},
        {"gst_number", QStringLiteral("29abcde1234f1z5")},
        {"max_traffic", QStringLiteral("0")},
        {"wallet_cashback_percentage", QStringLiteral("abc")},
        {"wallet_cashback_percentage", QStringLiteral("120")},
        {"app_primary_color", QStringLiteral("blue")},
    };
    form->setFieldText("is_cashback_enabled", QStringLiteral("true"));  // the cashback values show
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.key);
        // The old text is put back after each round, so that every save fails on its own entry and
        // not on one left by an earlier case.
        const QString before = form->fieldText(r.key);
        form->setFieldText(r.key, r.text);
        // Messages pile up in the list; without clearing it, the text of the case before would
        // satisfy the check.
        snacks.clear();
        EXPECT_FALSE(await(form->save()));
        // The refusal is told, not only marked at a field that may lie out
        // of view.
        EXPECT_TRUE(anySnack(QStringLiteral("Not saved. "))) << snacks.join(QLatin1Char('\n')).toStdString();
        form->setFieldText(r.key, before);
    }
    form->setFieldText("is_cashback_enabled", QStringLiteral("false"));
    EXPECT_TRUE(requestsTo(QStringLiteral("organization-crud/update_organization/"), "PUT").empty());

    // A refused update: the form, its entries and the device's values stay.
    form->setFieldText("organization_name", QStringLiteral("Demo Dhaba Refused"));
    form->setFieldText("upi_id", QStringLiteral("new@upi"));
    form->setFieldText("bill_footer", QStringLiteral("Refused footer"));
    // Unlike the refusals above, these entries pass the form's rules, so the request is sent and
    // it is the answer that fails.
    sharedBackend().addFault({{"path", "organization-crud/update_organization/"}, {"status", 400},
                              {"body", {{"pincode", {"Enter a valid pincode."}}}}, {"times", 1}});
    EXPECT_FALSE(await(form->save()));
    EXPECT_TRUE(page->isEditing());
    EXPECT_EQ(form->fieldText("organization_name"), QStringLiteral("Demo Dhaba Refused"));
    // Index 4 goes with edit mode. The view mode test below finds 3 once the data is shown and 1
    // after a failed load.
    EXPECT_EQ(form->findChild<QStackedWidget *>()->currentIndex(), 4);
    EXPECT_TRUE(anySnack(QStringLiteral("Failed to update organization data: ")));
    EXPECT_EQ(StorageManager::instance().getOrganizationUpiId(), QStringLiteral("old@upi"));
    EXPECT_NE(StorageManager::instance().getOrganizationBillFooter(), QStringLiteral("Refused footer"));

    // Accepted.
    form->setFieldText("organization_name", QStringLiteral("Demo Dhaba"));
    // Two kinds of empty entry meet in this save: an empty traffic limit is left out of the body,
    // while the empty cashback limit is sent as null.
    form->setFieldText("max_traffic", QString());
    form->setFieldText("is_cashback_enabled", QStringLiteral("true"));
    form->setFieldText("wallet_cashback_percentage", QStringLiteral("5"));
    // Typed without "#" and in lower case; it is sent as "#FF5733".
    form->setFieldText("app_primary_color", QStringLiteral("ff5733"));
    sharedBackend().clearRequests();
    EXPECT_TRUE(await(form->save()));
    const TestJson body = lastBody(QStringLiteral("organization-crud/update_organization/"), "PUT");
    EXPECT_EQ(body["organization_name"], "Demo Dhaba");
    EXPECT_FALSE(body.contains("max_traffic"));
    // The config sent holds more than the form's fields: "foo" came from the loaded record and was
    // carried along.
    EXPECT_EQ(body["config"]["foo"], 3);
    EXPECT_EQ(body["config"]["upi_id"], "new@upi");
    EXPECT_EQ(body["config"]["is_cashback_enabled"], true);
    EXPECT_EQ(body["config"]["wallet_cashback_percentage"], 5.0);
    EXPECT_TRUE(body["config"]["wallet_cashback_max_limit"].is_null());
    EXPECT_EQ(body["config"]["app_primary_color"], "#FF5733");
    // This text and the new UPI id were typed before the refused update and not touched since, so
    // finding them here shows that the refusal lost nothing.
    EXPECT_EQ(body["config"]["bill_footer"], "Refused footer");
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(page->hasUnsavedChanges());
    EXPECT_EQ(StorageManager::instance().getOrganizationUpiId(), QStringLiteral("new@upi"));
    EXPECT_EQ(StorageManager::instance().getOrganizationBillFooter(), QStringLiteral("Refused footer"));
    EXPECT_TRUE(anySnack(QStringLiteral("Organization details updated successfully")));

    // An emptied UPI id is removed from the device once saved.
    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    // Emptying is sent as null, so that the back end drops the value as well. The device then
    // reports no value at all, not an empty string.
    form->setFieldText("upi_id", QString());
    EXPECT_TRUE(await(form->save()));
    EXPECT_TRUE(lastBody(QStringLiteral("organization-crud/update_organization/"), "PUT")["config"]["upi_id"].is_null());
    EXPECT_EQ(StorageManager::instance().getOrganizationUpiId(), std::nullopt);
}

// Cashback on, a rate the form refuses, cashback off again, another change:
// the save goes out, and the hidden rate neither blocks it nor is sent.
TEST_F(OrganizationSettings, AHiddenCashbackValueNeverBlocksASave)
{
    // The stored rate of 5 is the value the body must still hold at the end, although 150 is typed
    // in between.
    await(setOrganization({{"is_cashback_enabled", false}, {"wallet_cashback_percentage", 5}, {"bill_footer", "Thanks"}}));
    sharedBackend().clearRequests();
    OrganizationProvider org;
    auto *page = new OrganizationEditScreen(org);
    nav->push(page);
    auto *form = static_cast<OrganizationEditWidget *>(page->form());
    ASSERT_TRUE(waitUntil([&] { return !form->fieldText("organization_name").isEmpty(); }));
    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
    const QString update = QStringLiteral("organization-crud/update_organization/");

    // The rate is checked only while cashback is on, so it has to be on for the refusals below.
    form->setFieldText("is_cashback_enabled", QStringLiteral("true"));
    // The field itself is needed here, because the error text is read from it. Its object name is
    // the key followed by "Field".
    auto *rate = form->findChild<ThemedFormField *>(QStringLiteral("wallet_cashback_percentageField"));
    ASSERT_NE(rate, nullptr);
    struct Case {
        QString typed;
        QString message;
    };
    // "1e19" is far above 100 as a number, yet it is answered by the message about notation, not
    // by the one about the limit: the way a rate is written is judged as well as its size.
    const Case cases[] = {
        {QStringLiteral("150"), QStringLiteral("Must be at most 100")},
        {QStringLiteral("1e19"), QStringLiteral("Enter the rate in digits, like 5 or 2.5")},
        {QStringLiteral("-3"), QStringLiteral("Cannot be negative")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        snacks.clear();
        form->setFieldText("wallet_cashback_percentage", c.typed);
        EXPECT_FALSE(await(form->save()));
        EXPECT_EQ(rate->errorText(), c.message);
        // The message names the field by its label before giving the reason, since the field may
        // lie out of view.
        EXPECT_TRUE(anySnack(QStringLiteral("Not saved. Cashback Rate: ") + c.message))
            << snacks.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(requestsTo(update, "PUT").empty());

    // The order matters: 150 is typed while the field is visible, and then switching cashback off
    // hides it with the bad text still in it. The new footer is the change that must get through.
    form->setFieldText("wallet_cashback_percentage", QStringLiteral("150"));
    form->setFieldText("is_cashback_enabled", QStringLiteral("false"));
    form->setFieldText("bill_footer", QStringLiteral("Visit again"));
    snacks.clear();
    EXPECT_TRUE(await(form->save()));
    ASSERT_EQ(requestsTo(update, "PUT").size(), 1u);
    const TestJson body = lastBody(update, "PUT");
    EXPECT_EQ(body["config"]["bill_footer"], "Visit again");
    EXPECT_EQ(body["config"]["is_cashback_enabled"], false);
    // The hidden 150 is replaced by the stored 5; sending null or leaving the key out would be
    // wrong as well.
    EXPECT_EQ(body["config"]["wallet_cashback_percentage"], 5) << "the refused rate was sent";
    EXPECT_TRUE(anySnack(QStringLiteral("Organization details updated successfully")));
    EXPECT_FALSE(page->isEditing());
}

TEST_F(OrganizationSettings, ViewModeShowsStatusesAndAFailedFirstLoadRetries)
{
    // Seeding comes before the fault because it loads the organization itself and could use up the
    // single failure meant for the screen.
    await(setOrganization({{"tax_included", true}, {"is_cashback_enabled", true}, {"app_primary_color", ""}}));
    sharedBackend().addFault({{"path", "organization-crud/"}, {"method", "GET"}, {"status", 500}, {"times", 1}});
    OrganizationProvider org;
    auto *page = new OrganizationEditScreen(org);
    nav->push(page);
    auto *form = static_cast<OrganizationEditWidget *>(page->form());
    auto *stack = form->findChild<QStackedWidget *>();
    // Index 1 is what a failed first load shows, with the retry button on it. The fault is spent
    // by then, so the retry reaches index 3, the filled view.
    ASSERT_TRUE(waitUntil([&] { return stack->currentIndex() == 1; }));
    form->findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return stack->currentIndex() == 3; }));
    EXPECT_EQ(form->fieldText("organization_name"), QStringLiteral("Demo Dhaba"));
    // A missing label yields an empty text, so the comparison fails with a readable message
    // instead of a null pointer being used.
    auto status = [&](const char *key) {
        QLabel *l = form->findChild<QLabel *>(QString::fromLatin1(key) + QStringLiteral("Status"));
        return l ? l->text() : QString();
    };
    // The UPI id and the footer were left out of the seeded config, while the colour was stored as
    // an empty string. Each is shown as a state in words and not as a blank line.
    EXPECT_EQ(status("upi_id"), QStringLiteral("Not set"));
    EXPECT_EQ(status("tax_included"), QStringLiteral("Yes"));
    EXPECT_EQ(status("is_cashback_enabled"), QStringLiteral("Yes"));
    EXPECT_EQ(status("app_primary_color"), QStringLiteral("Default color"));
    EXPECT_EQ(status("bill_footer"), QStringLiteral("Not set"));
}

class Staff : public AccountTest {};

// Takes one staff member through the whole life of a record: created in a dialog, found by search,
// switched off and on, and deleted. The steps build on each other through `created`, `id` and
// `member`, so their order cannot be changed freely.
TEST_F(Staff, AddEditToggleAndDeleteAgainstTheBackEnd)
{
    auto *staffPage = new StaffManagementWidget(std::optional<int64_t>(1));
    nav->push(staffPage);
    StaffManagementWidget &staff = *staffPage;
    // "Not loading" could also hold before the first load has begun, so a filled list is asked for
    // as well.
    ASSERT_TRUE(waitUntil([&] { return !staff.isLoading() && !staff.staffMembers().empty(); }));
    // Copies the owner's record out of the list, so that it stays usable after the list is loaded
    // again further down. Without an owner the result is null, which the assertion below catches.
    const Json owner = [&] {
        for (const Json &m : staff.staffMembers())
            if (m.value("role", std::string()) == "owner")
                return m;
        return Json();
    }();
    ASSERT_TRUE(owner.is_object());

    // Add: validation first, then the body the back end gets.
    auto *dialog = new AddStaffDialog;
    dialog->phoneField()->setText(QStringLiteral("12345"));
    await(dialog->submit());
    EXPECT_EQ(dialog->phoneField()->errorText(), QStringLiteral("Please enter a valid phone number"));
    // Makes a ten-digit number that differs from run to run, since the back end refuses a phone
    // number it already knows. The clock's last eight digits are padded with zeros: a remainder of
    // 4711 gives "9800004711".
    const QString phone = QStringLiteral("98%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
    dialog->phoneField()->setText(phone);
    dialog->firstNameField()->setText(QStringLiteral(" Ravi "));
    // Stays null until the dialog reports a saved record, so is_object() also tells whether the
    // save went through.
    Json created;
    QObject::connect(dialog, &StaffFormDialog::saved, [&](const Json &r) { created = r; });
    await(dialog->submit());
    ASSERT_TRUE(created.is_object()) << snacks.join(QLatin1Char('\n')).toStdString()
                                     << nav->snackBars()->current().value_or(SnackBar()).message.toStdString();
    // The whole body is compared, which also shows what is not in it: the last name was left empty
    // and its key is missing. The role was not chosen here and goes out as "admin".
    EXPECT_EQ(lastBody(QStringLiteral("users/"), "POST"),
              TestJson({{"phone_number", phone.toStdString()}, {"first_name", "Ravi"}, {"role", "admin"},
                        {"profile_picture", ""}}));
    // The same phone again: refused, the dialog keeps its entries.
    auto *again = new AddStaffDialog;
    again->phoneField()->setText(phone);
    again->firstNameField()->setText(QStringLiteral("Ravi"));
    bool savedAgain = false;
    QObject::connect(again, &StaffFormDialog::saved, [&] { savedAgain = true; });
    await(again->submit());
    EXPECT_FALSE(savedAgain);
    // The button has to be usable again after a refusal, or the user could not try once more.
    EXPECT_TRUE(again->submitButton()->isEnabled());
    delete again;
    delete dialog;

    // Added at the top; search by name and phone.
    const int64_t id = created["id"].get<int64_t>();
    staff.updateStaffInCache(created);  // not in the list yet: nothing changes
    EXPECT_NE(staff.staffMembers().front()["id"], created["id"]);
    staff.showAddStaffDialog();
    ASSERT_EQ(overlayCount(), 1);
    overlayButton(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(overlayCount(), 0);
    // The dialog above ran on its own and not through this page, so the page learns of the new
    // member only by loading again.
    staff.loadStaffMembers(true);
    ASSERT_TRUE(waitUntil([&] { return !staff.isLoading(); }));
    struct Search {
        QString text;
        bool shown;
    };
    // The search ignores case, does not match when only a part of the text fits ("Ravi X"), and
    // finds digits in the middle of a number: mid(2, 6) skips the leading "98" and takes the next
    // six.
    for (const Search &s : {Search{QStringLiteral("RAVI"), true}, Search{QStringLiteral("Ravi X"), false},
                            Search{phone.mid(2, 6), true}}) {
        staff.setSearchText(s.text);
        bool found = false;
        for (const Json &m : staff.filteredStaffMembers())
            found = found || m["id"] == created["id"];
        EXPECT_EQ(found, s.shown) << s.text.toStdString();
    }
    staff.setSearchText(QString());

    // Editing the owner keeps the role "owner".
    auto *edit = new EditStaffDialog(owner);
    edit->firstNameField()->setText(QStringLiteral("Asha"));
    Json updated;
    QObject::connect(edit, &StaffFormDialog::saved, [&](const Json &r) { updated = r; });
    await(edit->submit());
    delete edit;
    ASSERT_TRUE(updated.is_object()) << snacks.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lastBody(QStringLiteral("users/") + QString::number(owner["id"].get<int64_t>()) + QStringLiteral("/"), "PUT")["role"],
              "owner");
    EXPECT_EQ(updated["role"], "owner");

    // Deactivate, activate, delete.
    Json member = created;
    auto onUpdated = [&](const Json &r) { member = r; };
    await(StaffActionsBottomSheet::toggleStaffStatus(&staff, member, onUpdated));
    EXPECT_EQ(member["is_active"], false);
    EXPECT_EQ(requestsTo(QStringLiteral("users/") + QString::number(id) + QStringLiteral("/deactivate/"), "POST").size(), 1u);
    // When the back end fails, the callback must not deliver a changed record, so `member` stays
    // inactive.
    sharedBackend().addFault({{"path", "users/" + std::to_string(id) + "/activate/"}, {"status", 500}, {"times", 1}});
    await(StaffActionsBottomSheet::toggleStaffStatus(&staff, member, onUpdated));
    EXPECT_EQ(member["is_active"], false);
    EXPECT_TRUE(anySnack(QStringLiteral("Failed to activate staff member: ")));
    {
        // A refusal the global handling shows ("Invalid Data") is told once:
        // the sheet adds no message of its own.
        struct Presenter final : ErrorPresenter {
            // Counts the calls; the remaining overrides are there because the interface asks for
            // them.
            int invalidData = 0;
            bool hasMountedContext() const override { return true; }
            void showSessionExpired() override {}
            void showInvalidData(const ApiError &) override { ++invalidData; }
        } presenter;
        ErrorPresenter *before = ErrorHandlerService::instance().presenter();
        ErrorHandlerService::instance().setPresenter(&presenter);
        // Bars still waiting from the failure above would otherwise come up during this part and
        // be recorded as new messages.
        nav->snackBars()->clear();
        snacks.clear();
        // The status makes the difference: the 500 above was told by the sheet's own message,
        // while this 400 goes to the presenter.
        sharedBackend().addFault({{"path", "users/" + std::to_string(id) + "/activate/"}, {"status", 400},
                                  {"body", {{"detail", "Not allowed now"}}}, {"times", 1}});
        await(StaffActionsBottomSheet::toggleStaffStatus(&staff, member, onUpdated));
        // Put back before the block ends, because `presenter` is a local object and the service
        // would be left pointing at a destroyed one.
        ErrorHandlerService::instance().setPresenter(before);
        EXPECT_EQ(member["is_active"], false);
        EXPECT_EQ(presenter.invalidData, 1);
        EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('\n')).toStdString();
    }
    // Both faults are used up, so the same call now succeeds.
    await(StaffActionsBottomSheet::toggleStaffStatus(&staff, member, onUpdated));
    EXPECT_EQ(member["is_active"], true);
    // Stays empty unless the callback runs, so the comparison checks both that it was called and
    // that it got the right id.
    std::optional<int64_t> deleted;
    await(StaffActionsBottomSheet::deleteStaff(&staff, member, [&](int64_t i) { deleted = i; }));
    EXPECT_EQ(deleted, id);
    // Loads again so that the check rests on the back end's list and not on what the page removed
    // by itself.
    staff.loadStaffMembers(true);
    ASSERT_TRUE(waitUntil([&] { return !staff.isLoading(); }));
    for (const Json &m : staff.staffMembers())
        EXPECT_NE(m["id"], created["id"]);

    // The signed-in user's own record offers no deactivate or delete.
    staff.showStaffActions(owner);
    ASSERT_EQ(overlayCount(), 1);
    // Finding "Edit" shows that the sheet is open and its buttons can be found, which gives the
    // two missing buttons below their meaning.
    EXPECT_NE(overlayButton(QStringLiteral("Edit")), nullptr);
    EXPECT_EQ(overlayButton(QStringLiteral("Deactivate")), nullptr);
    EXPECT_EQ(overlayButton(QStringLiteral("Delete")), nullptr);
}

// A staff member with a last name, typed in after the back end refused the
// first try: the dialog keeps its entries and the second try sends the last
// name exactly as typed.
TEST_F(Staff, ALastNameSurvivesARefusedFirstTry)
{
    auto *dialog = new AddStaffDialog;
    nav->push(dialog);
    const QString phone = QStringLiteral("97%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
    // Typed key by key into the line edits, so the text takes the same way as a user's input,
    // which setText() would bypass. The dialog is put on the navigator first so that it is on
    // screen.
    QTest::keyClicks(dialog->phoneField()->lineEdit(), phone);
    QTest::keyClicks(dialog->firstNameField()->lineEdit(), QStringLiteral("Lakshmi"));
    QTest::keyClicks(dialog->lastNameField()->lineEdit(), QStringLiteral("Venkataraman"));
    Json created;
    QObject::connect(dialog, &StaffFormDialog::saved, [&](const Json &r) { created = r; });
    // The method is part of the fault because the same path also serves other requests; only the
    // creation is to fail.
    sharedBackend().addFault({{"path", "users/"}, {"method", "POST"}, {"status", 400},
                              {"body", {{"phone_number", {"Try again"}}}}, {"times", 1}});
    dialog->submitButton()->click();
    // An enabled button alone would also be true before the request starts, and a logged POST
    // alone while the answer is still under way. Together they mark the end of the first try.
    ASSERT_TRUE(waitUntil([&] { return dialog->submitButton()->isEnabled() && !requestsTo(QStringLiteral("users/"), "POST").empty(); }));
    EXPECT_FALSE(created.is_object());
    EXPECT_EQ(dialog->lastNameField()->lineEdit()->text(), QStringLiteral("Venkataraman"));
    // Nothing is typed between the two tries, so the second request can only carry what the dialog
    // kept.
    dialog->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return created.is_object(); })) << snacks.join(QLatin1Char('\n')).toStdString();
    const TestJson posts = requestsTo(QStringLiteral("users/"), "POST");
    ASSERT_EQ(posts.size(), 2u);
    // Both requests are checked: the name must be complete in the first one already, not just
    // after the refusal.
    for (const TestJson &post : posts) {
        EXPECT_EQ(post["json"]["last_name"], "Venkataraman");
        EXPECT_EQ(post["json"]["first_name"], "Lakshmi");
    }
    EXPECT_EQ(created["last_name"], "Venkataraman");
}

TEST_F(Staff, StaffMembersCannotReachTheOwnersEntries)
{
    // Replaces the token of the client that the whole test program shares, which is why the test
    // signs in again at the end.
    globalApiClient().setToken(sharedBackend().signIn(QStringLiteral("9123456780")));
    auto *staffPage = new StaffManagementWidget(std::optional<int64_t>(2));
    nav->push(staffPage);
    StaffManagementWidget &staff = *staffPage;
    ASSERT_TRUE(waitUntil([&] { return anySnack(QStringLiteral("Failed to load staff members: ")); }));
    // Only the beginning of the message is compared. The bar found by the wait above is still in
    // the list, so a second look can match it.
    EXPECT_TRUE(anySnack(QStringLiteral("Failed to load staff members: Exception: You don")))
        << snacks.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(staff.staffMembers().empty());
    // A failed load has to end the loading state too, or the page would seem busy for good.
    EXPECT_TRUE(waitUntil([&] { return !staff.isLoading(); }));
    signInClient();
}

class ProfileMenu : public AccountTest {};

// Checks the menu for each stored role first, then opens the screen as the signed-in user and
// follows the update switch from the click to the stored preference and back into a reopened
// dialog.
TEST_F(ProfileMenu, EntriesFollowTheStoredRoleAndTheSwitchWritesItsPreference)
{
    UserProvider users;
    OrganizationProvider org;
    struct Case {
        const char *role;
        QStringList titles;
    };
    const QStringList everyone = {QStringLiteral("Edit Profile"), QStringLiteral("Notifications"),
                                  QStringLiteral("Printer Settings"), QStringLiteral("Auto Update"),
                                  QStringLiteral("Help & Support")};
    // "Owner" with a capital letter still opens the two owner entries. An empty role gets the same
    // short menu as "admin", so an unknown user is not shown more than staff.
    const Case cases[] = {
        {"Owner",
         {QStringLiteral("Edit Profile"), QStringLiteral("Organization Settings"), QStringLiteral("Staff Management"),
          QStringLiteral("Notifications"), QStringLiteral("Printer Settings"), QStringLiteral("Auto Update"),
          QStringLiteral("Help & Support")}},
        {"admin", everyone},
        {"", everyone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // Stored before the screen is made, since the titles are read right after its
        // construction.
        await(StorageManager::instance().saveString(QStringLiteral("role"), QString::fromLatin1(c.role)));
        ProfileMenuScreen screen(users, org);
        EXPECT_EQ(screen.menuTitles(), c.titles);
    }
    EXPECT_EQ(ProfileMenuScreen::versionLine(QStringLiteral("1.0.18"), QStringLiteral("57")),
              QStringLiteral("Version 1.0.18 (Build 57)"));
    EXPECT_EQ(ProfileMenuScreen::versionLine(QStringLiteral("1.0.18"), QString()), QStringLiteral("Version 1.0.18"));

    auto *screen = new ProfileMenuScreen(users, org);
    nav->push(screen);
    // The screen shows "Unknown User" until the user has been loaded, so the badge is read only
    // after the name has changed.
    ASSERT_TRUE(waitUntil([&] {
        auto *name = screen->findChild<QLabel *>(QStringLiteral("userName"));
        return name && name->text() != QStringLiteral("Unknown User");
    }));
    // The loop above left an empty role in the store, so this badge has to come from the loaded
    // user.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("roleBadge"))->text(), QStringLiteral("OWNER"));
    screen->showAutoUpdateSettings();
    auto *toggle = ModalOverlay::openOverlays(nav).last()->findChild<ToggleSwitch *>();
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();
    // The preference is written after the click returns, hence the wait on the store itself and
    // not on the look of the switch.
    ASSERT_TRUE(waitUntil([&] { return !StorageManager::instance().getWindowsAutoUpdate(); }));
    ASSERT_TRUE(waitUntil([&] { return anySnack(QStringLiteral("Auto update disabled")); }));
    overlayButton(QStringLiteral("Close"))->click();
    // Opened a second time to show that the new switch starts from the stored preference. The
    // overlay is looked up again because the first one was closed.
    screen->showAutoUpdateSettings();
    auto *overlay = ModalOverlay::openOverlays(nav).last();
    EXPECT_FALSE(overlay->findChild<ToggleSwitch *>()->isChecked());
    EXPECT_EQ(overlay->findChild<QLabel *>(QStringLiteral("autoUpdateState"))->text(),
              QStringLiteral("Updates will not be checked automatically"));
}

// Every account screen renders at a narrow and a wide window, light and
// dark; with QUORVEL_SCREENSHOT_DIR set the pictures are written there.
TEST_F(ProfileMenu, ScreensRenderAtNarrowAndWideWidthsInBothThemes)
{
    // The owner's role gives the longest menu, so the pictures show every entry.
    await(StorageManager::instance().saveString(QStringLiteral("role"), QStringLiteral("owner")));
    UserProvider users;
    OrganizationProvider org;
    await(users.loadCurrentUser());
    await(org.loadOrganizationData());
    // Empty when the variable is not set; the screens are then still rendered and checked, but no
    // file is written.
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    struct Screen {
        const char *name;
        std::function<QWidget *()> make;
        bool edit;
    };
    const Screen screens[] = {
        {"profile-menu", [&] { return new ProfileMenuScreen(users, org); }, false},
        {"profile-edit", [&] { return new ProfileEditScreen(users); }, true},
        {"organization-view", [&] { return new OrganizationEditScreen(org); }, false},
        {"organization-edit", [&] { return new OrganizationEditScreen(org); }, true},
        {"staff", [&] { return new StaffManagementWidget(std::optional<int64_t>(1)); }, false},
    };
    for (bool dark : {false, true}) {
        // Applied before the pages are made, so each is built under the theme it is pictured in.
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        for (int width : {800, 1300}) {
            // The harness window passes its new size on to the navigator in its resizeEvent().
            window.resize(width, 820);
            for (const Screen &s : screens) {
                SCOPED_TRACE(s.name);
                QWidget *page = s.make();
                nav->push(page);
                if (s.edit) {
                    // Gives the form time to load before edit mode is entered; the longer wait
                    // below lets the page settle before the picture is taken.
                    spin(300);
                    page->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
                }
                spin(600);
                const QImage shot = window.grab().toImage();
                EXPECT_FALSE(shot.isNull());
                // Names follow screen, theme and width, for example "staff-dark-800.png", so no
                // picture overwrites another.
                if (!dir.isEmpty())
                    shot.save(QStringLiteral("%1/%2-%3-%4.png").arg(dir, QString::fromLatin1(s.name),
                                                                  dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  .arg(width));
                // Each page is taken off again, so that the next one does not lie on top of a
                // growing stack.
                nav->pop();
            }
        }
    }
    // The loop ends with the dark theme, which is not bound to this window and would carry over
    // into later tests.
    AppTheme::apply(AppTheme::lightTheme());
}

// A button reads "&" as the mark of a keyboard shortcut: "Terms &
// Conditions" would show as "Terms _Conditions". Every button of the help
// dialog shows its label as written: no single "&" is left in its text.
TEST(HelpSupportLabels, EveryButtonShowsItsAmpersand)
{
    QWidget window;
    window.resize(800, 700);
    window.show();
    ModalOverlay *overlay = HelpSupportDialog::show(&window, {}, {}, {});
    ASSERT_NE(overlay, nullptr);
    bool sawTerms = false;
    for (QAbstractButton *b : overlay->content()->findChildren<QAbstractButton *>()) {
        QString text = b->text();
        // Doubled marks stand for a literal "&" and are taken out first; a mark that is left would
        // be a shortcut. "Terms && Conditions" leaves none, while "Terms & Conditions" keeps one
        // and fails.
        text.replace(QStringLiteral("&&"), QString());
        EXPECT_FALSE(text.contains(QLatin1Char('&'))) << b->text().toStdString();
        sawTerms = sawTerms || b->text() == QStringLiteral("Terms && Conditions");
    }
    // The loop would also pass with no buttons at all; this makes sure that the label in question
    // was among those checked.
    EXPECT_TRUE(sawTerms);
}

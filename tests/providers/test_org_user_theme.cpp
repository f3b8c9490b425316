// The organization, user and theme holders.
#include "app/api/api_client.h"
#include "app/providers/organization_provider.h"
#include "app/providers/theme_provider.h"
#include "app/providers/user_provider.h"
#include "app/utils/app_exception.h"
#include "app/utils/storage_manager.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the three holders against the shared local back end and a preference store in a scratch
// folder. Each test builds its own holder, awaits a load or change, then compares the holder's
// state with the stored preferences and, where requests matter, with the back end's log. Failures
// are staged as faults, each replacing the answer for one path a set number of times. The back end
// and the store singleton outlive a single test, so the fixture resets both before each one.
class Holders : public ::testing::Test {
protected:
    // A failed assertion here ends the setup, and gtest then skips the test body. The store is
    // reset onto the new folder before it is initialized, and the request log is emptied last so
    // that the tests count their own traffic alone.
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        folder = makeScratchDir(QStringLiteral("holders-store"));
        StorageManager::resetInstance(folder);
        await(StorageManager::instance().initialize());
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
    }
    // The back end is shared, so a fault with uses left would otherwise answer a request of the
    // next test.
    void TearDown() override { sharedBackend().clearFaults(); }
    // Kept so that a test can reach the preference file on disk.
    QString folder;
};

// Counts change notifications from the moment it is built. The connection captures this counter's
// address and lasts as long as the holder, so the counter must stay in place for as long as the
// holder may still emit.
struct Changes {
    int count = 0;
    template <typename Holder>
    explicit Changes(Holder *holder)
    {
        QObject::connect(holder, &Holder::changed, [this] { ++count; });
    }
};

}  // namespace

// Feeds raw records straight to copyToPreferences, with no request involved, and checks what each
// one leaves in the store.
TEST_F(Holders, OrganizationRecordIsCopiedIntoThePreferences)
{
    struct Case {
        const char *name;
        const char *record;
        int64_t id;
        const char *storedName;
        bool taxIncluded;
        // Empty both when the theme was told there is no colour and when it was never called;
        // colourApplied tells the two apart.
        std::optional<QString> colour;  // what the theme receives
        bool colourApplied;
        std::optional<QString> upi;
    };
    // An empty name becomes "Restaurant". The id "x" is no number, so organization_id "42" is used
    // and 42 is stored; with neither, 0 is stored. A missing tax_included counts as true. A
    // missing config still calls the applier, with no colour, while a config of the wrong type
    // does not call it.
    const Case cases[] = {
        {"empty name", R"({"id": 7, "organization_name": "", "config": {"tax_included": false, "app_primary_color": "#112233"}})",
         7, "Restaurant", false, QStringLiteral("#112233"), true, std::nullopt},
        {"id as text", R"({"id": "x", "organization_id": "42", "organization_name": "Dhaba", "config": {}})", 42, "Dhaba", true,
         std::nullopt, true, std::nullopt},
        {"no id at all", R"({"organization_name": "Dhaba", "config": {"upi_id": "dhaba@upi"}})", 0, "Dhaba", true,
         std::nullopt, true, QStringLiteral("dhaba@upi")},
        {"no config", R"({"id": 3, "organization_name": "Cafe"})", 3, "Cafe", true, std::nullopt, true, std::nullopt},
        {"config not an object", R"({"id": 3, "organization_name": "Cafe", "config": "odd"})", 3, "Cafe", true,
         std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps values from the previous one out. The old record written
        // below shows which fields are replaced and which survive: id 1 must give way even to 0.
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("org-copy")));
        await(StorageManager::instance().initialize());
        StorageManager::OrganizationData old;
        old.id = 1;
        old.name = QStringLiteral("Old");
        old.slug = QStringLiteral("old-slug");
        await(StorageManager::instance().saveOrganizationData(old));
        OrganizationProvider org;
        bool applied = false;
        std::optional<QString> colour;
        // The parameter c hides the loop's case here, so the received colour is carried out and
        // compared after the copy.
        org.setPrimaryColorApplier([&](const std::optional<QString> &c) {
            applied = true;
            colour = c;
        });
        await(org.copyToPreferences(Json::parse(c.record)));
        StorageManager &store = StorageManager::instance();
        EXPECT_EQ(store.getOrganizationId(), c.id);
        EXPECT_EQ(store.getOrganizationName(), QString::fromUtf8(c.storedName));
        EXPECT_EQ(store.getTaxIncluded(), c.taxIncluded);
        EXPECT_EQ(store.getOrganizationSlug(), QStringLiteral("old-slug"));  // no slug in the record: kept
        EXPECT_EQ(applied, c.colourApplied);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(store.getOrganizationUpiId(), c.upi);
    }
}

TEST_F(Holders, OrganizationLoadNotifiesOnTheNextTurnAndLoadsOnce)
{
    OrganizationProvider org;
    org.setPrimaryColorApplier([](const std::optional<QString> &) {});
    Changes changes(&org);
    await(org.loadOrganizationData());
    ASSERT_TRUE(org.isLoaded()) << org.error().value_or(QString()).toStdString();
    EXPECT_EQ(org.organizationName(), QStringLiteral("Quorvel Demo Kitchen"));
    EXPECT_EQ(StorageManager::instance().getOrganizationSlug(), QStringLiteral("demo"));
    // Notifications may come on a later turn of the event loop, after the awaited load has
    // returned, so the count is waited for.
    ASSERT_TRUE(waitUntil([&] { return changes.count >= 2; }));
    await(org.loadOrganizationData());
    // Still one request after two loads: a loaded holder answers from the record it has.
    EXPECT_EQ(requestsTo(QStringLiteral("organization-crud/")).size(), 1u);

    sharedBackend().addFault({{"path", "organization-crud/"}, {"status", 500}, {"times", 1}});
    // Without this the holder would count as loaded and never reach the fault.
    org.clearOrganizationData();
    // A failed load does not throw to the caller; it shows only in isLoaded() and error().
    await(org.loadOrganizationData());
    EXPECT_FALSE(org.isLoaded());
    EXPECT_EQ(org.error(), QStringLiteral("Failed to load organization data: Exception: Server error occurred. Please try again later."));
}

TEST_F(Holders, ConfigFieldReadsTheHeldRecord)
{
    OrganizationProvider org;
    org.setPrimaryColorApplier([](const std::optional<QString> &) {});
    // Text is trimmed and compared without regard to case, so " TRUE " is true. The number 1 and
    // the text "1" are true as well; "yes", 2 and an absent field are false.
    const std::pair<Json, bool> cases[] = {{true, true}, {" TRUE ", true}, {"1", true}, {1, true},
                                           {"yes", false}, {2, false}, {nullptr, false}};
    for (const auto &[value, expected] : cases) {
        Json config = {{"owner_table_narrative", "OWNER"}, {"bill_footer", "Thanks"}};
        // The null case leaves the key out altogether, so it tests an absent field and not a null
        // one.
        if (!value.is_null())
            config["tax_included"] = value;
        // The fault serves one load with this record, and the clear below makes the holder ask
        // again.
        sharedBackend().addFault({{"path", "organization-crud/"}, {"status", 200},
                                  {"body", Json{{"id", 1}, {"organization_name", "Demo"}, {"config", config}}.dump()},
                                  {"times", 1}});
        org.clearOrganizationData();
        await(org.loadOrganizationData());
        // The expected value is a JSON boolean, so handing back the raw 1 or "1" would fail.
        EXPECT_EQ(org.getConfigField(QStringLiteral("tax_included")), Json(expected)) << value.dump();
        EXPECT_EQ(org.getConfigField(QStringLiteral("bill_footer")), Json("Thanks"));
        EXPECT_TRUE(org.getConfigField(QStringLiteral("missing")).is_null());
    }
    // The numeric id 1 of the last loaded record is returned as text.
    EXPECT_EQ(org.getOrganizationField(QStringLiteral("id")), QStringLiteral("1"));
    EXPECT_FALSE(org.getOrganizationField(QStringLiteral("nothing")).has_value());
}

TEST_F(Holders, OrganizationUpdateStoresTheFooterOnlyOnceAccepted)
{
    OrganizationProvider org;
    org.setPrimaryColorApplier([](const std::optional<QString> &) {});
    await(org.loadOrganizationData());
    ASSERT_TRUE(org.organizationData().has_value());
    // A copy, since the held record is compared with it after the refusal.
    const Json before = *org.organizationData();
    // Differs from the footer in the update, so the store shows whether the update wrote to it.
    await(StorageManager::instance().saveOrganizationBillFooter(QStringLiteral("Old footer")));

    OrganizationProvider::Update update;
    update.organizationName = QStringLiteral("Quorvel Demo Kitchen");
    update.tagline = QStringLiteral("Fresh every day");
    // Starts from the whole loaded config and changes one entry, so the other settings are sent
    // back as they were.
    update.config = before.value("config", Json::object());
    update.config["bill_footer"] = "Visit again";

    sharedBackend().addFault({{"path", "organization-crud/update_organization/"}, {"status", 400},
                              {"body", R"({"gst_number": ["Enter a valid GSTIN."]})"}, {"times", 1}});
    try {
        await(org.updateOrganizationData(update));
        ADD_FAILURE() << "refused update";
    } catch (const AppException &e) {
        // The exception carries the bare field message, while error() below adds the prefixes.
        EXPECT_EQ(e.message(), "Enter a valid GSTIN.");
    }
    EXPECT_EQ(org.error(), QStringLiteral("Failed to update organization data: Exception: Enter a valid GSTIN."));
    EXPECT_EQ(*org.organizationData(), before);
    EXPECT_EQ(StorageManager::instance().getOrganizationBillFooter(), QStringLiteral("Old footer"));

    // The fault was good for one answer, so the same update now reaches the real handler.
    await(org.updateOrganizationData(update));
    EXPECT_FALSE(org.error().has_value());
    EXPECT_EQ(StorageManager::instance().getOrganizationBillFooter(), QStringLiteral("Visit again"));
    const TestJson body = requestsTo(QStringLiteral("organization-crud/update_organization/")).back()["json"];
    // Unset logo and max_traffic are left out of the body, but an unset address is sent as null.
    EXPECT_FALSE(body.contains("logo"));
    EXPECT_FALSE(body.contains("max_traffic"));
    EXPECT_TRUE(body["address"].is_null());
    EXPECT_EQ(body["tagline"], "Fresh every day");
}

TEST_F(Holders, UserUpdateThenReload)
{
    UserProvider user;
    await(user.loadCurrentUser());
    ASSERT_TRUE(user.isLoaded());
    // Drops the first load from the log, so that entry 0 is the update and entry 1 the reload that
    // follows it.
    sharedBackend().clearRequests();
    await(user.updateCurrentUser(QStringLiteral("Asha"), QStringLiteral("Menon"), QString()));
    const TestJson log = sharedBackend().requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0]["path"], "users/update_me/");
    EXPECT_EQ(log[1]["path"], "users/me/");
    EXPECT_EQ((*user.userData())["last_name"], "Menon");
    EXPECT_FALSE(user.isLoading());

    sharedBackend().addFault({{"path", "users/update_me/"}, {"status", 500}, {"times", 1}});
    // A failed update throws, yet it must end the loading state and keep the earlier record.
    EXPECT_THROW(await(user.updateCurrentUser(QStringLiteral("A"), QString(), QString())), AppException);
    EXPECT_FALSE(user.isLoading());
    EXPECT_EQ((*user.userData())["last_name"], "Menon");

    user.updateUserDataFields(QStringLiteral("Asha"), QStringLiteral("M"), QStringLiteral("https://img/p.png"));
    EXPECT_EQ((*user.userData())["profile_picture"], "https://img/p.png");
    user.clearUserData();
    EXPECT_FALSE(user.userData().has_value());
    user.updateUserDataFields(QStringLiteral("X"), QStringLiteral("Y"));  // no record: nothing
    EXPECT_FALSE(user.userData().has_value());
}

TEST_F(Holders, ThemeModeFromTheStoreAndToggle)
{
    await(StorageManager::instance().saveInt(QStringLiteral("theme_mode"), 2));
    // The probe reports a light platform, so dark can only come from the stored 2.
    ThemeProvider stored([] { return false; });
    // The constructor starts the read of the store without waiting for it.
    ASSERT_TRUE(waitUntil([&] { return stored.isLoaded(); }));
    EXPECT_EQ(stored.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(stored.isDarkMode());

    // With no stored value the mode falls back to System.
    await(StorageManager::instance().removeKey(QStringLiteral("theme_mode")));
    ThemeProvider light([] { return false; });
    ASSERT_TRUE(waitUntil([&] { return light.isLoaded(); }));
    EXPECT_EQ(light.themeMode(), ThemeMode::System);
    EXPECT_FALSE(light.isDarkMode());  // system, and the platform is light
    await(light.toggleTheme());        // from system: always dark
    EXPECT_EQ(light.themeMode(), ThemeMode::Dark);
    // The store holds 2 for dark and 1 for light.
    EXPECT_EQ(StorageManager::instance().getInt(QStringLiteral("theme_mode")), 2);
    await(light.toggleTheme());
    EXPECT_EQ(light.themeMode(), ThemeMode::Light);
    EXPECT_EQ(StorageManager::instance().getInt(QStringLiteral("theme_mode")), 1);
}

namespace {

// The preference file cannot be written (a folder stands in its place): the
// chosen theme still applies for the run and listeners hear of it.
TEST_F(Holders, ThemeAppliesWhenThePreferenceFileCannotBeWritten)
{
    ThemeProvider theme([] { return false; });
    ASSERT_TRUE(waitUntil([&] { return theme.isLoaded(); }));
    const QString file = QDir(folder).filePath(QStringLiteral("preferences.json"));
    // The file may not exist yet, so the result is ignored; the assertion on mkpath proves that
    // the folder took its place.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    // Connected only after the load, so each change below adds exactly one to the count.
    Changes changes(&theme);
    EXPECT_NO_THROW(await(theme.setThemeMode(ThemeMode::Dark)));
    EXPECT_EQ(theme.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(theme.isDarkMode());
    EXPECT_EQ(changes.count, 1);
    EXPECT_NO_THROW(await(theme.toggleTheme()));
    EXPECT_EQ(theme.themeMode(), ThemeMode::Light);
    EXPECT_EQ(changes.count, 2);
}

}  // namespace

// Signing in by one-time code against the local back end, restoring the
// session at the next start, and signing out with loads still running.
#include "app/api/api_client.h"
#include "app/providers/auth_provider.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/providers/menu_provider.h"
#include "app/providers/organization_provider.h"
#include "app/providers/session_registry.h"
#include "app/providers/user_provider.h"
#include "app/services/notification_engine.h"
#include "app/utils/app_exception.h"
#include "app/utils/storage_manager.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"


#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Takes a session through its life: a one-time code is requested and verified, a login or an
// onboarding signs in, a new holder restores the saved state, and sign-out empties it. The steps
// depend on nonces kept inside AuthProvider: sendOtp obtains one for verifyOtp, whose answer
// brings another for the login. They must therefore run in that order on the same object. The
// tests check each step in four places: the holder, the global API client, the preference store
// and the back end's request log.
const QString kOwnerPhone = QStringLiteral("9876543210");

// Takes the place of the global engine, so a test can tell whether signing in asked for the
// onboarding notifications.
class RecordingNotificationEngine : public NotificationEngine {
public:
    int scheduled = 0;
    bool fail = false;
    // The bare co_return makes this a coroutine that finishes at once.
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<void> scheduleOnboardingNotifications() override
    {
        // Counted before the possible throw, so a failing attempt counts too. The exception
        // reaches whoever awaits the task.
        ++scheduled;
        if (fail)
            throw AppException(QStringLiteral("no permission"));
        co_return;
    }
};

// Constant device details let a test compare the login body with known values, whatever machine it
// runs on.
QCoro::Task<AuthProvider::DeviceInfo> fixedDevice()
{
    co_return AuthProvider::DeviceInfo{QStringLiteral("device-abc"), QStringLiteral("POS1"), QStringLiteral("Windows")};
}

class Session : public ::testing::Test {
protected:
    // Starts from a client without a session and an empty store. The engine is installed last and
    // stays owned by the fixture, which lends out only its address.
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signOutClient();
        storeFolder = makeScratchDir(QStringLiteral("session-store"));
        StorageManager::resetInstance(storeFolder);
        await(StorageManager::instance().initialize());
        sharedBackend().clearRequests();
        sharedBackend().clearFaults();
        NotificationEngine::setInstance(&engine);
    }
    void TearDown() override
    {
        // The engine is a member of the fixture, so the global pointer must be dropped before the
        // fixture is destroyed.
        NotificationEngine::setInstance(nullptr);
        sharedBackend().clearFaults();
    }

    // Each call gives a holder with no nonce and no user, which is also how a test plays the next
    // start of the program. The device source has to be set before a login, which sends the device
    // id and type.
    std::unique_ptr<AuthProvider> makeAuth()
    {
        auto auth = std::make_unique<AuthProvider>();
        auth->setDeviceInfoSource(&fixedDevice);
        return auth;
    }

    // send_otp and verify_otp with the code the back end printed.
    Json requestAndVerify(AuthProvider &auth, const QString &phone)
    {
        // Both steps use the same holder because the nonce from the first is kept there for the
        // second.
        await(auth.sendOtp(phone));
        const QString code = sharedBackend().latestCode(phone);
        // EXPECT and not ASSERT: gtest's fatal assertions return without a value, which a function
        // returning Json cannot do.
        EXPECT_FALSE(code.isEmpty());
        return await(auth.verifyOtp(phone, code));
    }

    RecordingNotificationEngine engine;
    // Lets a test open a second store over the same files.
    QString storeFolder;
};

// Counts a holder's change notifications.
struct ChangeCount {
    int count = 0;
    template <typename Holder>
    explicit ChangeCount(Holder *holder)
    {
        // Captures this counter's address, so the counter must not move while the holder can still
        // emit.
        QObject::connect(holder, &Holder::changed, [this] { ++count; });
    }
    void clear() { count = 0; }
};

// Turns the outcome of a call into text that can be compared. An AppException gives its bare
// message, other standard exceptions get the prefix "other: ", and a call that returns normally
// gives "no failure", so a missing exception shows up as a mismatch.
std::string messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppException &e) {
        return e.message().toStdString();
    } catch (const std::exception &e) {
        return std::string("other: ") + e.what();
    }
    return "no failure";
}

}  // namespace

TEST_F(Session, WholeSignInRoadAndRestoreAtTheNextStart)
{
    auto auth = makeAuth();
    ChangeCount spy(auth.get());
    const Json verified = requestAndVerify(*auth, kOwnerPhone);
    EXPECT_EQ(verified["isNewUser"], false);
    ASSERT_TRUE(verified["organizations"].is_array());
    EXPECT_EQ(spy.count, 4);  // start and end of both steps

    // The nonce of the code request goes to verification, the second one to login.
    const TestJson sent = requestsTo(QStringLiteral("organizations/send_otp/"));
    const TestJson verify = requestsTo(QStringLiteral("organizations/verify_otp/"));
    // Exactly one request, which also makes the index 0 below valid.
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(verify[0]["json"]["otp_code"].is_string(), true);

    await(auth->loginWithOrganization(1, kOwnerPhone));
    ASSERT_TRUE(auth->isSignedIn());
    EXPECT_EQ(engine.scheduled, 1);
    const TestJson login = requestsTo(QStringLiteral("organizations/login/"));
    ASSERT_EQ(login.size(), 1u);
    // The login carries the nonce returned by the verification, not the one the verification
    // itself sent.
    EXPECT_EQ(login[0]["json"]["nonce"], verified["nonce"]);
    EXPECT_NE(login[0]["json"]["nonce"], verify[0]["json"]["nonce"]);
    EXPECT_EQ(login[0]["json"]["organization_id"], 1);
    EXPECT_EQ(login[0]["json"]["device_id"], "device-abc");
    // The device source says "Windows"; the request carries it in lower case.
    EXPECT_EQ(login[0]["json"]["device_type"], "windows");

    // Requests now go to the organization with the token.
    EXPECT_EQ(globalApiClient().organizationSlug(), QStringLiteral("demo"));
    StorageManager &store = StorageManager::instance();
    EXPECT_EQ(store.getToken(), auth->token());
    EXPECT_EQ(store.getOrganizationId(), 1);
    EXPECT_EQ(store.getOrganizationSlug(), QStringLiteral("demo"));
    EXPECT_TRUE(store.isAuthenticated());
    EXPECT_EQ(store.getPhoneNumber(), kOwnerPhone);

    // The next start: a new store over the same folder and a new session holder.
    signOutClient();
    // Replaces the store instance, so the reference taken earlier is not used past this point and
    // a new one is fetched below.
    StorageManager::resetInstance(storeFolder);
    auto restarted = makeAuth();
    // No initialize() is awaited on the new store first, so the check has to get at the saved
    // values by itself.
    await(restarted->checkAuthStatus());
    ASSERT_TRUE(restarted->isSignedIn());
    EXPECT_EQ(restarted->user()->id, auth->user()->id);
    ASSERT_TRUE(restarted->user()->organization.has_value());
    EXPECT_EQ(restarted->user()->organization->id, 1);
    // The restored organization has its id but no configuration; that part is not brought back
    // from the store.
    EXPECT_FALSE(restarted->user()->organization->config.has_value());
    EXPECT_EQ(globalApiClient().token(), auth->token());
    sharedBackend().clearRequests();
    // The temporary holder lives until the end of the full expression, so it is still there when
    // the awaited load finishes.
    await(UserProvider().loadCurrentUser());
    EXPECT_EQ(requestsTo(QStringLiteral("users/me/"))[0]["slug"], "demo");

    // A restored session does not know the device id: logout sends nothing.
    // The till's printers stay for the next person; the rest goes.
    StorageManager &restartedStore = StorageManager::instance();
    // Saved before the logout, to show that clearing the session passes over the printers.
    ASSERT_TRUE(await(restartedStore.saveDefaultBillPrinter(QStringLiteral("Counter"), QString(), QStringLiteral("usb"))));
    ASSERT_TRUE(await(restartedStore.saveDefaultKotPrinter(QStringLiteral("Kitchen"), QString(), QStringLiteral("usb"))));
    await(restarted->logout());
    EXPECT_TRUE(requestsTo(QStringLiteral("organizations/logout/")).empty());
    EXPECT_FALSE(restartedStore.isAuthenticated());
    EXPECT_FALSE(restartedStore.getOrganizationId().has_value());
    EXPECT_FALSE(globalApiClient().token().has_value());
    EXPECT_EQ(restartedStore.getDefaultBillPrinterName(), QStringLiteral("Counter"));
    EXPECT_EQ(restartedStore.getDefaultKotPrinterName(), QStringLiteral("Kitchen"));
}

TEST_F(Session, RefusalsBeforeAnyRequest)
{
    auto auth = makeAuth();
    ChangeCount spy(auth.get());
    // No code was requested, so there is no nonce to send.
    EXPECT_EQ(messageOf([&] { await(auth->verifyOtp(kOwnerPhone, QStringLiteral("123456"))); }),
              "Missing nonce. Please resend OTP.");
    // The refused verification still announces its start and its end, giving 2. The refused login
    // below stops before it announces anything.
    EXPECT_EQ(spy.count, 2);
    spy.clear();
    EXPECT_EQ(messageOf([&] { await(auth->loginWithOrganization(1, kOwnerPhone)); }),
              "Missing nonce. Please verify OTP again.");
    EXPECT_EQ(spy.count, 0);
    // The name is blank as well, but the missing verification is reported, so that check comes
    // first.
    EXPECT_EQ(messageOf([&] {
                  AuthProvider::Onboarding d;
                  d.organizationName = QStringLiteral("   ");
                  await(auth->completeOnboarding(d));
              }),
              "OTP verification data missing. Please resend OTP.");
    EXPECT_TRUE(sharedBackend().requests().empty());
}

TEST_F(Session, WrongCodeIsRefusedWithoutEndingAnything)
{
    auto auth = makeAuth();
    await(auth->sendOtp(kOwnerPhone));
    const QString code = sharedBackend().latestCode(kOwnerPhone);
    // Picks a code that cannot be the real one: 111111 if the real one happens to be 000000,
    // otherwise 000000.
    const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    EXPECT_ANY_THROW(await(auth->verifyOtp(kOwnerPhone, wrong)));
    EXPECT_FALSE(auth->isSignedIn());
    // The same code request still verifies with the right code.
    const Json verified = await(auth->verifyOtp(kOwnerPhone, code));
    EXPECT_EQ(verified["isNewUser"], false);
    // Going on to the login shows that the refused attempt left the later steps usable.
    await(auth->loginWithOrganization(1, kOwnerPhone));
    EXPECT_TRUE(auth->isSignedIn());
}

TEST_F(Session, OnboardingANewRestaurant)
{
    auto auth = makeAuth();
    // A number the back end does not know, so the verification reports a new user.
    const QString phone = QStringLiteral("9000000077");
    const Json verified = requestAndVerify(*auth, phone);
    ASSERT_EQ(verified["isNewUser"], true);
    EXPECT_EQ(verified["phoneNumber"], phone.toStdString());

    AuthProvider::Onboarding d;
    // Only spaces: refused before any request. The verification data survives the refusal, since
    // the same holder completes the onboarding below.
    d.organizationName = QStringLiteral("   ");
    d.phoneNumber = phone;
    EXPECT_EQ(messageOf([&] { await(auth->completeOnboarding(d)); }), "Organization name cannot be blank.");
    EXPECT_TRUE(requestsTo(QStringLiteral("organizations/onboard/")).empty());

    // The trailing space is deliberate: it passes the blank check and is sent exactly as typed.
    d.organizationName = QStringLiteral("Dosa Corner ");
    d.firstName = QStringLiteral("Lakshmi");
    d.country = QStringLiteral("India");
    await(auth->completeOnboarding(d));
    ASSERT_TRUE(auth->isSignedIn());
    EXPECT_EQ(engine.scheduled, 1);
    const TestJson body = requestsTo(QStringLiteral("organizations/onboard/"))[0]["json"];
    EXPECT_EQ(body["organization_name"], "Dosa Corner ");
    // An unset last name is left out of the request, while the store afterwards holds it as an
    // empty string.
    EXPECT_FALSE(body.contains("last_name"));
    EXPECT_EQ(StorageManager::instance().getFirstName(), QStringLiteral("Lakshmi"));
    EXPECT_EQ(StorageManager::instance().getLastName(), QString());
}

TEST_F(Session, OnboardingAnswerWithoutTokenIsAFailure)
{
    auto auth = makeAuth();
    const QString phone = QStringLiteral("9000000078");
    requestAndVerify(*auth, phone);
    // A success status without a token: the organization exists, but there is no session to start.
    // The user is told to sign in again, and nothing is saved or scheduled.
    sharedBackend().addFault({{"path", "organizations/onboard/"}, {"status", 201},
                              {"body", R"({"message": "Organization created"})"}, {"times", 1}});
    AuthProvider::Onboarding d;
    d.organizationName = QStringLiteral("Idli House");
    d.phoneNumber = phone;
    EXPECT_EQ(messageOf([&] { await(auth->completeOnboarding(d)); }), "Registration completed. Please sign in again.");
    EXPECT_FALSE(auth->isSignedIn());
    EXPECT_EQ(engine.scheduled, 0);
    EXPECT_FALSE(StorageManager::instance().isAuthenticated());
}

TEST_F(Session, LoginAnswerFaults)
{
    struct Case {
        const char *name;
        const char *body;
        const char *message;  // empty: any failure that is not the fixed text
        // The client is given the token before the user is read, so a failure after that point
        // leaves the token in the client.
        bool clientKeepsToken;
    };
    // With "t-1" and no user, or "t-2" and a user whose organization lacks its configuration, the
    // client already holds the token when the login fails. A missing token or the number 5 fails
    // earlier, so the client has none.
    const Case cases[] = {
        {"no token", R"({"user": null})", "Login failed. Please try again.", false},
        {"token without user", R"({"token": "t-1"})", "Login failed. Please try again.", true},
        {"numeric token", R"({"token": 5, "user": {"id": 1}})", "", false},
        {"user without configuration", R"({"token": "t-2", "user": {"id": 1, "organization": {"id": 1}}})", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left its token in the client, which would spoil the check at
        // the end of this one.
        signOutClient();
        auto auth = makeAuth();
        requestAndVerify(*auth, kOwnerPhone);
        sharedBackend().addFault({{"path", "organizations/login/"}, {"status", 200}, {"body", c.body}, {"times", 1}});
        const std::string message = messageOf([&] { await(auth->loginWithOrganization(1, kOwnerPhone)); });
        // Tests the first character: an empty expected message means only that the call must fail.
        if (*c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_NE(message, "no failure");
        EXPECT_FALSE(auth->isSignedIn());
        EXPECT_EQ(globalApiClient().token().has_value(), c.clientKeepsToken);
        // The engine is shared by all cases, so 0 here also covers the ones before.
        EXPECT_EQ(engine.scheduled, 0);
    }
}

// Sign-out with loads still running: whatever answers later belongs to the
// previous session and must leave every holder empty.
TEST_F(Session, SignOutClearsEveryHolderAndStaleLoadsAreIgnored)
{
    auto auth = makeAuth();
    requestAndVerify(*auth, kOwnerPhone);
    await(auth->loginWithOrganization(1, kOwnerPhone));
    ASSERT_TRUE(auth->isSignedIn());

    UserProvider user;
    OrganizationProvider organization;
    organization.setPrimaryColorApplier([](const std::optional<QString> &) {});
    MenuProvider menu;
    ExpenseProvider expenses;
    ExpenseReportProvider report;
    SessionRegistry registry;
    registry.add(&user, &user);
    registry.add(&organization, &organization);
    registry.add(&menu, &menu);
    registry.add(&expenses, &expenses);
    registry.add(&report, &report);

    // Loaded data first, then slow loads that answer after the sign-out.
    await(menu.loadProducts());
    ASSERT_TRUE(menu.hasData());
    // Each answer is held back for 800 ms, so that the sign-out runs while the loads are still
    // waiting.
    for (const char *path : {"users/me/", "organization-crud/", "products/", "expense/expenses/", "expense/expenses/report/"})
        sharedBackend().addFault({{"path", path}, {"delay_ms", 800}, {"times", 1}});
    bool userDone = false, orgDone = false, menuDone = false, expensesDone = false, reportDone = false;
    // Starts the load without waiting for it. The holder is the context of the callback, so the
    // callback is dropped if the holder is gone. The flag tells that the load has ended, not that
    // its data was kept.
    QCoro::connect(user.loadCurrentUser(), &user, [&] { userDone = true; });
    QCoro::connect(organization.loadOrganizationData(), &organization, [&] { orgDone = true; });
    QCoro::connect(menu.loadProducts(true), &menu, [&] { menuDone = true; });
    QCoro::connect(expenses.loadExpenses({}), &expenses, [&] { expensesDone = true; });
    QCoro::connect(report.loadExpenseReport(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-07")), &report,
                   [&] { reportDone = true; });

    sharedBackend().clearRequests();
    await(registry.signOut([&]() -> QCoro::Task<void> { co_await auth->logout(); }));
    EXPECT_FALSE(auth->isSignedIn());
    // This holder signed in during the same run and knows its device id, so here a logout request
    // is sent, unlike after a restore.
    EXPECT_EQ(requestsTo(QStringLiteral("organizations/logout/")).size(), 1u);
    EXPECT_FALSE(StorageManager::instance().isAuthenticated());

    // Without this wait the checks below could pass merely because no late answer had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return userDone && orgDone && menuDone && expensesDone && reportDone; }));
    // Runs what the finished loads may have left in the event queue before the holders are
    // inspected.
    QCoreApplication::processEvents();
    EXPECT_FALSE(user.userData().has_value());
    EXPECT_FALSE(organization.organizationData().has_value());
    EXPECT_FALSE(menu.hasData());
    EXPECT_TRUE(menu.categories().isEmpty());
    EXPECT_TRUE(expenses.expenses().isEmpty());
    EXPECT_FALSE(report.report().has_value());
    // The late organization answer wrote nothing into the preferences.
    EXPECT_FALSE(StorageManager::instance().getOrganizationId().has_value());
    EXPECT_FALSE(StorageManager::instance().getOrganizationSlug().has_value());
}

TEST_F(Session, AfterA401NoLogoutRequestIsSent)
{
    auto auth = makeAuth();
    requestAndVerify(*auth, kOwnerPhone);
    await(auth->loginWithOrganization(1, kOwnerPhone));
    // The session expired: the client has dropped its token.
    globalApiClient().clearToken();
    sharedBackend().clearRequests();
    SessionRegistry registry;
    // Two sign-outs at once (two 401 answers) end in one.
    int ended = 0;
    // Stands for the work of ending a session. The pause of 200 ms keeps the first run open long
    // enough for the second call to overlap it.
    auto endSession = [&]() -> QCoro::Task<void> {
        ++ended;
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(200);
        co_await wait;  // the second 401 arrives while the first sign-out runs
        co_await auth->logout();
    };
    bool first = false, second = false;
    QCoro::connect(registry.signOut(endSession), &registry, [&] { first = true; });
    // Joins the sign-out already under way: its own work is not run, yet its task still completes
    // and sets the flag.
    QCoro::connect(registry.signOut(endSession), &registry, [&] { second = true; });
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_EQ(ended, 1);
    // The device id is known here, but the token is gone, and without a token no logout request is
    // sent. The local session ends all the same.
    EXPECT_TRUE(requestsTo(QStringLiteral("organizations/logout/")).empty());
    EXPECT_FALSE(auth->isSignedIn());
}

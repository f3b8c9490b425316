// Sign-in by one-time code, tokens and the session endpoints of the local back end.
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"

#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

// Drives sign-in over HTTP against one local back end that the tests of this fixture share. A
// phone number is traded for a nonce and a code, those for a second nonce, and that one for a
// token by logging in or by onboarding a new restaurant. Other tests check refused codes, bad
// phone numbers, bad tokens and logout. State left by one test is there for the next, so each asks
// for its own code or session. The restart test at the end stands outside the fixture and runs its
// own back end.
class BackendSignIn : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture, so the back end is started a single time.
    static void SetUpTestSuite() { s_backend = new LocalBackend(); }
    static void TearDownTestSuite()
    {
        delete s_backend;
        s_backend = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a back
    // end that didn't start.
    void SetUp() override { ASSERT_TRUE(s_backend->isRunning()) << s_backend->startError().toStdString(); }

    LocalBackend &backend() { return *s_backend; }
    // Sends no token, and "_" where signed-in calls can name an organization's slug, since these
    // requests come before any organization is chosen.
    HttpResult post(const QString &path, const TestJson &body) { return backend().call("POST", path, body, {}, QStringLiteral("_")); }

    // send_otp then the code printed for it.
    std::pair<std::string, std::string> requestCode(const std::string &phone)
    {
        const HttpResult sent = post(QStringLiteral("organizations/send_otp/"), {{"phone_number", phone}});
        // EXPECT rather than ASSERT, because gtest's fatal asserts can't be used in a function
        // that returns a value.
        EXPECT_EQ(sent.status, 200) << sent.body.toStdString();
        EXPECT_TRUE(sent.header("Content-Type").contains("charset=utf-8"));
        // A missing nonce becomes an empty string. The code is looked up by phone and is the
        // latest one, so a new request for the same phone replaces what this returns.
        return {sent.json().value("nonce", ""), backend().latestCode(QString::fromStdString(phone)).toStdString()};
    }

    // Static because gtest makes a new fixture object for each test, while the back end has to
    // outlive them.
    static LocalBackend *s_backend;
};

LocalBackend *BackendSignIn::s_backend = nullptr;

TEST_F(BackendSignIn, CodeFromLogSignsTheOwnerIn)
{
    // Walks the whole path: code, verification, login, then a call made with the token.
    const auto [nonce, code] = requestCode("9876543210");
    ASSERT_EQ(code.size(), 6u);
    const HttpResult verified = post(QStringLiteral("organizations/verify_otp/"),
                                     {{"phone_number", "9876543210"}, {"otp_code", code}, {"nonce", nonce}});
    ASSERT_EQ(verified.status, 200) << verified.body.toStdString();
    const TestJson v = verified.json();
    // The user comes as a list here, and for a phone without an account the list is empty, as the
    // onboarding test shows. Login answers with a single object instead.
    ASSERT_TRUE(v["user"].is_array());
    ASSERT_EQ(v["user"].size(), 1u);
    EXPECT_EQ(v["user"][0]["organization_id"], 1);
    EXPECT_EQ(v["user"][0]["organization_slug"], "demo");
    EXPECT_EQ(v["user"][0]["role"], "owner");
    ASSERT_TRUE(v["nonce"].is_string());
    // Verification hands out a fresh nonce, and login has to use this one, not the nonce that came
    // with the code.
    EXPECT_NE(v["nonce"], nonce);

    const HttpResult login = post(QStringLiteral("organizations/login/"),
                                  {{"phone_number", "9876543210"}, {"organization_id", 1}, {"nonce", v["nonce"]},
                                   {"device_id", "dev-1"}, {"device_name", "till"}, {"device_type", "windows"}});
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    const TestJson l = login.json();
    ASSERT_TRUE(l["token"].is_string());
    const TestJson &user = l["user"];
    EXPECT_TRUE(user["id"].is_number_integer());
    EXPECT_EQ(user["role"], "owner");
    EXPECT_EQ(user["organization"]["slug"], "demo");
    EXPECT_TRUE(user["organization"]["config"]["owner_table_narrative"].is_string());
    EXPECT_TRUE(user["organization"]["config"]["tax_included"].is_boolean());

    const QString token = QString::fromStdString(l["token"].get<std::string>());
    // Reading the profile shows that the token really opens a session for this phone.
    const HttpResult me = backend().call("GET", QStringLiteral("users/me/"), nullptr, token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.json()["phone_number"], "9876543210");
    EXPECT_EQ(me.json()["first_name"], "Asha");

    // The second nonce is spent by the login.
    const HttpResult again = post(QStringLiteral("organizations/login/"),
                                  {{"phone_number", "9876543210"}, {"organization_id", 1}, {"nonce", v["nonce"]}});
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json()["message"], "Invalid or expired nonce");
}

TEST_F(BackendSignIn, RefusedCodesAnswer400WithTheMessageTheClientMatches)
{
    const auto [nonce, code] = requestCode("9123456780");
    // Picks a code that is sure to be wrong, even if the real one happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    struct Case { std::string phone, code, nonce, message; };
    // Each case spoils one part and keeps the other two valid, so the message can be tied to that
    // part.
    const std::vector<Case> cases = {
        {"9123456780", wrong, nonce, "Invalid OTP"},
        {"9123456780", code, "no-such-nonce", "Invalid or expired nonce"},
        {"9000000000", code, nonce, "Invalid or expired nonce"},  // the nonce belongs to another phone
    };
    for (const Case &c : cases) {
        const HttpResult r = post(QStringLiteral("organizations/verify_otp/"),
                                  {{"phone_number", c.phone}, {"otp_code", c.code}, {"nonce", c.nonce}});
        EXPECT_EQ(r.status, 400) << c.message;  // never 401: that would end a session
        EXPECT_EQ(r.json()["message"], c.message);
    }
    // After a wrong code the right one still works.
    const HttpResult ok = post(QStringLiteral("organizations/verify_otp/"),
                               {{"phone_number", "9123456780"}, {"otp_code", code}, {"nonce", nonce}});
    // None of the refused tries used up the nonce, and a single wrong code is below the limit of
    // five.
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json()["user"][0]["role"], "admin");
}

TEST_F(BackendSignIn, FiveWrongCodesLockTheNonce)
{
    const auto [nonce, code] = requestCode("9876543210");
    // Chosen so that it can't match the real code by chance, which would sign in instead of
    // counting as a failure.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i)
        post(QStringLiteral("organizations/verify_otp/"), {{"phone_number", "9876543210"}, {"otp_code", wrong}, {"nonce", nonce}});
    // The sixth try carries the right code and is still refused: once locked, the nonce is of no
    // more use.
    const HttpResult r = post(QStringLiteral("organizations/verify_otp/"),
                              {{"phone_number", "9876543210"}, {"otp_code", code}, {"nonce", nonce}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["message"], "Too many attempts");
}

TEST_F(BackendSignIn, CodesAreRandomPerRequest)
{
    // The set drops duplicates, so four equal codes would leave one entry. More than one is
    // enough, as random codes may repeat now and then.
    std::set<std::string> codes;
    for (int i = 0; i < 4; ++i) codes.insert(requestCode("9876543210").second);
    EXPECT_GT(codes.size(), 1u);
}

TEST_F(BackendSignIn, InvalidPhoneGetsAFieldList)
{
    // Five digits, eleven digits, letters among the digits, and nothing at all.
    for (const char *phone : {"12345", "98765432101", "98765abcde", ""}) {
        const HttpResult r = post(QStringLiteral("organizations/send_otp/"), {{"phone_number", phone}});
        EXPECT_EQ(r.status, 400) << phone;
        // The whole body is compared: the field name with a list holding one message, and no other
        // keys.
        EXPECT_EQ(r.json(), (TestJson{{"phone_number", {"Invalid phone number"}}})) << phone;
    }
}

TEST_F(BackendSignIn, MissingOrBadTokenIs401)
{
    const HttpResult none = backend().call("GET", QStringLiteral("users/me/"));
    EXPECT_EQ(none.status, 401);
    // Without a token any text will do as the detail; for a bad token below the exact words are
    // checked.
    EXPECT_TRUE(none.json()["detail"].is_string());
    const HttpResult bad = backend().call("GET", QStringLiteral("users/me/"), nullptr, QStringLiteral("not-a-token"));
    EXPECT_EQ(bad.status, 401);
    EXPECT_EQ(bad.json()["detail"], "Invalid token.");
}

TEST_F(BackendSignIn, OnboardingCreatesARestaurantWithItsCounterTable)
{
    // A phone without an account is sent a code like any other; only the empty user list tells
    // that it is new.
    const auto [nonce, code] = requestCode("9988776655");
    const HttpResult verified = post(QStringLiteral("organizations/verify_otp/"),
                                     {{"phone_number", "9988776655"}, {"otp_code", code}, {"nonce", nonce}});
    ASSERT_EQ(verified.status, 200);
    EXPECT_EQ(verified.json()["user"], TestJson::array());  // a new user

    // A name of spaces alone counts as blank. The refusal must not spend the nonce, since the next
    // call sends the same one.
    const HttpResult blank = post(QStringLiteral("organizations/onboard/"),
                                  {{"organization_name", "   "}, {"phone_number", "9988776655"}, {"nonce", verified.json()["nonce"]}});
    EXPECT_EQ(blank.status, 400);
    EXPECT_TRUE(blank.json()["organization_name"].is_array());

    const HttpResult made = post(QStringLiteral("organizations/onboard/"),
                                 {{"organization_name", "Spice Route Café"}, {"phone_number", "9988776655"},
                                  {"nonce", verified.json()["nonce"]}, {"first_name", "Nila"}, {"country", "India"},
                                  {"device_id", "dev-2"}, {"device_name", "till"}, {"device_type", "windows"}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const TestJson user = made.json()["user"];
    EXPECT_EQ(user["role"], "owner");
    EXPECT_EQ(user["first_name"], "Nila");
    const std::string slug = user["organization"]["slug"];
    // The slug is in lower case with hyphens for the spaces, and the é is dropped rather than
    // turned into an e.
    EXPECT_EQ(slug, "spice-route-caf");
    const QString token = QString::fromStdString(made.json()["token"]);
    // The new token is tried under the new restaurant's own slug, given as the last argument.
    EXPECT_EQ(backend().call("GET", QStringLiteral("users/me/"), nullptr, token, QString::fromStdString(slug)).status, 200);

    FirestoreRest fs(backend().firestoreProject());
    if (fs.available()) {
        const auto tables = fs.list(QStringLiteral("tables/%1/tables").arg(QString::fromStdString(slug)));
        // Fatal, because the next line reads the first table. A new restaurant starts with exactly
        // one.
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(FirestoreRest::plain(tables[0]["fields"])["table_number"], "OWNER");
    }
}

TEST_F(BackendSignIn, LogoutEndsTheTokenAndAlwaysAnswers200)
{
    // Uses a session of its own, as the logout makes the token useless.
    const QString token = backend().signIn();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(backend().call("POST", QStringLiteral("organizations/logout/"), {{"device_id", "test-device"}}, token, QStringLiteral("_")).status, 200);
    EXPECT_EQ(backend().call("GET", QStringLiteral("users/me/"), nullptr, token).status, 401);
    // The sign-out after a 401 comes without a token.
    EXPECT_EQ(post(QStringLiteral("organizations/logout/"), {{"device_id", "test-device"}}).status, 200);
}

// Has its own back end, so stopping and starting it doesn't disturb the tests that share one.
TEST(BackendRestart, StateSurvivesARestart)
{
    LocalBackend backend;
    ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
    const QString token = backend.signIn();
    ASSERT_FALSE(token.isEmpty());
    // Changes the profile first, so that the name read after the restart can only come from kept
    // state.
    ASSERT_EQ(backend.call("PUT", QStringLiteral("users/update_me/"), {{"first_name", "Asha Devi"}, {"last_name", "Rao"}, {"profile_picture", ""}}, token).status, 200);
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    // The token from before the restart is used again without a new sign-in, so sessions must be
    // kept as well as profiles.
    const HttpResult me = backend.call("GET", QStringLiteral("users/me/"), nullptr, token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.json()["first_name"], "Asha Devi");
}

}  // namespace

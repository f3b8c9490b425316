// The whole sign-in against the local back end over real HTTP, with the
// screens driven offscreen by object name: phone, code read from the back
// end's log, organization choice, onboarding, the hand-over to the main
// screen, the next start, and the failures on the way.
#include "tests/signin/sign_in_harness.h"
#include "tests/support/local_backend.h"

#include "app/root_view.h"
#include "app/screens/sign_in/sign_in_screens.h"
#include "app/screens/splash_screen.h"
#include "app/widgets/sign_in_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The back end knows this phone from the start as owner of the organization with id 1 and slug
// demo, so verifying it leads to the organization sheet. The onboarding tests use 9000000001 and
// 9000000002 instead, which belong to no organization.
const QString kOwnerPhone = QStringLiteral("9876543210");

// GoogleTest builds a new fixture for each test, so the back end, the screens and the code counter
// start fresh. The helpers form a chain: sendNumber notes how many codes the log holds and sends
// the number, newCode waits until the log holds more, and typeCode enters the result.
class SignInFlow : public ::testing::Test {
protected:
    // A fatal failure or a skip in SetUp keeps the test body from running, so no test goes on
    // without a running back end or with the client pointed at another address.
    void SetUp() override
    {
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        if (!pointClientAt(backend.baseUrl()))
            GTEST_SKIP() << "the back-end client already points elsewhere: run one case per process (ctest does)";
    }

    // Enters the number and sends it; returns the code screen.
    OtpVerificationScreen *sendNumber(const QString &phone)
    {
        // Reuses the phone screen when it is already on top and opens one otherwise, so a test may
        // call this without preparing anything.
        OtpPhoneScreen *phoneScreen = world.top<OtpPhoneScreen>();
        if (!phoneScreen)
            phoneScreen = world.openPhoneScreen();
        auto *field = phoneScreen->findChild<QLineEdit *>(QStringLiteral("phoneField"));
        // Digits left from an earlier entry would stay in front of the typed ones, and the field
        // keeps just the first ten.
        field->clear();
        QTest::keyClicks(field, phone);
        // The count must be taken before the click. Taken afterwards, it could already include the
        // new code, and newCode would then wait for a further one until its time runs out.
        codesBefore = codeCount(backend.logText(), phone);
        QTest::mouseClick(phoneScreen->findChild<QPushButton *>(QStringLiteral("sendOtpButton")), Qt::LeftButton);
        // Callers check the result against nullptr with ASSERT_NE before they use it, since the
        // code screen does not appear if the send fails.
        return world.waitForTop<OtpVerificationScreen>();
    }

    // The code printed for the latest request of `phone`.
    QString newCode(const QString &phone)
    {
        // Compares with the count noted before the request, so a code printed for an earlier
        // request is not taken for the new one. With one old code, codesBefore is 1; the wait ends
        // at a count of 2, and index 1 is the newest.
        waitFor([&] { return codeCount(backend.logText(), phone) > codesBefore; }, 10000);
        return nthCode(backend.logText(), phone, codeCount(backend.logText(), phone) - 1);
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but not
    // the calling test, which goes on to its own next check.
    void typeCode(OtpVerificationScreen *screen, const QString &code)
    {
        // The digits go to whichever widget has the focus, so typing before the first box has it
        // would lose them or put them elsewhere.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == screen->box(0); }, 5000))
            << "box 1 has no focus";
        SignInWorld::typeIntoFocus(code);
    }

    // Gives the recorded requests whose path matches exactly, in the order of the back end's
    // record. Tests use the size to prove that something was sent once or not at all, and the
    // "json" member to check the body.
    TestJson requestsTo(const QString &path) const
    {
        TestJson out = TestJson::array();
        for (const TestJson &r : backend.requests())
            if (QString::fromStdString(r.value("path", "")) == path)
                out.push_back(r);
        return out;
    }

    // A second organization for the owner's phone, made straight on the back end.
    void onboardSecondOrganizationForOwner()
    {
        // Goes through the same calls as the app, each feeding the next: the nonce from send_otp
        // goes into verify_otp together with the logged code, and the nonce from that reply goes
        // into onboard.
        const auto sent = backend.call("POST", QStringLiteral("organizations/send_otp/"),
                                       {{"phone_number", kOwnerPhone.toStdString()}}, {}, QStringLiteral("_"));
        ASSERT_EQ(sent.status, 200);
        const QString code = backend.latestCode(kOwnerPhone);
        const auto verified = backend.call("POST", QStringLiteral("organizations/verify_otp/"),
                                           {{"phone_number", kOwnerPhone.toStdString()},
                                            {"otp_code", code.toStdString()},
                                            {"nonce", sent.json().value("nonce", "")}},
                                           {}, QStringLiteral("_"));
        ASSERT_EQ(verified.status, 200);
        const auto onboarded = backend.call("POST", QStringLiteral("organizations/onboard/"),
                                            {{"organization_name", "Second Kitchen"},
                                             {"phone_number", kOwnerPhone.toStdString()},
                                             {"nonce", verified.json().value("nonce", "")},
                                             {"device_id", "x"}, {"device_name", "x"}, {"device_type", "windows"}},
                                            {}, QStringLiteral("_"));
        // Creating the organization answers 201, whereas the two code calls before it answer 200.
        // The body is printed on failure because it holds the back end's reason.
        ASSERT_EQ(onboarded.status, 201) << onboarded.body.toStdString();
        // Drops the calls made here from the record, so that requestsTo counts just what the app
        // sends afterwards. The code used here stays in the log, but sendNumber counts it as an
        // old one.
        backend.clearRequests();
    }

    // Members are destroyed in reverse order, so world, with its screens, goes first while the
    // back end still exists. Keep backend declared before world.
    LocalBackend backend;
    SignInWorld world;
    // Number of codes in the log for the phone before the latest request. A test that asks for a
    // code without sendNumber has to set this itself before the click, or newCode may return an
    // old code.
    int codesBefore = 0;
};

// Follows one sign-in from the number to the main screen and checks what each request carried. It
// then reads the session back through a second AuthProvider, which proves that it was stored and
// not merely held in memory.
TEST_F(SignInFlow, OwnerSignsInToTheOnlyOrganizationAndTheNextStartRestoresIt)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    // The label adds the country code for display, while the request bodies checked below carry
    // the bare ten digits.
    EXPECT_EQ(code->findChild<QLabel *>(QStringLiteral("phoneLabel"))->text(), QStringLiteral("+91 9876543210"));
    EXPECT_EQ(requestsTo(QStringLiteral("organizations/send_otp/")).size(), 1u);

    // Six digits verify without a tap.
    typeCode(code, newCode(kOwnerPhone));
    OrganizationSelectorContent *sheet = world.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    const TestJson verify = requestsTo(QStringLiteral("organizations/verify_otp/"));
    ASSERT_EQ(verify.size(), 1u);
    const TestJson body = verify[0]["json"];
    // Pins the body to exactly the fields checked below, so an extra field fails the test as well
    // as a missing one.
    EXPECT_EQ(body.size(), 3u);
    EXPECT_EQ(body.value("phone_number", ""), "9876543210");
    EXPECT_EQ(body.value("otp_code", "").size(), 6u);
    EXPECT_FALSE(body.value("nonce", "").empty());
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("organizationSubtitle"))->text(), QStringLiteral("Role: owner  •  demo"));

    // One entry: the arrows do nothing, Enter chooses it.
    QTest::keyClick(sheet, Qt::Key_Down);
    QTest::keyClick(sheet, Qt::Key_Up);
    EXPECT_EQ(sheet->highlightedIndex(), 0);
    QTest::keyClick(sheet, Qt::Key_Return);

    ASSERT_NE(world.waitForTop<MainScreen>(), nullptr);
    // Two routes mean that the main screen took the place of the code screen; pushed on top of it,
    // it would make three.
    EXPECT_EQ(world.nav.routeCount(), 2);  // the phone-number screen stays below
    EXPECT_NE(qobject_cast<OtpPhoneScreen *>(world.nav.routes().first()), nullptr);
    const TestJson login = requestsTo(QStringLiteral("organizations/login/"));
    ASSERT_EQ(login.size(), 1u);
    // The JSON library compares numbers by value, so 1.0 would also equal 1. This line makes sure
    // that the id travels as an integer.
    EXPECT_TRUE(login[0]["json"]["organization_id"].is_number_integer());
    EXPECT_EQ(login[0]["json"]["organization_id"], 1);
    EXPECT_EQ(login[0]["json"].value("device_type", ""), "windows");
    EXPECT_EQ(login[0]["json"].value("device_id", ""), "test-device-1");
    EXPECT_EQ(login[0]["json"].value("phone_number", ""), "9876543210");
    EXPECT_TRUE(world.auth->isSignedIn());

    // The next start: a new session holder restores the session from the store.
    StorageManager::resetInstance(world.folder);
    AuthProvider restarted;
    bool done = false;
    // checkAuthStatus is a coroutine that may finish later, through the event loop. The callback
    // sets the flag that waitFor watches, and results are read only after that.
    QCoro::connect(restarted.checkAuthStatus(), &restarted, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(restarted.isSignedIn());
    // Asserted rather than expected, because the next line reads through the optional and that is
    // undefined when it is empty.
    ASSERT_TRUE(restarted.user()->organization.has_value());
    EXPECT_EQ(restarted.user()->organization->id, 1);
    EXPECT_EQ(restarted.user()->phoneNumber, kOwnerPhone);
}

// The second organization has to exist before the code is verified, because the sheet lists what
// the verify step returns. The demo organization is row 0, the new one row 1.
TEST_F(SignInFlow, APhoneWithSeveralOrganizationsChoosesWithTheKeyboard)
{
    onboardSecondOrganizationForOwner();
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    typeCode(code, newCode(kOwnerPhone));
    OrganizationSelectorContent *sheet = world.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    const auto names = sheet->findChildren<QLabel *>(QStringLiteral("organizationName"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1]->text(), QStringLiteral("Second Kitchen"));

    QTest::keyClick(sheet, Qt::Key_Down);
    EXPECT_EQ(sheet->highlightedIndex(), 1);
    QTest::keyClick(sheet, Qt::Key_Down);  // the last row: nothing moves
    EXPECT_EQ(sheet->highlightedIndex(), 1);
    // Key_Enter is the key on the numeric keypad and Key_Return the main one, which the previous
    // test uses; the sheet has to accept both.
    QTest::keyClick(sheet, Qt::Key_Enter);

    ASSERT_NE(world.waitForTop<MainScreen>(), nullptr);
    const TestJson login = requestsTo(QStringLiteral("organizations/login/"));
    ASSERT_EQ(login.size(), 1u);
    // The back end gives out the new id, so the test does not fix its value. It checks that the
    // request and the stored session agree, and then that the id is not 1, the demo organization.
    EXPECT_EQ(login[0]["json"]["organization_id"], world.auth->user()->organization->id);
    EXPECT_NE(login[0]["json"]["organization_id"], 1);
    // The API client must address the organization that was chosen. A missing slug reads as an
    // empty string on both sides, so two missing slugs count as equal.
    EXPECT_EQ(globalApiClient().organizationSlug().value_or(QString()), world.auth->user()->organization->slug.value_or(QString()));
}

TEST_F(SignInFlow, ClosingTheSheetLeavesTheScreenAndVerifyingAgainOffersItAgain)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    typeCode(code, newCode(kOwnerPhone));
    OrganizationSelectorContent *sheet = world.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    // Verifying covers the whole stretch from sending the code to the end of the choice, so it is
    // still true while the sheet is open, though the verify request has been answered.
    EXPECT_TRUE(code->isVerifying());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !code->isVerifying(); }));
    EXPECT_EQ(world.top<OtpVerificationScreen>(), code);
    // The six digits stay in the boxes after the sheet is closed, which is what lets the button
    // below send them again without typing.
    EXPECT_EQ(code->code().size(), 6);
    EXPECT_TRUE(requestsTo(QStringLiteral("organizations/login/")).empty());

    // The same code again, with the same nonce, offers the organizations again.
    QTest::mouseClick(code->findChild<QPushButton *>(QStringLiteral("verifyOtpButton")), Qt::LeftButton);
    EXPECT_NE(world.waitForSheet(), nullptr);
    // The first request came from typing the sixth digit and the second from the button. The back
    // end accepts the same code and nonce both times.
    EXPECT_EQ(requestsTo(QStringLiteral("organizations/verify_otp/")).size(), 2u);
}

// Walks through the onboarding steps as a user would, with the refusals on the way, and then
// compares the body of the single onboard request with what was entered.
TEST_F(SignInFlow, ANewPhoneOnboardsARestaurantAndLandsOnTheMainScreen)
{
    const QString phone = QStringLiteral("9000000001");
    OtpVerificationScreen *code = sendNumber(phone);
    ASSERT_NE(code, nullptr);
    typeCode(code, newCode(phone));
    UserOnboardingScreen *onboarding = world.waitForTop<UserOnboardingScreen>();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(world.nav.routeCount(), 2);  // it replaced the code screen
    auto field = [&](const char *name) { return onboarding->findChild<QLineEdit *>(QString::fromLatin1(name)); };
    // Found once and used through to the end, so the screen has to keep the same button object
    // from step to step and change just its label.
    auto *primary = onboarding->findChild<QPushButton *>(QStringLiteral("primaryButton"));
    auto *stepName = onboarding->findChild<QLabel *>(QStringLiteral("stepNameLabel"));

    // Step 0 needs a first name.
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("Please enter your first name"));
    // The number reads as AARRGGBB: FF is fully opaque, then red E7, green 4C and blue 3C.
    // Failures use this colour; the resend test expects 0xFF27AE60 for a success.
    EXPECT_EQ(world.snackColor(), QColor::fromRgba(0xFFE74C3C));
    EXPECT_EQ(onboarding->step(), 0);
    // Both names go into the first-name field on purpose. Leaving the step splits them, so the
    // last-name field is filled without being typed in.
    QTest::keyClicks(field("firstNameField"), QStringLiteral("ravi kumar"));
    EXPECT_FALSE(world.nav.snackBars()->isShowing()) << "the message goes once the name is typed";
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(onboarding->step(), 1);
    EXPECT_EQ(stepName->text(), QStringLiteral("Restaurant Details"));

    // Back shows the names as they were tidied.
    QTest::mouseClick(onboarding->findChild<QPushButton *>(QStringLiteral("backStepButton")), Qt::LeftButton);
    EXPECT_EQ(onboarding->step(), 0);
    EXPECT_EQ(field("firstNameField")->text(), QStringLiteral("Ravi"));
    EXPECT_EQ(field("lastNameField")->text(), QStringLiteral("Kumar"));
    // Leaves step 0 a second time, now with the names already split. Tidying Ravi and Kumar again
    // must change nothing, as the request body shows at the end.
    QTest::mouseClick(primary, Qt::LeftButton);

    // Step 1 needs a restaurant name; only spaces is none.
    QTest::keyClicks(field("restaurantNameField"), QStringLiteral("   "));
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("Please enter your restaurant name"));
    EXPECT_EQ(onboarding->step(), 1);
    // Replaces the three spaces typed above. Setting the text from code emits textChanged but not
    // textEdited, so the message has to go on a change of either kind. The spaces around the name
    // are there for the check of the body.
    field("restaurantNameField")->setText(QStringLiteral(" Ravi's Dhaba "));
    EXPECT_FALSE(world.nav.snackBars()->isShowing());
    onboarding->findChild<QPlainTextEdit *>(QStringLiteral("addressField"))->setPlainText(QStringLiteral("1 Ring Road"));
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(onboarding->step(), 2);
    // The button was looked up as a QPushButton, but label() belongs to SignInButton. The cast is
    // not checked at run time, so the object named primaryButton has to be a SignInButton.
    EXPECT_EQ(static_cast<SignInButton *>(primary)->label(), QStringLiteral("COMPLETE"));

    // Step 2: GST and PAN left empty.
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_NE(world.waitForTop<MainScreen>(), nullptr);
    EXPECT_TRUE(world.auth->isSignedIn());
    const TestJson onboard = requestsTo(QStringLiteral("organizations/onboard/"));
    ASSERT_EQ(onboard.size(), 1u);
    const TestJson body = onboard[0]["json"];
    // The test enters no country, so India is what the screen supplies by itself.
    EXPECT_EQ(body.value("country", ""), "India");
    EXPECT_EQ(body.value("organization_name", ""), " Ravi's Dhaba ");  // sent as entered
    EXPECT_EQ(body.value("first_name", ""), "Ravi");
    EXPECT_EQ(body.value("last_name", ""), "Kumar");
    EXPECT_EQ(body.value("address", ""), "1 Ring Road");
    EXPECT_EQ(body.value("phone_number", ""), "9000000001");
    // Optional values left empty are missing from the body altogether instead of being sent as
    // empty strings.
    EXPECT_FALSE(body.contains("gst_number"));
    EXPECT_FALSE(body.contains("pan_number"));
    EXPECT_FALSE(body.contains("state"));
    EXPECT_EQ(body.value("device_type", ""), "windows");
}

TEST_F(SignInFlow, OnboardingThatOpensNoSessionIsAFailureAndReturnsToTheNumber)
{
    const QString phone = QStringLiteral("9000000002");
    OtpVerificationScreen *code = sendNumber(phone);
    ASSERT_NE(code, nullptr);
    typeCode(code, newCode(phone));
    UserOnboardingScreen *onboarding = world.waitForTop<UserOnboardingScreen>();
    ASSERT_NE(onboarding, nullptr);
    // Fills the fields and calls nextStep directly, because the previous test already covers the
    // clicks and messages. Both names must still be set, or the steps would refuse to advance.
    onboarding->findChild<QLineEdit *>(QStringLiteral("firstNameField"))->setText(QStringLiteral("Meena"));
    onboarding->nextStep();
    onboarding->findChild<QLineEdit *>(QStringLiteral("restaurantNameField"))->setText(QStringLiteral("Meena Cafe"));
    onboarding->nextStep();
    ASSERT_EQ(onboarding->step(), 2);
    // The back end answers without a token.
    backend.addFault({{"path", "organizations/onboard/"}, {"status", 201},
                      {"body", {{"success", true}, {"message", "Organization created successfully"}}}, {"times", 1}});
    // The prepared reply has status 201 and success true, so neither of these may count as a
    // sign-in. The fault had to be added first, because this call sends the request that it
    // answers.
    onboarding->primaryAction();
    OtpPhoneScreen *phoneScreen = world.waitForTop<OtpPhoneScreen>();
    ASSERT_NE(phoneScreen, nullptr);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("Exception: Registration completed. Please sign in again."));
    // Counts main screens built, not just shown, so one that was created and then replaced would
    // also fail here.
    EXPECT_EQ(world.mainScreensMade, 0);
    EXPECT_FALSE(world.auth->isSignedIn());
    EXPECT_EQ(phoneScreen->phoneNumber(), phone);
}

TEST_F(SignInFlow, AWrongCodeClearsTheBoxesAndKeepsTheScreen)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    const QString right = newCode(kOwnerPhone);
    QString wrong = right;
    // Changes the last digit to one that surely differs: 123457 becomes 123450, and 123450 becomes
    // 123451. Writing to the copy leaves the original string as it was.
    wrong[5] = right[5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    typeCode(code, wrong);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("❌ Wrong OTP entered. Please check and try again."));
    EXPECT_EQ(world.snackColor(), QColor::fromRgba(0xFFE74C3C));
    // The boxes are checked only once verifying has ended, since clearing them is part of handling
    // the failure.
    ASSERT_TRUE(waitFor([&] { return !code->isVerifying(); }));
    EXPECT_EQ(code->code(), QString());
    // The focus returns to the first box so that the next attempt can be typed at once. It may
    // arrive through the event loop, hence the wait.
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == code->box(0); }, 5000));
    EXPECT_EQ(world.top<OtpVerificationScreen>(), code);

    // Back: the number is still entered and the button enabled.
    QTest::mouseClick(code->findChild<QToolButton *>(QStringLiteral("backButton")), Qt::LeftButton);
    OtpPhoneScreen *phoneScreen = world.waitForTop<OtpPhoneScreen>();
    ASSERT_NE(phoneScreen, nullptr);
    EXPECT_EQ(phoneScreen->phoneNumber(), kOwnerPhone);
    EXPECT_TRUE(phoneScreen->findChild<QPushButton *>(QStringLiteral("sendOtpButton"))->isEnabled());
}

TEST_F(SignInFlow, AnExpiredCodeShowsTheExpiryMessage)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    const QString right = newCode(kOwnerPhone);
    // Moves the back end's clock 11 minutes (660 seconds) ahead while the app's own clock stays
    // put. The refusal therefore comes from the back end and not from a timer in the screen.
    backend.setClock(QDateTime::currentDateTimeUtc().addSecs(11 * 60));
    typeCode(code, right);
    // This text lacks the clock sign that the time-out test expects. The rules test ties the plain
    // form to replies about an expired nonce.
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("OTP has expired. Please request a new OTP."));
    EXPECT_EQ(world.top<OtpVerificationScreen>(), code);
}

TEST_F(SignInFlow, TheBackEndGoingAwayShowsTheNetworkMessage)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    const QString right = newCode(kOwnerPhone);
    // Stopped after the code has been read and before it is typed, so the verify request is the
    // one that finds nobody listening.
    backend.stop();
    typeCode(code, right);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("📶 Network error. Please check your connection and try again."));
    ASSERT_TRUE(waitFor([&] { return !code->isVerifying(); }));
    EXPECT_EQ(world.top<OtpVerificationScreen>(), code);
}

TEST_F(SignInFlow, PhoneFieldTakesTenAsciiDigitsAndValidatesOnSend)
{
    OtpPhoneScreen *screen = world.openPhoneScreen();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("phoneField"));
    auto *error = screen->findChild<QLabel *>(QStringLiteral("phoneError"));
    auto *send = screen->findChild<QPushButton *>(QStringLiteral("sendOtpButton"));
    // Nothing has clicked the field, so the screen must give it the focus when it opens.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }, 5000)) << "the field has no focus";

    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(error->text(), QStringLiteral("Please enter your phone number"));
    EXPECT_TRUE(error->isVisible());

    QTest::keyClicks(field, QStringLiteral("98a76"));
    // The letter is dropped and the digits after it are kept, so filtering does not stop at the
    // first bad character.
    EXPECT_EQ(field->text(), QStringLiteral("9876"));
    sendText(field, QStringLiteral("५४३२१"));  // other scripts' digits are dropped
    EXPECT_EQ(field->text(), QStringLiteral("9876"));
    // Brings the field to 987654321, nine digits, one short of a valid number.
    QTest::keyClicks(field, QStringLiteral("54321"));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(error->text(), QStringLiteral("Please enter a valid 10-digit phone number"));

    field->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("+919876543210"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Filtering removes the plus sign and leaves 919876543210, and the cut keeps the first ten
    // digits. The country code is not recognized as such and takes up two of them.
    EXPECT_EQ(field->text(), QStringLiteral("9198765432"));
    // An eleventh digit is ignored rather than pushing out an earlier one.
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_EQ(field->text(), QStringLiteral("9198765432"));
    EXPECT_TRUE(backend.requests().empty());  // nothing invalid reached the back end
}

// The hint of the number field shows whole at phone-like widths too.
TEST_F(SignInFlow, PhoneHintShowsWholeAtNarrowWidths)
{
    OtpPhoneScreen *screen = world.openPhoneScreen();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("phoneField"));
    ASSERT_NE(field, nullptr);
    for (const int width : {360, 400, 800, 1300}) {
        // Adds the width to any failure message inside the loop, which would otherwise not tell
        // which size failed.
        SCOPED_TRACE(width);
        world.nav.resize(width, 760);
        // Measures the hint in the field's own font against the inner width, less 4 px that the
        // text cannot use. It is a lambda because the layout may follow the resize later, so
        // waitFor measures again until the hint fits.
        auto fits = [&] {
            return field->width() > 0 && field->fontMetrics().horizontalAdvance(field->placeholderText()) <= field->contentsRect().width() - 4;
        };
        EXPECT_TRUE(waitFor(fits, 5000)) << field->fontMetrics().horizontalAdvance(field->placeholderText()) << " > "
                                         << field->contentsRect().width() - 4;
    }
}

TEST_F(SignInFlow, EnterDuringASlowSendStartsNothingMore)
{
    // The answer is held back for 1.5 seconds, so the key presses below arrive while the first
    // request is still open.
    backend.addFault({{"path", "organizations/send_otp/"}, {"delay_ms", 1500}, {"times", 1}});
    OtpPhoneScreen *screen = world.openPhoneScreen();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("phoneField"));
    QTest::keyClicks(field, kOwnerPhone);
    QTest::keyClick(field, Qt::Key_Return);
    // Checked without a wait: the screen has to mark itself as sending inside the key handler. If
    // it did so later, the next Enter could start a second request.
    EXPECT_TRUE(screen->isSending());
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("sendOtpButton"))->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    ASSERT_NE(world.waitForTop<OtpVerificationScreen>(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("organizations/send_otp/")).size(), 1u);
}

TEST_F(SignInFlow, AServerFailureOnSendShowsItsTextAndEnablesTheButtonAgain)
{
    backend.addFault({{"path", "organizations/send_otp/"}, {"status", 500}, {"times", 1}});
    OtpPhoneScreen *screen = world.openPhoneScreen();
    QTest::keyClicks(screen->findChild<QLineEdit *>(QStringLiteral("phoneField")), kOwnerPhone);
    auto *send = screen->findChild<QPushButton *>(QStringLiteral("sendOtpButton"));
    QTest::mouseClick(send, Qt::LeftButton);
    // The phone screen shows the failure's own text with its prefix. The code screen turns the
    // same status 500 into a worded message, as the resend test shows.
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("Exception: Server error occurred. Please try again later."));
    EXPECT_EQ(world.snackColor(), QColor::fromRgba(0xFFE74C3C));
    ASSERT_TRUE(waitFor([&] { return !screen->isSending(); }));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(screen->phoneNumber(), kOwnerPhone);
    EXPECT_EQ(world.top<OtpPhoneScreen>(), screen);
}

TEST_F(SignInFlow, AFailedOrganizationSignInKeepsTheCode)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    const QString right = newCode(kOwnerPhone);
    typeCode(code, right);
    OrganizationSelectorContent *sheet = world.waitForSheet();
    ASSERT_NE(sheet, nullptr);
    backend.addFault({{"path", "organizations/login/"}, {"status", 500}, {"times", 1}});
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("⚠️ Server error. Please try again in a moment."));
    ASSERT_TRUE(waitFor([&] { return !code->isVerifying(); }));
    // A failed login says nothing against the code, so the boxes keep it and the user can verify
    // again. A wrong code, by contrast, empties them.
    EXPECT_EQ(code->code(), right);
    EXPECT_EQ(world.top<OtpVerificationScreen>(), code);
    EXPECT_FALSE(world.auth->isSignedIn());
    EXPECT_EQ(world.mainScreensMade, 0);
}

TEST_F(SignInFlow, ATimeOutReadsAsAnExpiredCodeWhenVerifyingAndAsTheNetworkWhenResending)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    const QString right = newCode(kOwnerPhone);
    // Shortened after the first send has succeeded, so that the unanswered requests below fail
    // after 0.4 seconds.
    globalApiClient().setTimeout(std::chrono::milliseconds(400));
    // Matches every path and sets no count, so it swallows both the verify request and the later
    // resend.
    backend.addFault({{"path", "*"}, {"never_answer", true}});
    typeCode(code, right);
    // The two actions read the same failure through different tables. The one for verifying treats
    // a time-out as expiry, while the one for resending has it under network failures.
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("⏰ OTP has expired. Please request a new OTP."));
    ASSERT_TRUE(waitFor([&] { return !code->isVerifying(); }));
    // Without this, the next waitForSnack could return the message that is already on screen.
    world.clearSnacks();

    code->setCountdownStepMs(2);
    // The countdown runs from 30 in steps of 2 ms here, about 60 ms in all. The limit of 40
    // seconds leaves ample room on a slow machine.
    ASSERT_TRUE(waitFor([&] { return code->countdown() == 0; }, 40000));
    code->resendOtp();
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("📶 Network error. Please check your connection and try again."));
    ASSERT_TRUE(waitFor([&] { return !code->isResending(); }));
    EXPECT_EQ(code->countdown(), 0);
}

TEST_F(SignInFlow, ResendWaitsForTheCountdownAndRestartsItOnlyAfterSuccess)
{
    OtpVerificationScreen *code = sendNumber(kOwnerPhone);
    ASSERT_NE(code, nullptr);
    auto *resend = code->findChild<QPushButton *>(QStringLiteral("resendButton"));
    EXPECT_EQ(resend->text(), QStringLiteral("Resend in 30s"));
    EXPECT_FALSE(resend->isEnabled());
    code->resendOtp();  // too early: nothing happens
    // Gives a request sent by mistake the time to reach the back end; counting at once could miss
    // it. The one request expected below is the original send.
    idle(50);
    EXPECT_EQ(requestsTo(QStringLiteral("organizations/send_otp/")).size(), 1u);

    code->setCountdownStepMs(5);
    ASSERT_TRUE(waitFor([&] { return code->countdown() == 0; }, 40000));
    EXPECT_EQ(resend->text(), QStringLiteral("Resend OTP"));
    EXPECT_TRUE(resend->isEnabled());

    // A failed resend leaves the countdown at 0.
    backend.addFault({{"path", "organizations/send_otp/"}, {"status", 500}, {"times", 1}});
    QTest::mouseClick(resend, Qt::LeftButton);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("⚠️ Server error. Please try again in a moment."));
    ASSERT_TRUE(waitFor([&] { return !code->isResending(); }));
    EXPECT_EQ(code->countdown(), 0);
    world.clearSnacks();

    // A successful one starts again from 30; the new code then signs in.
    code->setCountdownStepMs(60000);
    // This request does not go through sendNumber, so the count is noted here, after the failed
    // resend and before the click.
    codesBefore = codeCount(backend.logText(), kOwnerPhone);
    QTest::mouseClick(resend, Qt::LeftButton);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("OTP sent successfully"));
    EXPECT_EQ(world.snackColor(), QColor::fromRgba(0xFF27AE60));
    ASSERT_TRUE(waitFor([&] { return !code->isResending(); }));
    // A step now lasts a minute, so the countdown still reads 30 here. At the earlier 5 ms a step
    // it could have moved on before the check.
    EXPECT_EQ(code->countdown(), 30);
    EXPECT_EQ(resend->text(), QStringLiteral("Resend in 30s"));
    // The click on the resend button may have moved the focus, and typeCode merely waits for the
    // first box to have it.
    code->box(0)->setFocus();
    typeCode(code, newCode(kOwnerPhone));
    EXPECT_NE(world.waitForSheet(), nullptr);
}

// The shell's splash screen hands over to the phone-number screen when nobody
// is signed in; after a sign-in the next start goes straight to the main
// screen. The splash screen's session hooks are given here as the root view
// is meant to fill them from its session holder.
TEST_F(SignInFlow, TheSplashHandsOverToTheNumberAndTheNextStartGoesStraightToTheMainScreen)
{
    SignInScreens::install();
    // The override is static, so it must be in place before the RootView is built and must be
    // removed at the end of the test.
    RootView::setSplashHooksOverride([](RootView &root) {
        // The hooks may be called after the root view is gone. QPointer turns null when the object
        // is destroyed, so each hook that uses it tests it first.
        QPointer<RootView> r(&root);
        SplashHooks h;
        h.delayMs = 0;
        // A coroutine lambda reads its captures from the lambda object, not from the coroutine's
        // frame. The hooks must therefore stay alive until the returned task has finished.
        h.restoreSession = [r]() -> QCoro::Task<void> {
            if (r)
                co_await r->scope().get<AuthProvider>().checkAuthStatus();
        };
        h.isSignedIn = [r] { return r && r->scope().get<AuthProvider>().isSignedIn(); };
        // Push messages and live orders play no part in a sign-in, so these hooks finish at once,
        // and no stored organization id is reported.
        h.startPushMessages = []() -> QCoro::Task<void> { co_return; };
        h.storedOrganizationId = []() -> QCoro::Task<std::optional<int64_t>> { co_return std::nullopt; };
        h.startLiveOrders = [](int64_t) -> QCoro::Task<void> { co_return; };
        h.makeMainScreen = [r]() -> QWidget * { return r ? r->makeMainScreen() : nullptr; };
        h.makeSignInScreen = [r]() -> QWidget * { return r ? r->makeSignInScreen() : nullptr; };
        return h;
    });
    {
        // The inner block destroys the root view before the hooks and the screen registry are
        // reset below, so it does not outlive what it was set up with.
        RootView root;
        root.resize(420, 820);
        root.show();
        Navigator *nav = root.navigator();
        ASSERT_TRUE(waitFor([&] { return qobject_cast<OtpPhoneScreen *>(nav->top()) != nullptr; }));
        auto *phoneScreen = qobject_cast<OtpPhoneScreen *>(nav->top());
        QTest::keyClicks(phoneScreen->findChild<QLineEdit *>(QStringLiteral("phoneField")), kOwnerPhone);
        // sendNumber works on the navigator of world, whereas this root view has its own, so the
        // steps are written out here. newCode can still be used once the count is noted.
        codesBefore = codeCount(backend.logText(), kOwnerPhone);
        QTest::mouseClick(phoneScreen->findChild<QPushButton *>(QStringLiteral("sendOtpButton")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<OtpVerificationScreen *>(nav->top()) != nullptr; }));
        auto *code = qobject_cast<OtpVerificationScreen *>(nav->top());
        const QString digits = newCode(kOwnerPhone);
        // Sends each digit straight to its own box, so this loop does not depend on which widget
        // has the focus.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(code->box(i), digits[i].toLatin1());
        OrganizationSelectorContent *sheet = nullptr;
        // Looks through the overlays open above this navigator and passes over closed ones, which
        // may still be listed. findChild gives null for an overlay without the sheet, so the wait
        // goes on until it appears.
        ASSERT_TRUE(waitFor([&] {
            for (ModalOverlay *o : ModalOverlay::openOverlays(nav))
                if (!o->isClosed() && o->content())
                    sheet = o->content()->findChild<OrganizationSelectorContent *>();
            return sheet != nullptr;
        }));
        QTest::keyClick(sheet, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<MainScreen *>(nav->top()) != nullptr; }));
        EXPECT_TRUE(root.scope().get<AuthProvider>().isSignedIn());

        // The next start, on the same preferences.
        StorageManager::resetInstance(world.folder);
        root.restartApp();
        // Fetched again after the restart instead of relying on the earlier pointer, which may
        // belong to the state that was torn down.
        nav = root.navigator();
        ASSERT_TRUE(waitFor([&] { return qobject_cast<MainScreen *>(nav->top()) != nullptr; }));
        // A restored session puts the main screen in place as the single route. After a typed
        // sign-in, the phone screen would still lie below it.
        EXPECT_EQ(nav->routeCount(), 1);
        EXPECT_TRUE(root.scope().get<AuthProvider>().isSignedIn());
    }
    // Both settings belong to the process and not to the fixture, so they would carry over to
    // whatever runs next.
    RootView::setSplashHooksOverride({});
    ScreenRegistry::reset();
}

}  // namespace

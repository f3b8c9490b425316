// The decisions of the sign-in screens that need no widgets: which message a
// failure shows, what the phone field keeps, how names are tidied, how the
// organization entries are read and where their list scrolls.
#include "app/api/network_exception.h"
#include "app/api/timeout_exception.h"
#include "app/screens/sign_in/onboarding_names.h"
#include "app/screens/sign_in/organization_entry.h"
#include "app/screens/sign_in/otp_error_parser.h"
#include "app/screens/sign_in/phone_number_input.h"

#include <gtest/gtest.h>

#include <limits>

#include <chrono>

using namespace quorvel;

namespace {

// Shown when the nonce is invalid or has expired. It differs from kExpired just by the missing
// clock sign, which lets the tests tell which row of the table was chosen.
const QString kExpiredPlain = QStringLiteral("OTP has expired. Please request a new OTP.");
const QString kWrong = QStringLiteral("❌ Wrong OTP entered. Please check and try again.");
const QString kExpired = QStringLiteral("⏰ OTP has expired. Please request a new OTP.");
const QString kAttempts = QStringLiteral("🚫 Too many failed attempts. Please wait a few minutes before trying again.");
const QString kFormat = QStringLiteral("❌ Invalid OTP format. Please check and try again.");
const QString kAuth = QStringLiteral("🔒 Authentication failed. Please request a new OTP.");
const QString kDenied = QStringLiteral("🚫 Access denied. Please contact support.");
const QString kNotFound = QStringLiteral("📱 Phone number not found. Please check your number.");
const QString kServer = QStringLiteral("⚠️ Server error. Please try again in a moment.");
const QString kNetwork = QStringLiteral("📶 Network error. Please check your connection and try again.");
const QString kSession = QStringLiteral("🔄 Session expired. Please request a new OTP.");
// Used by both parsers when no row matches, including for an empty text.
const QString kFallback = QStringLiteral("❌ Verification failed. Please try again or request a new OTP.");
const QString kTooManyRequests = QStringLiteral("🚫 Too many requests. Please wait a moment before requesting another OTP.");
const QString kInvalidPhone = QStringLiteral("📱 Invalid phone number. Please check and try again.");

// One failure text with the message that each parser must give for it. Both parsers run on each
// text, which shows where their tables differ.
struct MessageCase {
    const char *text;
    QString verifyMessage;
    QString resendMessage;
};

}  // namespace

// Both tables are searched from the top, ignoring case, and the first matching row wins. A text
// that fits several rows therefore pins down their order: "Invalid or expired nonce" must reach
// the plain expiry message before the session row, which also looks for a nonce.
TEST(OtpErrorParser, ChoosesTheFirstMatchingRowOfEachTable)
{
    // Near misses matter as much as matches. "Too many attempts" hits the attempts row when
    // verifying, but "Too many requests" does not and falls through to the fallback; when
    // resending it is the other way round.
    const MessageCase cases[] = {
        {"Exception: Invalid or expired nonce", kExpiredPlain, kFallback},
        {"Exception: INVALID OR EXPIRED NONCE", kExpiredPlain, kFallback},
        {"Exception: nonce has expired", kExpiredPlain, kFallback},
        {"Exception: Invalid OTP", kWrong, kFallback},
        {"Exception: incorrect otp", kWrong, kFallback},
        {"Exception: wrong OTP", kWrong, kFallback},
        {"Exception: OTP code is invalid", kWrong, kFallback},
        // The wrong-code row comes before the expired row.
        {"Exception: invalid otp, code expired", kWrong, kFallback},
        {"Exception: OTP expired", kExpired, kFallback},
        {"TimeoutException after 0:00:30.000000: Request timed out", kExpired, kNetwork},
        {"Exception: Too many attempts", kAttempts, kFallback},
        {"Exception: rate limit reached", kAttempts, kTooManyRequests},
        {"Exception: max attempts", kAttempts, kFallback},
        {"Exception: number blocked", kAttempts, kFallback},
        {"Exception: 400 Bad Request", kFormat, kFallback},
        {"Exception: validation error", kFormat, kFallback},
        {"Exception: 401", kAuth, kFallback},
        {"Exception: Unauthorized", kAuth, kFallback},
        {"Exception: Forbidden", kDenied, kFallback},
        {"Exception: The requested resource was not found.", kNotFound, kFallback},
        {"Exception: Server error occurred. Please try again later.", kServer, kServer},
        {"Exception: internal error 500", kServer, kServer},
        {"Exception: connection lost", kNetwork, kNetwork},
        {"Exception: Missing nonce. Please resend OTP.", kSession, kFallback},
        {"Exception: nonce required", kSession, kFallback},
        {"Exception: Too many requests. Please wait a moment and try again.", kFallback, kTooManyRequests},
        {"Exception: too frequent", kFallback, kTooManyRequests},
        {"Exception: Invalid phone number", kFallback, kInvalidPhone},
        {"Exception: something else", kFallback, kFallback},
        {"", kFallback, kFallback},
    };
    for (const MessageCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(OtpErrorParser::parseOtpError(text), c.verifyMessage) << c.text;
        EXPECT_EQ(OtpErrorParser::parseResendOtpError(text), c.resendMessage) << c.text;
    }
}

// These descriptions contain words that other rows look for, such as "not found" and "expired".
// The network check must come before those rows, or a failed certificate would be reported as an
// expired code.
TEST(OtpErrorParser, ConnectionFailuresAlwaysShowTheNetworkMessage)
{
    // The transport's own descriptions, as the back-end client raises them.
    const char *descriptions[] = {
        "Connection refused",
        "Host nosuchhost.invalid not found",  // a failed name lookup
        "Network unreachable",
        "SSL handshake failed: certificate has expired",
        "Error transferring http://127.0.0.1:1/_/api/organizations/verify_otp/ - server replied: ",
    };
    for (const char *d : descriptions) {
        // failureText takes an exception_ptr, as a catch block would hold it. Wrapping the
        // exception directly gives the same input without a throw.
        const QString text = OtpErrorParser::failureText(std::make_exception_ptr(NetworkException(QString::fromUtf8(d))));
        // The class name in front is what marks the text as a connection failure, whatever the
        // description after it says.
        EXPECT_TRUE(text.startsWith(QStringLiteral("NetworkException: "))) << text.toStdString();
        EXPECT_EQ(OtpErrorParser::parseOtpError(text), kNetwork) << d;
        EXPECT_EQ(OtpErrorParser::parseResendOtpError(text), kNetwork) << d;
    }
}

TEST(OtpErrorParser, DescribesCaughtFailuresAsTheyDescribeThemselves)
{
    EXPECT_EQ(OtpErrorParser::failureText(std::make_exception_ptr(AppException(QStringLiteral("Invalid OTP")))),
              QStringLiteral("Exception: Invalid OTP"));
    // The duration is written as hours, minutes, seconds and six decimals, so 30 seconds become
    // 0:00:30.000000. The class name at the front contains "timeout", so the parsers can recognize
    // the text by it.
    EXPECT_EQ(OtpErrorParser::failureText(std::make_exception_ptr(
                  TimeoutException(std::chrono::seconds(30), QStringLiteral("Request timed out")))),
              QStringLiteral("TimeoutException after 0:00:30.000000: Request timed out"));
    EXPECT_EQ(OtpErrorParser::failureText(std::make_exception_ptr(NetworkException(QStringLiteral("Connection refused")))),
              QStringLiteral("NetworkException: Connection refused"));
    // Something that carries no description still gets a message.
    EXPECT_EQ(OtpErrorParser::parseOtpError(OtpErrorParser::failureText(std::make_exception_ptr(42))), kFallback);
}

// The order of the two steps shows in "98765 43210". Filtering first gives all ten digits, whereas
// cutting first would keep "98765 4321" and leave nine.
TEST(PhoneNumberInput, KeepsAsciiDigitsThenCutsAtTen)
{
    // The digits of other scripts are here because QChar::isDigit accepts them, so a filter built
    // on it would let them through. The filter has to compare with '0' to '9'.
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("98a76"), QStringLiteral("9876")},
        {QStringLiteral("+919876543210"), QStringLiteral("9198765432")},
        {QStringLiteral("98765 43210"), QStringLiteral("9876543210")},
        {QStringLiteral("98765432109"), QStringLiteral("9876543210")},
        {QStringLiteral("९८७६५४३२१०"), QStringLiteral("")},             // Devanagari digits
        {QStringLiteral("98७6"), QStringLiteral("986")},
        {QStringLiteral("９８７"), QStringLiteral("")},                  // full-width digits
        {QStringLiteral("²³"), QStringLiteral("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneNumberInput::sanitize(c.typed), c.kept) << c.typed.toStdString();
}

TEST(PhoneNumberInput, ValidatesOnlyLengthAfterFiltering)
{
    // A null string counts as empty and gets its own message, distinct from the one for a wrong
    // length.
    EXPECT_EQ(PhoneNumberInput::validate(QString()), QStringLiteral("Please enter your phone number"));
    EXPECT_EQ(PhoneNumberInput::validate(QStringLiteral("987654321")),
              QStringLiteral("Please enter a valid 10-digit phone number"));
    // No value means that the number is valid; otherwise the result is the text to show.
    EXPECT_EQ(PhoneNumberInput::validate(QStringLiteral("9876543210")), std::nullopt);
}

// When the last name is blank, the first name is trimmed and split at its first space, and the
// rest becomes the last name. "mary ann smith" gives Mary and Ann Smith. When a last name is
// present, both are just trimmed and put in title case.
TEST(OnboardingNames, TidiesNamesWhenTheFirstStepIsLeft)
{
    using N = OnboardingNames::Names;
    // Title case also lowers the letters after the first, so "mcDONALD" becomes Mcdonald. An
    // apostrophe does not start a new word, so "o'neil" becomes O'neil.
    const struct {
        QString first, last;
        N expected;
    } cases[] = {
        {QStringLiteral("ravi kumar"), QString(), N{QStringLiteral("Ravi"), QStringLiteral("Kumar")}},
        {QStringLiteral("RAVI"), QString(), N{QStringLiteral("Ravi"), QString()}},
        {QStringLiteral("mary ann smith"), QString(), N{QStringLiteral("Mary"), QStringLiteral("Ann Smith")}},
        // Runs of spaces survive the split: the last name keeps a leading space.
        {QStringLiteral("a  b"), QString(), N{QStringLiteral("A"), QStringLiteral(" B")}},
        // A last name of only spaces counts as empty.
        {QStringLiteral("ravi kumar"), QStringLiteral("   "), N{QStringLiteral("Ravi"), QStringLiteral("Kumar")}},
        {QStringLiteral("  asha "), QStringLiteral(" RAO "), N{QStringLiteral("Asha"), QStringLiteral("Rao")}},
        {QStringLiteral("o'neil"), QStringLiteral("mcDONALD"), N{QStringLiteral("O'neil"), QStringLiteral("Mcdonald")}},
        {QString(), QString(), N{QString(), QString()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingNames::processNames(c.first, c.last), c.expected) << c.first.toStdString();
    // Words are changed in place and the spaces between them are left as they are, so a run of
    // three spaces is still three afterwards.
    EXPECT_EQ(OnboardingNames::toTitleCase(QStringLiteral("the  GRAND   hotel")), QStringLiteral("The  Grand   Hotel"));
    EXPECT_EQ(OnboardingNames::toTitleCase(QString()), QString());
}

// A malformed entry is kept as a row that cannot be chosen instead of being dropped or failing the
// whole list, so positions in the result match those in the JSON.
TEST(OrganizationEntry, ReadsEntriesLeniently)
{
    const Json list = Json::parse(R"([
        {"organization_id": 1, "organization_name": "Demo", "role": "owner", "organization_slug": "demo", "phone_number": "9876543210"},
        {"organization_id": "7", "organization_name": "Text id", "role": "admin", "organization_slug": ""},
        {"organization_name": "No id", "role": "admin"},
        {"organization_id": 2.5, "role": null},
        {"organization_id": "x"},
        "not an object"
    ])");
    const QList<OrganizationEntry> entries = OrganizationEntry::listFromJson(list);
    // Asserted because the checks below index up to 5. It also proves that even the plain string
    // in the array yields an entry.
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[0].organizationId, 1);
    EXPECT_EQ(entries[0].phoneNumber, QStringLiteral("9876543210"));
    EXPECT_EQ(entries[0].subtitle(), QStringLiteral("Role: owner  •  demo"));
    // An id sent as text is accepted when it is a whole number, so "7" becomes 7, while "x"
    // further down gives no id.
    EXPECT_EQ(entries[1].organizationId, 7);
    EXPECT_EQ(entries[1].phoneNumber, std::nullopt);
    // An empty slug leaves out the bullet as well, so the subtitle does not end in a dangling
    // separator.
    EXPECT_EQ(entries[1].subtitle(), QStringLiteral("Role: admin"));
    EXPECT_FALSE(entries[2].canBeChosen());
    // An id of 2.5 is refused rather than cut down to 2, which could name a different
    // organization.
    EXPECT_FALSE(entries[3].canBeChosen());
    EXPECT_EQ(entries[3].subtitle(), QStringLiteral("Role: "));
    EXPECT_FALSE(entries[4].canBeChosen());
    EXPECT_FALSE(entries[5].canBeChosen());
    EXPECT_EQ(entries[5].name, QString());
    // Anything but an array, here an empty object, gives an empty list instead of an exception.
    EXPECT_TRUE(OrganizationEntry::listFromJson(Json::object()).isEmpty());

    // An id beyond the 64-bit signed range names no organization (it never
    // wraps round to another, negative, one).
    for (const Json &id : {Json(std::numeric_limits<uint64_t>::max()), Json(uint64_t(1) << 63), Json(1e19)}) {
        // Converted carelessly, the largest unsigned value would become -1 and 2 to the power of
        // 63 the lowest negative number. 1e19 arrives as a floating-point value above the limit of
        // about 9.22e18, so that path needs a range check too.
        EXPECT_FALSE(OrganizationEntry::fromJson(Json{{"organization_id", id}}).canBeChosen()) << id.dump();
        EXPECT_EQ(OrganizationEntry::fromJson(Json{{"organization_id", id}}).organizationId, std::nullopt) << id.dump();
    }
}

// The offset changes by the least amount that brings the whole row into view, and stays as it is
// while the row is already visible.
TEST(OrganizationEntry, ScrollsOnlyWhenTheHighlightLeavesTheView)
{
    // Ten rows of 80 px in a 320-px view, the highlight moving down from the top.
    int top = 0;
    // The view holds 320 / 80 = 4 rows, so rows 1 to 3 need no scrolling. Row 4 ends at 5 * 80 =
    // 400, which gives 400 - 320 = 80, and row 9 ends at 800, which gives 480.
    const int expected[] = {0, 0, 0, 80, 160, 240, 320, 400, 480};
    for (int index = 1; index <= 9; ++index) {
        // Feeds the previous offset back in, as the list does when the highlight moves, because
        // the result depends on where the view already stands.
        top = scrollTopForRow(index, top, 320);
        EXPECT_EQ(top, expected[index - 1]) << "row " << index;
    }
    // Back up: nothing moves until the row's top is above the view.
    EXPECT_EQ(scrollTopForRow(6, 480, 320), 480);
    // Row 5 starts at 5 * 80 = 400, above the view's top of 480, so the view moves up to 400. Row
    // 6 starts at exactly 480 and still counts as visible.
    EXPECT_EQ(scrollTopForRow(5, 480, 320), 400);
}

// The organization form's rules, the support links and the link opener's
// scheme allow-list.
#include "app/screens/account/organization_form_rules.h"
#include "app/screens/account/support_links.h"
#include "app/services/desktop_opener.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Rules = OrganizationFormRules;

// Each rule returns an error text, or nullopt when the entry is accepted, so the table's `ok` is
// compared with the absence of a value. The rules share one signature, which lets a single table
// of function pointers drive them.
TEST(OrganizationFormRules, FieldRulesRefuseWhatTheBackEndWouldStoreWrongly)
{
    struct Case {
        const char *what;
        std::optional<QString> (*rule)(const QString &);
        QString text;
        bool ok;
    };
    // Emptiness is accepted for the pincode, traffic and colour, but a blank name is refused. The
    // name is measured without its outer blanks: " A " is three characters long, yet counts as one
    // letter. The pincode is not trimmed, so " 123456" fails although six digits are there, and
    // digits of another script fail too. "0x10" must not be read as sixteen.
    const Case cases[] = {
        {"pincode ok", &Rules::validatePincode, QStringLiteral("560001"), true},
        {"pincode empty", &Rules::validatePincode, QString(), true},
        {"pincode short", &Rules::validatePincode, QStringLiteral("12345"), false},
        {"pincode leading blank", &Rules::validatePincode, QStringLiteral(" 123456"), false},
        {"pincode other digits", &Rules::validatePincode, QStringLiteral("१२३४५६"), false},
        {"gst ok", &Rules::validateGst, QStringLiteral("29ABCDE1234F1Z5"), true},
        {"gst lower case", &Rules::validateGst, QStringLiteral("29abcde1234f1z5"), false},
        {"pan ok", &Rules::validatePan, QStringLiteral("ABCDE1234F"), true},
        {"pan short", &Rules::validatePan, QStringLiteral("ABCDE1234"), false},
        {"traffic empty", &Rules::validateMaxTraffic, QString(), true},
        {"traffic 12", &Rules::validateMaxTraffic, QStringLiteral("12"), true},
        {"traffic zero", &Rules::validateMaxTraffic, QStringLiteral("0"), false},
        {"traffic negative", &Rules::validateMaxTraffic, QStringLiteral("-1"), false},
        {"traffic letters", &Rules::validateMaxTraffic, QStringLiteral("x"), false},
        {"traffic hex", &Rules::validateMaxTraffic, QStringLiteral("0x10"), false},
        {"colour empty", &Rules::validatePrimaryColor, QString(), true},
        {"colour with hash", &Rules::validatePrimaryColor, QStringLiteral("#ff5733"), true},
        {"colour without hash", &Rules::validatePrimaryColor, QStringLiteral("FF5733"), true},
        {"colour short", &Rules::validatePrimaryColor, QStringLiteral("#FFF"), false},
        {"colour words", &Rules::validatePrimaryColor, QStringLiteral("red"), false},
        {"name blank", &Rules::validateName, QStringLiteral("   "), false},
        {"name one letter", &Rules::validateName, QStringLiteral(" A "), false},
        {"name ok", &Rules::validateName, QStringLiteral("Dhaba"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!c.rule(c.text).has_value(), c.ok);
    }
}

TEST(OrganizationFormRules, CashbackAcceptsOnlyFiniteNonNegativeNumbers)
{
    struct Case {
        QString text;
        bool percentage;
        bool ok;
        // Compared only in rows where `ok` is true; for refused texts no value is asked for.
        bool isNull;  // the value sent
    };
    // The limit of 100 belongs to percentages: "100" passes and "100.5" fails with the flag set.
    // "1e400" lies beyond the range of a double, and "nan" and "inf" are words a number parser may
    // accept, so a plain "did it parse" test would not be enough. Blank text is accepted and gives
    // a null value.
    const Case cases[] = {
        {QString(), false, true, true},       {QStringLiteral("  "), true, true, true},
        {QStringLiteral("50"), false, true, false}, {QStringLiteral("2.5"), true, true, false},
        {QStringLiteral("100"), true, true, false}, {QStringLiteral("100.5"), true, false, false},
        {QStringLiteral("-1"), false, false, false}, {QStringLiteral("abc"), false, false, true},
        {QStringLiteral("1e400"), false, false, true}, {QStringLiteral("nan"), false, false, true},
        {QStringLiteral("inf"), false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(!Rules::validateCashback(c.text, c.percentage).has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(Rules::cashbackValue(c.text).is_null(), c.isNull);
        }
    }
    // The value goes out as a JSON number, not as the typed text.
    EXPECT_EQ(Rules::cashbackValue(QStringLiteral("2.5")), Json(2.5));
}

TEST(OrganizationFormRules, ColourCodesAndSwatch)
{
    // Trimmed, put in upper case and given the missing "#". An empty text yields no colour at all
    // rather than an empty string.
    EXPECT_EQ(Rules::normalizePrimaryColor(QStringLiteral(" ff5733 ")), QStringLiteral("#FF5733"));
    EXPECT_EQ(Rules::normalizePrimaryColor(QString()), std::nullopt);
    // The alpha of 0x08 is dropped: 255, 87 and 51 become FF, 57 and 33.
    EXPECT_EQ(Rules::colorCode(QColor(255, 87, 51, 0x08)), QStringLiteral("#FF5733"));
    const QColor blue(0x21, 0x96, 0xF3);
    // The swatch always needs something to paint, so both an empty and an unreadable code fall
    // back to the same blue.
    EXPECT_EQ(Rules::swatchColor(QString()), blue);
    EXPECT_EQ(Rules::swatchColor(QStringLiteral("zz")), blue);
    // The value is laid out as alpha, red, green, blue; the leading FF says that the parsed colour
    // is opaque.
    EXPECT_EQ(Rules::swatchColor(QStringLiteral("#FF5733")).rgba(), 0xFFFF5733u);
    // Outer blanks are dropped, but a blank between the digits makes the text no number: "4 0"
    // must not become 40.
    EXPECT_EQ(Rules::parseMaxTraffic(QStringLiteral(" 40 ")), 40);
    EXPECT_EQ(Rules::parseMaxTraffic(QStringLiteral("4 0")), std::nullopt);
    // Case and outer blanks do not matter for "true"; another word such as "yes" counts as false.
    EXPECT_TRUE(Rules::flagValue(QStringLiteral("TRUE ")));
    EXPECT_FALSE(Rules::flagValue(QStringLiteral("yes")));
}

TEST(SupportLinks, LinksAreBuiltWithSettersAndEncoded)
{
    const QUrl mail = SupportLinks::emailUrl();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // Compared in fully encoded form, because the default form of toString() may show "%20" as a
    // plain blank and hide an encoding mistake.
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + SupportLinks::email()
                  + QStringLiteral("?subject=Support%20Request&body=Hello,%20I%20need%20help%20with..."));
    EXPECT_EQ(SupportLinks::phoneUrl().toString(), QStringLiteral("tel:") + SupportLinks::phoneNumber());
    EXPECT_EQ(SupportLinks::privacyUrl().scheme(), QStringLiteral("https"));
    EXPECT_EQ(SupportLinks::privacyUrl().path(), QStringLiteral("/privacy"));
    EXPECT_FALSE(SupportLinks::websiteHost().isEmpty());
}

TEST(DesktopOpener, OnlyTheKindsOfLinkACallerNamesAreHandedOn)
{
    using T = DesktopOpener::Target;
    const DesktopOpener::Targets any = T::Web | T::Phone | T::Mail;
    struct Case {
        const char *url;
        DesktopOpener::Targets allowed;
        bool handedOn;
    };
    const Case cases[] = {
        {"https://example.org/privacy", any, true}, {"http://example.org/", any, true},
        {"tel:+911234567890", any, true},           {"mailto:a@b.example?subject=x", any, true},
        {"file:///etc/passwd", any, false},         {"javascript:alert(1)", any, false},
        {"ssh://host", any, false},                 {"https://", any, false},
        {"", any, false},
        // Each use names its own kinds: a support link of another kind is refused.
        {"tel:+911234567890", T::Web, false},       {"https://example.org/", T::Phone | T::Mail, false},
        {"mailto:a@b.example", T::Mail, true},      {"mailto:a@b.example", T::Phone, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DesktopOpener::isAllowed(QUrl(QString::fromLatin1(c.url)), c.allowed), c.handedOn);
    }
    DesktopOpener opener;
    // The two entry points refuse differently: canOpen() answers false, open() throws. The last
    // check uses a phone link that `any` would let through, so it shows that open() applies the
    // set it was given.
    EXPECT_FALSE(opener.canOpen(QUrl(QStringLiteral("file:///etc/passwd")), any));
    EXPECT_THROW(opener.open(QUrl(QStringLiteral("file:///etc/passwd")), any), std::exception);
    EXPECT_THROW(opener.open(QUrl(QStringLiteral("tel:+911234567890")), T::Web), std::exception);
}

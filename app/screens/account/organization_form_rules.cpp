/*
 * Judges the text typed in the organization settings form and turns it into values to store or
 * paint. The validators lean on the converters for what is readable: the traffic check calls
 * parseMaxTraffic, the colour check calls normalizePrimaryColor, and the cashback check shares
 * parseNumber with cashbackValue. Those two number converters leave out the range limits, so a
 * text has to pass its validator before its value is used. Nothing is kept between calls.
 */
#include "app/screens/account/organization_form_rules.h"

#include "app/utils/money.h"

#include <QRegularExpression>

#include <cmath>

namespace quorvel {

namespace {
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// A plain decimal number ("12", "2.5", "-3"); no exponents, hex or blanks inside.
std::optional<double> parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (!matches(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$|^-?\\.[0-9]+$"), t))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A long enough run of digits fits the pattern but overflows a double, so the result is
    // checked as well.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
}  // namespace

std::optional<QString> OrganizationFormRules::validateName(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Organization name is required");
    if (text.trimmed().size() < 2)
        return QStringLiteral("Name must be at least 2 characters");
    return std::nullopt;
}

std::optional<QString> OrganizationFormRules::validatePincode(const QString &text)
{
    if (text.isEmpty() || matches(QStringLiteral("^[0-9]{6}$"), text))
        return std::nullopt;
    return QStringLiteral("Pincode must be 6 digits");
}

std::optional<QString> OrganizationFormRules::validateMaxTraffic(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The untrimmed text must be digits only, so " 5" fails here although parseMaxTraffic would
    // trim it. "0" parses but is below 1, and 19 digits give no value, so both get the message.
    const auto value = matches(QStringLiteral("^[0-9]+$"), text) ? parseMaxTraffic(text) : std::nullopt;
    if (value && *value >= 1)
        return std::nullopt;
    return QStringLiteral("Max traffic must be a positive number");
}

std::optional<QString> OrganizationFormRules::validateGst(const QString &text)
{
    // Fifteen characters in all, 2 + 5 + 4 + 1 + 1 + 1 + 1, with a fixed Z in the fourteenth
    // place; small letters fail.
    if (text.isEmpty()
        || matches(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$"), text))
        return std::nullopt;
    return QStringLiteral("Invalid GST number format");
}

std::optional<QString> OrganizationFormRules::validatePan(const QString &text)
{
    if (text.isEmpty() || matches(QStringLiteral("^[A-Z]{5}[0-9]{4}[A-Z]{1}$"), text))
        return std::nullopt;
    return QStringLiteral("Invalid PAN number format");
}

std::optional<QString> OrganizationFormRules::validateCashback(const QString &text, bool percentage)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString t = text.trimmed();
    // The sign is tested before the number is parsed, so "-0" and "-abc" both get this message and
    // the checks below need only an upper limit.
    if (t.startsWith(QLatin1Char('-')))
        return QStringLiteral("Cannot be negative");
    const auto value = parseNumber(t);
    if (!value)
        return percentage ? QStringLiteral("Enter the rate in digits, like 5 or 2.5")
                          : QStringLiteral("Enter the amount in digits, like 250 or 99.50");
    if (percentage && *value > 100)
        return QStringLiteral("Must be at most 100");
    if (!percentage && *value > Money::kMaxAmount)
        return QStringLiteral("Must be at most ") + Money::rupees(Money::kMaxAmount);
    return std::nullopt;
}

std::optional<QString> OrganizationFormRules::validatePrimaryColor(const QString &text)
{
    if (text.trimmed().isEmpty() || normalizePrimaryColor(text))
        return std::nullopt;
    return QStringLiteral("Invalid colour code");
}

std::optional<int64_t> OrganizationFormRules::parseMaxTraffic(const QString &text)
{
    const QString t = text.trimmed();
    // Eighteen digits stay below the 64-bit limit of about 9.2 * 10^18, so toLongLong can't
    // overflow.
    if (!matches(QStringLiteral("^[0-9]{1,18}$"), t))
        return std::nullopt;
    return t.toLongLong();
}

std::optional<QString> OrganizationFormRules::normalizePrimaryColor(const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^#?([0-9A-Fa-f]{6})$")).match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return QLatin1Char('#') + m.captured(1).toUpper();
}

QColor OrganizationFormRules::swatchColor(const QString &text)
{
    const QColor blue(0x21, 0x96, 0xF3);
    if (text.isEmpty())
        return blue;
    QString t = text;
    const int hash = t.indexOf(QLatin1Char('#'));
    // "#2196F3" becomes "0xff2196F3", an opaque colour. "#802196F3" becomes "0xff802196F3", and
    // the mask at the end keeps the low 32 bits, 0x802196F3, so the opacity given in the text
    // wins.
    if (hash >= 0)
        t.replace(hash, 1, QStringLiteral("0xff"));
    bool ok = false;
    qulonglong value = 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
        value = t.mid(2).toULongLong(&ok, 16);
    else
        value = t.toULongLong(&ok, 10);
    if (!ok)
        return blue;
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

QString OrganizationFormRules::colorCode(const QColor &color)
{
    // Each channel is padded to two digits: 5, 16 and 255 give "#0510FF".
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

Json OrganizationFormRules::cashbackValue(const QString &text)
{
    // Unreadable text gives null too, while a negative or very large number passes through
    // unchanged.
    const auto value = parseNumber(text);
    return value ? Json(*value) : Json();
}

bool OrganizationFormRules::flagValue(const QString &text)
{
    return text.trimmed().toLower() == QLatin1String("true");
}

}  // namespace quorvel

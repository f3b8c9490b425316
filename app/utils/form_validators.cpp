/*
 * Checks entered names and phone numbers, returning the message to show or nothing; surrounding
 * spaces never count.
 */
#include "app/utils/form_validators.h"

#include <QRegularExpression>

namespace quorvel {

std::optional<QString> FormValidators::validateName(const std::optional<QString> &value, const QString &fieldName)
{
    const QString text = value ? value->trimmed() : QString();
    if (text.isEmpty())
        return fieldName + QStringLiteral(" is required");
    if (text.length() < 2)
        return fieldName + QStringLiteral(" must be at least 2 characters");
    return std::nullopt;
}

std::optional<QString> FormValidators::validateOptionalName(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    // Once something is entered the usual rule applies, so "A" gives "Last name must be at least 2
    // characters".
    return validateName(value, QStringLiteral("Last name"));
}

std::optional<QString> FormValidators::validatePhoneNumber(const std::optional<QString> &value)
{
    const QString text = value ? value->trimmed() : QString();
    if (text.isEmpty())
        return QStringLiteral("Phone number is required");
    // ASCII digits only: \d would also take digits of other scripts.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9\\s\\-\\(\\)]{10,}$"));
    // The minimum of ten counts spaces, dashes and brackets as well as digits, but not the leading
    // plus: "+12 345 678" just passes and "+123456789" does not.
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("Please enter a valid phone number");
    return std::nullopt;
}

}  // namespace quorvel

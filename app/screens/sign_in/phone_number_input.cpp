/*
 * Reduces typed or pasted text to at most ten ASCII digits and supplies the error message for a
 * number that is empty or too short.
 */
#include "app/screens/sign_in/phone_number_input.h"

namespace quorvel {

QString PhoneNumberInput::sanitize(const QString &typed)
{
    QString digits;
    digits.reserve(kLength);
    for (const QChar c : typed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            if (digits.size() == kLength)
                break;
        }
    }
    return digits;
}

std::optional<QString> PhoneNumberInput::validate(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter your phone number");
    // Only the length is tested, so the text is expected to have gone through sanitize first.
    if (text.size() < kLength)
        return QStringLiteral("Please enter a valid 10-digit phone number");
    return std::nullopt;
}

}  // namespace quorvel

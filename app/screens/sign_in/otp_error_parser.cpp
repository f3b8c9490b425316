#include "app/screens/sign_in/otp_error_parser.h"

#include "app/api/failure_text.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace quorvel {

const QString OtpErrorParser::kNetworkMessage =
    QStringLiteral("📶 Network error. Please check your connection and try again.");
const QString OtpErrorParser::kFallbackMessage =
    QStringLiteral("❌ Verification failed. Please try again or request a new OTP.");

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

}  // namespace

bool OtpErrorParser::isNetworkFailure(const QString &failureText)
{
    // The back-end client raises connection failures as "NetworkException: "
    // followed by the transport's description.
    return failureText.trimmed().startsWith(QLatin1String("NetworkException"), Qt::CaseInsensitive);
}

QString OtpErrorParser::parseOtpError(const QString &failureText)
{
    if (failureText.trimmed().isEmpty())
        return kFallbackMessage;
    if (isNetworkFailure(failureText))
        return kNetworkMessage;
    const QString t = failureText.toLower();
    if (t.contains(QLatin1String("invalid or expired nonce")))
        return QStringLiteral("OTP has expired. Please request a new OTP.");
    if (t.contains(QLatin1String("nonce")) && t.contains(QLatin1String("expired")))
        return QStringLiteral("OTP has expired. Please request a new OTP.");
    if (containsAny(t, {"invalid otp", "incorrect otp", "wrong otp", "otp code is invalid"}))
        return QStringLiteral("❌ Wrong OTP entered. Please check and try again.");
    if (containsAny(t, {"otp expired", "expired", "timeout"}))
        return QStringLiteral("⏰ OTP has expired. Please request a new OTP.");
    if (containsAny(t, {"too many attempts", "rate limit", "max attempts", "blocked"}))
        return QStringLiteral("🚫 Too many failed attempts. Please wait a few minutes before trying again.");
    if (containsAny(t, {"400", "bad request", "validation error"}))
        return QStringLiteral("❌ Invalid OTP format. Please check and try again.");
    if (containsAny(t, {"401", "unauthorized"}))
        return QStringLiteral("🔒 Authentication failed. Please request a new OTP.");
    if (containsAny(t, {"403", "forbidden"}))
        return QStringLiteral("🚫 Access denied. Please contact support.");
    if (containsAny(t, {"404", "not found"}))
        return QStringLiteral("📱 Phone number not found. Please check your number.");
    if (containsAny(t, {"500", "server error", "internal error"}))
        return QStringLiteral("⚠️ Server error. Please try again in a moment.");
    if (containsAny(t, {"network", "connection"}))
        return kNetworkMessage;
    if (containsAny(t, {"missing nonce", "nonce required"}))
        return QStringLiteral("🔄 Session expired. Please request a new OTP.");
    return kFallbackMessage;
}

QString OtpErrorParser::parseResendOtpError(const QString &failureText)
{
    if (failureText.trimmed().isEmpty())
        return kFallbackMessage;
    if (isNetworkFailure(failureText))
        return kNetworkMessage;
    const QString t = failureText.toLower();
    if (containsAny(t, {"too many requests", "rate limit", "too frequent"}))
        return QStringLiteral("🚫 Too many requests. Please wait a moment before requesting another OTP.");
    if (t.contains(QLatin1String("phone number")) && t.contains(QLatin1String("invalid")))
        return QStringLiteral("📱 Invalid phone number. Please check and try again.");
    if (containsAny(t, {"network", "connection", "timeout"}))
        return kNetworkMessage;
    if (containsAny(t, {"500", "server error", "internal error"}))
        return QStringLiteral("⚠️ Server error. Please try again in a moment.");
    return kFallbackMessage;
}

QString OtpErrorParser::failureText(std::exception_ptr failure)
{
    return failure_text::textOf(failure);
}

}  // namespace quorvel

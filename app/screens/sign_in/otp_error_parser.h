#pragma once

#include <QString>

#include <exception>

namespace quorvel {

// Turns the text of a failed sign-in step into the message the one-time-code
// screen shows. The text is lower-cased and matched word by word against a
// fixed table, first match wins. A failure of the connection itself (refused,
// unreachable, failed name lookup, TLS) always reads as the network message:
// the platform's description of such a failure may contain words such as
// "not found" or "expired" that would otherwise blame the code or the number.
class OtpErrorParser {
public:
    OtpErrorParser() = delete;

    // Failures of verifying the code and of signing in to an organization.
    static QString parseOtpError(const QString &failureText);
    // Failures of asking for a new code.
    static QString parseResendOtpError(const QString &failureText);

    // True when the text describes a failed connection to the back end.
    static bool isNetworkFailure(const QString &failureText);

    // The text of a caught failure as the screens match it: "Exception: " and
    // the message for the application's own failures, the transport's own
    // description for network failures and time-outs. Empty when the failure
    // cannot be examined.
    static QString failureText(std::exception_ptr failure);

    static const QString kNetworkMessage;
    static const QString kFallbackMessage;
};

}  // namespace quorvel

#pragma once

#include "app/utils/json.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvel {

class ErrorPresenter;

// Kinds of back-end failure, in the order the user texts are listed.
enum class ApiErrorType {
    networkError,
    timeout,
    unauthorized,
    forbidden,
    notFound,
    validation,
    serverError,
    rateLimited,
    parseError,
    unknown,
};

// "ApiErrorType.networkError" and so on.
QString apiErrorTypeText(ApiErrorType type);

// What went wrong in one back-end call.
class ApiError {
public:
    ApiError(int statusCode, QString message, ApiErrorType type, std::optional<Json> responseData = std::nullopt);

    int statusCode() const { return m_statusCode; }  // 0 when no answer arrived
    const QString &message() const { return m_message; }
    ApiErrorType type() const { return m_type; }
    // The decoded answer when it was a JSON object.
    const std::optional<Json> &responseData() const { return m_responseData; }

    // The fixed text shown to users for the type; for validation the first
    // field message of the answer.
    QString userFriendlyMessage() const;
    // "ApiError(statusCode: 400, type: ApiErrorType.validation, message: ...)"
    QString toString() const;

    // The first field message of a 400 answer, walking its keys in the
    // answer's order; nullopt when there is none.
    static std::optional<QString> extractValidationMessage(const Json &responseData);

private:
    int m_statusCode;
    QString m_message;
    ApiErrorType m_type;
    std::optional<Json> m_responseData;
};

// The application-wide policy for failed back-end calls: describes failures
// as ApiError values, ends the session on 401 and shows the message of a 400
// through the installed ErrorPresenter.
class ErrorHandlerService {
public:
    static ErrorHandlerService &instance();

    // Switches the handling on (it starts on).
    void configureErrorHandling() { m_enabled = true; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // The shell installs its presenter once the root view exists; nullptr
    // removes it. Not owned.
    void setPresenter(ErrorPresenter *presenter) { m_presenter = presenter; }
    ErrorPresenter *presenter() const { return m_presenter; }

    // Describes any thrown failure; never throws.
    static ApiError handleNetworkError(const std::exception &error);
    // Describes an HTTP answer whose status is not 2xx; never throws.
    static ApiError createApiError(const QString &body, const QString &fallbackText, int statusCode);
    static ApiErrorType typeForStatus(int statusCode);

    // Reacts to an error: with a mounted screen, 401 calls `clearToken` and
    // shows the session-expiry notice, 400 shows the invalid-data message;
    // everything else is left to the caller. Never throws.
    void handleGlobalError(const ApiError &error, const std::function<void()> &clearToken);
    // Whether handleGlobalError tells the user of `error` (so a screen adds
    // no second message of its own). Never throws.
    bool tellsUser(const ApiError &error) const;
    // An exception no screen handled reached the event loop: logs it and,
    // with a mounted screen, tells the user. Never throws.
    void handleUnexpectedError(const QString &description);

private:
    bool m_enabled = true;
    ErrorPresenter *m_presenter = nullptr;
};

}  // namespace quorvel

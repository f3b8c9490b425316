/*
 * Turns failures into ApiError values and decides which of them the user is told about. Exceptions
 * go through handleNetworkError() and HTTP answers through createApiError(), which derives the
 * type from the status and keeps the decoded body when it is an object. That type then selects the
 * text in userFriendlyMessage(), where validation errors search the kept body for a more precise
 * message. handleGlobalError() passes session and validation errors to the presenter, provided one
 * is set, handling is enabled and a context is mounted.
 */
#include "app/services/error_handler_service.h"

#include "app/api/network_exception.h"
#include "app/api/timeout_exception.h"
#include "app/models/json_read.h"
#include "app/services/error_presenter.h"
#include "app/utils/json_decode.h"
#include "app/utils/log.h"

namespace quorvel {

namespace {

// Every key outside these five counts as a field name, so its value may be shown as that field's
// message.
bool isFieldKey(const std::string &key)
{
    return key != "details" && key != "errors" && key != "message" && key != "detail" && key != "error";
}

// A list's first element: text is itself, anything else its text form.
QString firstElementText(const Json &list)
{
    return json_read::textForm(list.front());
}

// The first value of a details/errors object decides.
std::optional<QString> fromFirstValue(const Json &value)
{
    // Only the first element of a list counts; an empty list falls through to its own text form.
    if (value.is_array() && !value.empty())
        return firstElementText(value);
    if (value.is_string())
        return json_read::textForm(value);
    return json_read::textForm(value);
}

// Maps empty text to nullopt so that callers move on to the next source instead of showing a blank
// message.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

QString apiErrorTypeText(ApiErrorType type)
{
    switch (type) {
    case ApiErrorType::networkError: return QStringLiteral("ApiErrorType.networkError");
    case ApiErrorType::timeout: return QStringLiteral("ApiErrorType.timeout");
    case ApiErrorType::unauthorized: return QStringLiteral("ApiErrorType.unauthorized");
    case ApiErrorType::forbidden: return QStringLiteral("ApiErrorType.forbidden");
    case ApiErrorType::notFound: return QStringLiteral("ApiErrorType.notFound");
    case ApiErrorType::validation: return QStringLiteral("ApiErrorType.validation");
    case ApiErrorType::serverError: return QStringLiteral("ApiErrorType.serverError");
    case ApiErrorType::rateLimited: return QStringLiteral("ApiErrorType.rateLimited");
    case ApiErrorType::parseError: return QStringLiteral("ApiErrorType.parseError");
    case ApiErrorType::unknown: return QStringLiteral("ApiErrorType.unknown");
    }
    return QStringLiteral("ApiErrorType.unknown");
}

ApiError::ApiError(int statusCode, QString message, ApiErrorType type, std::optional<Json> responseData)
    : m_statusCode(statusCode), m_message(std::move(message)), m_type(type), m_responseData(std::move(responseData))
{
}

QString ApiError::userFriendlyMessage() const
{
    switch (m_type) {
    case ApiErrorType::networkError:
        return QStringLiteral("Please check your internet connection and try again.");
    case ApiErrorType::timeout:
        return QStringLiteral("Request timed out. Please try again.");
    case ApiErrorType::unauthorized:
        return QStringLiteral("Your session has expired. Please log in again.");
    case ApiErrorType::forbidden:
        return QStringLiteral("You don't have permission to perform this action.");
    case ApiErrorType::notFound:
        return QStringLiteral("The requested resource was not found.");
    case ApiErrorType::validation:
        // A body without usable text falls back to the general sentence below, as does an error
        // built without a body.
        if (m_responseData) {
            if (auto text = nonEmpty(extractValidationMessage(*m_responseData)))
                return *text;
        }
        return QStringLiteral("Please check your input and try again.");
    case ApiErrorType::serverError:
        return QStringLiteral("Server error occurred. Please try again later.");
    case ApiErrorType::rateLimited:
        return QStringLiteral("Too many requests. Please wait a moment and try again.");
    case ApiErrorType::parseError:
        return QStringLiteral("Invalid server response. Please try again.");
    case ApiErrorType::unknown:
        break;
    }
    return QStringLiteral("An unexpected error occurred. Please try again.");
}

QString ApiError::toString() const
{
    // The message is filled in last, so percent signs within it are not taken for placeholders.
    return QStringLiteral("ApiError(statusCode: %1, type: %2, message: %3)")
        .arg(m_statusCode)
        .arg(apiErrorTypeText(m_type), m_message);
}

// Tries the sources from most to least specific and returns the first non-empty text: {"name":
// ["Required"], "message": "Bad input"} gives "Required", because field keys come before message.
std::optional<QString> ApiError::extractValidationMessage(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    // 1. Field messages, in the answer's order.
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!isFieldKey(it.key()))
            continue;
        const Json &value = it.value();
        // Only the first element is looked at: a list starting with null or empty text is skipped
        // whole, whatever follows.
        if (value.is_array() && !value.empty()) {
            const Json &first = value.front();
            if (first.is_null())
                continue;
            if (auto text = nonEmpty(json_read::textForm(first)))
                return text;
            continue;
        }
        // Numbers, booleans, objects and empty lists under a field key are passed over.
        if (value.is_string() && !value.get_ref<const std::string &>().empty())
            return json_read::textForm(value);
    }
    // 2. "details": a text, or an object whose phone_number (else first value) decides.
    if (const Json *details = json_read::find(data, "details")) {
        if (details->is_string()) {
            if (auto text = nonEmpty(json_read::textForm(*details)))
                return text;
        } else if (details->is_object()) {
            // Once phone_number is found the other details are not consulted, even if it holds no
            // usable text; the search goes on with errors.
            if (const Json *phone = json_read::find(*details, "phone_number")) {
                if (phone->is_array() && !phone->empty()) {
                    if (auto text = nonEmpty(firstElementText(*phone)))
                        return text;
                } else if (phone->is_string()) {
                    if (auto text = nonEmpty(json_read::textForm(*phone)))
                        return text;
                }
            } else if (!details->empty()) {
                if (auto text = nonEmpty(fromFirstValue(details->begin().value())))
                    return text;
            }
        }
    }
    // 3. "errors": its first value decides.
    if (const Json *errors = json_read::find(data, "errors"); errors && errors->is_object() && !errors->empty()) {
        if (auto text = nonEmpty(fromFirstValue(errors->begin().value())))
            return text;
    }
    // 4. and 5. "message", then "detail". The key "error" is never used here.
    for (const char *key : {"message", "detail"}) {
        // Unlike field values, these accept any JSON type through its text form, so a numeric
        // message is shown as text.
        if (const Json *value = json_read::find(data, key)) {
            if (auto text = nonEmpty(json_read::textForm(*value)))
                return text;
        }
    }
    return std::nullopt;
}

ErrorHandlerService &ErrorHandlerService::instance()
{
    static ErrorHandlerService handler;
    return handler;
}

// Typed exceptions are recognised first; others are sorted by their text, and what matches nothing
// keeps that text as an unknown error. Status code 0 is used throughout, as no HTTP status is at
// hand.
ApiError ErrorHandlerService::handleNetworkError(const std::exception &error)
{
    try {
        if (dynamic_cast<const TimeoutException *>(&error))
            return ApiError(0, QStringLiteral("Request timed out"), ApiErrorType::timeout);
        if (dynamic_cast<const NetworkException *>(&error))
            return ApiError(0, QStringLiteral("Network connection failed"), ApiErrorType::networkError);
        const QString text = exceptionText(error);
        if (text.contains(QLatin1String("Connection failed")) || text.contains(QLatin1String("NetworkException")))
            return ApiError(0, QStringLiteral("Network connection error"), ApiErrorType::networkError);
        return ApiError(0, text, ApiErrorType::unknown);
    } catch (...) {
        return ApiError(0, QStringLiteral("Unknown error"), ApiErrorType::unknown);
    }
}

// Statuses outside the list, such as 409, become unknown and so get neither the validation text
// nor a notice from handleGlobalError().
ApiErrorType ErrorHandlerService::typeForStatus(int statusCode)
{
    switch (statusCode) {
    case 400: return ApiErrorType::validation;
    case 401: return ApiErrorType::unauthorized;
    case 403: return ApiErrorType::forbidden;
    case 404: return ApiErrorType::notFound;
    case 429: return ApiErrorType::rateLimited;
    case 500:
    case 502:
    case 503:
    case 504: return ApiErrorType::serverError;
    default: return ApiErrorType::unknown;
    }
}

ApiError ErrorHandlerService::createApiError(const QString &body, const QString &fallbackText, int statusCode)
{
    const ApiErrorType type = typeForStatus(statusCode);
    const QString fallback = fallbackText.isEmpty() ? QStringLiteral("Server error occurred") : fallbackText;
    try {
        const Json decoded = decodeJson(body.toUtf8());
        // Valid JSON that is no object, such as a list, is not kept, so a 400 then shows the
        // general validation text.
        if (!decoded.is_object())
            return ApiError(statusCode, QStringLiteral("Unknown error occurred"), type);
        for (const char *key : {"message", "error", "detail"}) {
            if (const Json *value = json_read::find(decoded, key)) {
                // The first key found decides alone: {"message": 5, "detail": "Gone"} gives the
                // fallback, not "Gone".
                if (!value->is_string())
                    return ApiError(statusCode, fallback, type, decoded);
                return ApiError(statusCode, json_read::textForm(*value), type, decoded);
            }
        }
        // The body is still kept: for status 400 and {"name": ["Required"]} the message is this
        // text, yet userFriendlyMessage() returns "Required".
        return ApiError(statusCode, QStringLiteral("Unknown error occurred"), type, decoded);
    } catch (...) {
        // Any exception while decoding yields the fallback text; the type from the status
        // survives, but no body is attached.
        return ApiError(statusCode, fallback, type);
    }
}

bool ErrorHandlerService::tellsUser(const ApiError &error) const
{
    if (!m_enabled || !m_presenter)
        return false;
    // For other types handleGlobalError() returns without clearing a token or showing anything.
    if (error.type() != ApiErrorType::unauthorized && error.type() != ApiErrorType::validation)
        return false;
    try {
        return m_presenter->hasMountedContext();
    } catch (...) {
        return false;
    }
}

void ErrorHandlerService::handleGlobalError(const ApiError &error, const std::function<void()> &clearToken)
{
    if (!tellsUser(error))
        return;
    try {
        if (error.type() == ApiErrorType::unauthorized) {
            // The token goes before the notice is shown. If clearToken throws, the notice is
            // skipped and the failure logged; when tellsUser() says no, the token stays.
            if (clearToken)
                clearToken();
            m_presenter->showSessionExpired();
        } else if (error.type() == ApiErrorType::validation) {
            m_presenter->showInvalidData(error);
        }
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error handling failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        log::error(QStringLiteral("Error handling failed"));
    }
}

// Logs first, so the description is recorded even with no presenter or mounted context; m_enabled
// is not consulted here.
void ErrorHandlerService::handleUnexpectedError(const QString &description)
{
    try {
        log::error(QStringLiteral("Unexpected error: %1").arg(description));
        if (m_presenter && m_presenter->hasMountedContext())
            m_presenter->showUnexpectedError(description);
    } catch (...) {
        // Reporting an error never ends the program.
    }
}

}  // namespace quorvel

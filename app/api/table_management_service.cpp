/*
 * Creates a table and reports the outcome as a result map instead of throwing. createTable posts
 * the body and catches whatever the request throws; errorTextFor then turns that failure into a
 * text for the user, looking first at the exception's type and status and then at its wording.
 * Because the wording is matched, changing the text of an exception elsewhere can change what the
 * user reads here.
 */
#include "app/api/table_management_service.h"

#include "app/api/api_client.h"
#include "app/api/failure_text.h"
#include "app/api/api_exception.h"

#include <QRegularExpression>

namespace quorvel {

QCoro::Task<Json> TableManagementService::createTable(int capacity, QString tableImage, QString tableInfo,
                                                      QString tableNumber)
{
    Json body = Json::object();
    body["table_number"] = toStdString(tableNumber);
    body["capacity"] = capacity;
    // Empty texts mean "not given" and leave their keys out.
    if (!tableInfo.isEmpty())
        body["table_info"] = toStdString(tableInfo);
    if (!tableImage.isEmpty())
        body["table_image"] = toStdString(tableImage);
    // Kept as a pointer so that errorTextFor can rethrow it and see its real type.
    std::exception_ptr failure;
    Json answer;
    try {
        answer = co_await m_client.post(QStringLiteral("tables/"), body);
    } catch (...) {
        failure = std::current_exception();
    }
    Json result = Json::object();
    if (failure) {
        result["success"] = false;
        result["error"] = toStdString(errorTextFor(failure));
        co_return result;
    }
    result["success"] = true;
    // A missing or null message gets the default text, as does an answer that is not an object.
    const bool hasMessage = answer.is_object() && answer.contains("message") && !answer.at("message").is_null();
    result["message"] = hasMessage ? answer.at("message") : Json("Table created successfully");
    const bool hasTable = answer.is_object() && answer.contains("table") && !answer.at("table").is_null();
    // Without a "table" entry the whole answer is taken to be the table.
    result["table"] = hasTable ? answer.at("table") : answer;
    co_return result;
}

QString TableManagementService::errorTextFor(std::exception_ptr failure)
{
    // The back end's refusal (staff, another organization) by its status: its
    // text form names no number.
    try {
        // Rethrowing is the way to get at the type behind the pointer. Other statuses and other
        // exceptions fall through to the wording below.
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.error().statusCode() == 403)
            return QStringLiteral("You can only create tables in your organization.");
    } catch (...) {
    }
    const failure_text::Failure f = failure_text::describe(failure);
    const QString &text = f.text;
    if (text.contains(QStringLiteral("Exception: "))) {
        // The rest of the text after an "Exception: " that runs to the end
        // without a line break.
        static const QRegularExpression re(QStringLiteral("Exception: ([^\\n]+)$"));
        // "NetworkException: Connection refused" gives "Connection refused". If a line break
        // followed by more text comes after the last "Exception: ", nothing matches and the
        // general text is used.
        const auto m = re.match(text);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("Failed to create table");
    }
    if (f.isException)
        return text;
    // The first match wins, so the order counts: a text with both "Session expired" and "401" gets
    // the session message.
    if (text.contains(QStringLiteral("Session expired")))
        return QStringLiteral("Session expired. Please login again.");
    if (text.contains(QStringLiteral("401")))
        return QStringLiteral("Authentication failed. Please login again.");
    if (text.contains(QStringLiteral("403")))
        return QStringLiteral("You can only create tables in your organization.");
    if (text.contains(QStringLiteral("Network error")) || text.contains(QStringLiteral("Connection")))
        return QStringLiteral("Network error. Please check your internet connection.");
    QString stripped = text;
    stripped.remove(QStringLiteral("Exception: "));
    return stripped;
}

}  // namespace quorvel

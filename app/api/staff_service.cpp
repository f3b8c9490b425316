/*
 * Lists, creates, changes, removes and switches staff members through the shared API client.
 * Requests about one member get their path from userPath, and the others use the plain users path.
 * Nothing is kept between calls, so a caller that shows the list has to fetch it again after a
 * change.
 */
#include "app/api/staff_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"

namespace quorvel {

namespace {
// The slash after the id is always there: 7 gives "users/7/", and 7 with "activate/" gives
// "users/7/activate/".
QString userPath(int64_t id, const char *tail = "")
{
    return QStringLiteral("users/") + QString::number(id) + QStringLiteral("/") + QLatin1String(tail);
}
}  // namespace

QCoro::Task<Json> StaffService::getStaff()
{
    // The query is part of the path, as the back end expects it.
    Json answer = co_await globalApiClient().get(QStringLiteral("users/?staff=true"));
    co_return list_rules::resultsOrList(answer, QStringLiteral("staff"));
}

QCoro::Task<Json> StaffService::createStaff(QString firstName, std::optional<QString> lastName, QString phoneNumber,
                                            QString profilePicture)
{
    Json body = Json::object();
    body["phone_number"] = toStdString(phoneNumber);
    body["first_name"] = toStdString(firstName);
    // New members always get this role; only updateStaff takes one from the caller.
    body["role"] = "admin";
    // Left out when not given, while a given empty name is sent as "".
    if (lastName)
        body["last_name"] = toStdString(*lastName);
    body["profile_picture"] = toStdString(profilePicture);
    co_return co_await globalApiClient().post(QStringLiteral("users/"), body);
}

QCoro::Task<Json> StaffService::updateStaff(QString firstName, QString lastName, QString profilePicture, int64_t id,
                                            QString role)
{
    // Every field here is sent each time, so the caller must pass the current value of those it
    // does not mean to change. The phone number is not among them.
    Json body = Json::object();
    body["first_name"] = toStdString(firstName);
    body["last_name"] = toStdString(lastName);
    body["role"] = toStdString(role);
    body["profile_picture"] = toStdString(profilePicture);
    co_return co_await globalApiClient().put(userPath(id), body);
}

QCoro::Task<void> StaffService::deleteStaff(int64_t id)
{
    co_await globalApiClient().del(userPath(id));
}

QCoro::Task<Json> StaffService::activateStaff(int64_t id)
{
    // The path alone says what is to happen; the body is an empty object.
    co_return co_await globalApiClient().post(userPath(id, "activate/"), Json::object());
}

QCoro::Task<Json> StaffService::deactivateStaff(int64_t id)
{
    co_return co_await globalApiClient().post(userPath(id, "deactivate/"), Json::object());
}

}  // namespace quorvel

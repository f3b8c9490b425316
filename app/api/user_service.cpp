/*
 * Fetches and updates the signed-in user's record through the shared API client; neither path
 * carries a user id.
 */
#include "app/api/user_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"

namespace quorvel {

QCoro::Task<Json> UserService::getCurrentUser()
{
    Json answer = co_await globalApiClient().get(QStringLiteral("users/me/"));
    list_rules::requireObject(answer, QStringLiteral("current user"));
    co_return answer;
}

QCoro::Task<Json> UserService::updateCurrentUser(QString firstName, QString lastName, QString profilePicture)
{
    Json body = Json::object();
    // All three fields are sent even when empty, so the caller must pass the current value of
    // those it does not mean to change.
    body["first_name"] = toStdString(firstName);
    body["last_name"] = toStdString(lastName);
    body["profile_picture"] = toStdString(profilePicture);
    co_return co_await globalApiClient().put(QStringLiteral("users/update_me/"), body);
}

}  // namespace quorvel

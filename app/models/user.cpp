/*
 * Converts the signed-in person between the server's JSON and User, delegating the nested
 * organization to Organization. Only "id" must be present; a missing organization stays absent and
 * is written as null.
 */
#include "app/models/user.h"

#include "app/models/json_read.h"

namespace quorvel {

using namespace json_read;

User User::fromJson(const Json &json)
{
    requireObject(json, "User");
    User u;
    u.id = requireInteger(json, "id");
    u.phoneNumber = optionalString(json, "phone_number").value_or(QString());
    u.firstName = optionalString(json, "first_name").value_or(QString());
    u.lastName = optionalString(json, "last_name").value_or(QString());
    u.role = optionalString(json, "role").value_or(QString());
    // A failure inside the organization passes through, so the caller gets no user with half an
    // organization.
    if (const Json *org = find(json, "organization"))
        u.organization = Organization::fromJson(*org);
    return u;
}

Json User::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["phone_number"] = phoneNumber.toStdString();
    out["first_name"] = firstName.toStdString();
    out["last_name"] = lastName.toStdString();
    out["role"] = role.toStdString();
    out["organization"] = organization ? organization->toJson() : Json(nullptr);
    return out;
}

}  // namespace quorvel

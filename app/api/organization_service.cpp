/*
 * Reads and updates the organization's record through the shared API client. An update treats
 * absent fields in two ways: most go out as an explicit null, while logo, app icon and traffic
 * limit are left out of the body. Code that adds a field has to choose between the two.
 */
#include "app/api/organization_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"
#include "app/utils/clock.h"

namespace quorvel {

namespace {
// Keeps the key in the body even without a text; a given empty text goes as "" and not as null.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(toStdString(*text)) : Json(nullptr);
}
}  // namespace

QCoro::Task<Json> OrganizationService::getOrganization(bool forceRefresh)
{
    ApiClient::QueryParams query;
    // The time in milliseconds makes the address differ from earlier ones, so a cache keyed by
    // address finds no match.
    if (forceRefresh)
        query.emplace_back(QStringLiteral("_t"), QString::number(Clock::current().now().millis()));
    Json answer = co_await globalApiClient().get(QStringLiteral("organization-crud/"), query, forceRefresh);
    list_rules::requireObject(answer, QStringLiteral("organization"));
    co_return answer;
}

QCoro::Task<Json> OrganizationService::updateOrganization(Update u)
{
    Json body = Json::object();
    body["organization_name"] = toStdString(u.organizationName);
    body["tagline"] = textOrNull(u.tagline);
    if (u.logo)
        body["logo"] = toStdString(*u.logo);
    if (u.appIcon)
        body["app_icon"] = toStdString(*u.appIcon);
    body["address"] = textOrNull(u.address);
    body["state"] = textOrNull(u.state);
    body["country"] = textOrNull(u.country);
    body["pincode"] = textOrNull(u.pincode);
    body["gst_number"] = textOrNull(u.gstNumber);
    body["pan_number"] = textOrNull(u.panNumber);
    if (u.maxTraffic)
        body["max_traffic"] = *u.maxTraffic;
    body["config"] = u.config;
    co_return co_await globalApiClient().put(QStringLiteral("organization-crud/update_organization/"), body);
}

}  // namespace quorvel

/*
 * Turns the remote configuration records into JSON with snake_case keys. RemoteConfigResponse
 * holds RemoteConfigData, which holds the version and maintenance records, so one toJson call on
 * the outermost record builds the whole tree. No key is left out for an empty value: an unset text
 * is written as "" and an unset flag as false.
 */
#include "app/models/remote_config_records.h"

namespace quorvel {

namespace {
std::string s(const QString &q) { return q.toStdString(); }
}  // namespace

Json VersionConfig::toJson() const
{
    Json j = Json::object();
    j["android_min_version"] = s(androidMinVersion);
    j["android_current_version"] = s(androidCurrentVersion);
    j["ios_min_version"] = s(iosMinVersion);
    j["ios_current_version"] = s(iosCurrentVersion);
    j["force_update_enabled"] = forceUpdateEnabled;
    j["update_message"] = s(updateMessage);
    j["update_url"] = s(updateUrl);
    j["android_store_url"] = s(androidStoreUrl);
    j["ios_store_url"] = s(iosStoreUrl);
    return j;
}

Json MaintenanceConfig::toJson() const
{
    Json j = Json::object();
    j["maintenance_enabled_android"] = maintenanceEnabledAndroid;
    j["maintenance_enabled_ios"] = maintenanceEnabledIos;
    j["maintenance_message"] = s(maintenanceMessage);
    j["maintenance_title"] = s(maintenanceTitle);
    // Starting from an explicit array makes an empty platform list come out as [] and not as null.
    Json list = Json::array();
    for (const QString &p : affectedPlatforms)
        list.push_back(s(p));
    j["affected_platforms"] = list;
    return j;
}

Json RemoteConfigData::toJson() const
{
    Json j = Json::object();
    j["version_config"] = versionConfig.toJson();
    j["maintenance_config"] = maintenanceConfig.toJson();
    return j;
}

Json RemoteConfigResponse::toJson() const
{
    Json j = Json::object();
    j["success"] = success;
    j["data"] = data.toJson();
    j["message"] = s(message);
    return j;
}

}  // namespace quorvel

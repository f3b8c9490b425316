#pragma once

#include "app/utils/json.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// The plain records the remote configuration is turned into. Each writes
// itself as JSON; nothing reads them back.

struct VersionConfig {
    QString androidMinVersion;
    QString androidCurrentVersion;
    QString iosMinVersion;
    QString iosCurrentVersion;
    bool forceUpdateEnabled = false;
    QString updateMessage;
    QString updateUrl;
    QString androidStoreUrl;
    QString iosStoreUrl;
    Json toJson() const;
};

struct MaintenanceConfig {
    bool maintenanceEnabledAndroid = false;
    bool maintenanceEnabledIos = false;
    QString maintenanceMessage;
    QString maintenanceTitle;
    QStringList affectedPlatforms;
    Json toJson() const;
};

struct RemoteConfigData {
    VersionConfig versionConfig;
    MaintenanceConfig maintenanceConfig;
    Json toJson() const;
};

struct RemoteConfigResponse {
    bool success = false;
    RemoteConfigData data;
    QString message;
    Json toJson() const;
};

// The installed version and the platform name ("android", "ios" or "unknown").
struct AppVersionInfo {
    QString version;
    QString platform;
};

}  // namespace quorvel

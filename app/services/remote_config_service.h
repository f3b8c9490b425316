#pragma once

#include "app/models/remote_config_records.h"
#include "app/services/remote_config_client.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace quorvel {

// Maintenance and forced-update gates read from remote configuration. Only
// the phone platforms can ever answer yes; on the desktop the platform name
// is "unknown" and the remote service itself is not available, so both
// answers are false. Every operation catches its own failures.
class RemoteConfigService {
public:
    using ClientFactory = std::function<std::unique_ptr<RemoteConfigClient>()>;
    using VersionSource = std::function<AppVersionInfo()>;

    // The process-wide instance (desktop: no remote service, platform "unknown").
    static RemoteConfigService &instance();

    // `primary` gives the client of the default cloud app, `fallback` the
    // default client used when setting it up fails; `version` the installed
    // version and platform.
    RemoteConfigService(ClientFactory primary, ClientFactory fallback, VersionSource version);

    QCoro::Task<void> initialize();
    QCoro::Task<void> forceFetch();
    RemoteConfigResponse getRemoteConfig() const;
    QCoro::Task<AppVersionInfo> getCurrentAppVersion() const;
    QCoro::Task<bool> isMaintenanceModeEnabled() const;
    QCoro::Task<bool> isUpdateRequired() const;

    bool hasClient() const { return m_client != nullptr; }

    // Defaults of the remote keys, set before the first fetch.
    static QVariantMap defaults();
    // Whether `installed` is lower than `minimum` (first three parts as
    // numbers). False, with a log line, when either has fewer than three parts.
    static bool isVersionLower(const QString &installed, const QString &minimum);
    // "1.0.18" from "1.0.18+57".
    static QString versionPart(const QString &productVersion);

    static const QString kAndroidStoreUrl;
    static const QString kIosStoreUrl;

private:
    QCoro::Task<void> fetchAndActivate();

    ClientFactory m_primary;
    ClientFactory m_fallback;
    VersionSource m_version;
    std::unique_ptr<RemoteConfigClient> m_client;
};

}  // namespace quorvel

#pragma once

#include "app/services/icon_cache_service.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The platform's alternate application icons. The desktop has none: asking
// whether they are supported reports "not available on this platform".
class AlternateIconPlatform {
public:
    virtual ~AlternateIconPlatform() = default;
    // May throw.
    virtual QCoro::Task<bool> supportsAlternateIcons() = 0;
    // nullopt: back to the default icon. May throw.
    virtual QCoro::Task<void> setAlternateIconName(const std::optional<QString> &name) = 0;
};

// Keeps the organization's icon (or its logo) as the application icon where
// the platform supports alternate icons: downloads it once into the icon
// cache and records it as current. Does nothing anywhere else. Never throws.
class AppIconManager {
public:
    using Downloader = std::function<QCoro::Task<std::optional<QByteArray>>(const QUrl &)>;

    // The process-wide instance: the desktop platform, the documents folder
    // and the application's preference store.
    static AppIconManager &instance();

    AppIconManager(std::unique_ptr<AlternateIconPlatform> platform, std::unique_ptr<IconCacheService> cache,
                   Downloader downloader);

    QCoro::Task<void> initialize();
    QCoro::Task<void> setIconFromOrganization(const std::optional<QString> &appIcon, const std::optional<QString> &logo);
    QCoro::Task<void> resetToDefaultIcon();

    IconCacheService &cache() { return *m_cache; }

    // An HTTP GET through Qt: the body on status 200, nothing otherwise.
    static QCoro::Task<std::optional<QByteArray>> httpGet(const QUrl &url);

private:
    QCoro::Task<bool> supported();

    std::unique_ptr<AlternateIconPlatform> m_platform;
    std::unique_ptr<IconCacheService> m_cache;
    Downloader m_download;
};

}  // namespace quorvel

/*
 * Picks an organization's icon address, gets the image from the cache or the network, and records
 * the result under the current_app_icon preference. The platform is asked first through
 * supported(); on the desktop the answer is false, so initialize() and setIconFromOrganization()
 * return at once. When no address or image can be had, control goes to resetToDefaultIcon().
 */
#include "app/services/app_icon_manager.h"

#include "app/services/preference_access.h"
#include "app/services/remote_config_client.h"
#include "app/services/storage_preference_access.h"
#include "app/utils/clock.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

namespace quorvel {

namespace {
class DesktopAlternateIcons final : public AlternateIconPlatform {
public:
    // Throws from the call itself, since a body without co_await or co_return is no coroutine;
    // supported() makes the call inside its try block.
    QCoro::Task<bool> supportsAlternateIcons() override { throw NotAvailableOnPlatform(); }
    QCoro::Task<void> setAlternateIconName(const std::optional<QString> &) override { throw NotAvailableOnPlatform(); }
};

QString localIso(const QDateTime &dt)
{
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
}  // namespace

AppIconManager &AppIconManager::instance()
{
    // Declared before the manager, so it is destroyed after the manager whose cache was given it.
    static StoragePreferenceAccess prefs;
    static AppIconManager manager(
        std::make_unique<DesktopAlternateIcons>(),
        std::make_unique<IconCacheService>(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), prefs),
        &AppIconManager::httpGet);
    return manager;
}

AppIconManager::AppIconManager(std::unique_ptr<AlternateIconPlatform> platform, std::unique_ptr<IconCacheService> cache,
                               Downloader downloader)
    : m_platform(std::move(platform)), m_cache(std::move(cache)), m_download(std::move(downloader))
{
}

QCoro::Task<std::optional<QByteArray>> AppIconManager::httpGet(const QUrl &url)
{
    static QNetworkAccessManager *network = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network->get(request);
    co_await reply;
    // Deletion waits for the event loop, so the error, status and body can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    co_return reply->readAll();
}

// An exception counts as no support, so callers need only test a bool.
QCoro::Task<bool> AppIconManager::supported()
{
    bool ok = false;
    try {
        ok = co_await m_platform->supportsAlternateIcons();
    } catch (...) {
        ok = false;
    }
    co_return ok;
}

QCoro::Task<void> AppIconManager::initialize()
{
    if (!co_await supported())
        co_return;
    m_cache->cleanOldCachedIcons();
}

QCoro::Task<void> AppIconManager::resetToDefaultIcon()
{
    try {
        if (co_await supported())
            co_await m_platform->setAlternateIconName(std::nullopt);
    } catch (...) {
    }
    // The stored record is removed even where icons are unsupported or the platform call threw.
    try {
        m_cache->prefs().remove(QStringLiteral("current_app_icon"));
    } catch (...) {
    }
}

QCoro::Task<void> AppIconManager::setIconFromOrganization(const std::optional<QString> &appIcon,
                                                          const std::optional<QString> &logo)
{
    if (!co_await supported())
        co_return;
    // A missing and an empty icon address are treated alike: both fall back to the logo.
    QString address = appIcon.value_or(QString());
    if (address.isEmpty())
        address = logo.value_or(QString());
    if (address.isEmpty()) {
        co_await resetToDefaultIcon();
        co_return;
    }
    const QString id = IconCacheService::cacheIdFor(address);
    std::optional<QString> path = m_cache->getCachedIconPath(id);
    // A cache hit skips the download; a failed download leaves path empty and leads to the reset
    // below.
    if (!path) {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await m_download(QUrl(address));
        } catch (...) {
            bytes.reset();
        }
        if (bytes) {
            const QDateTime now = Clock::current().nowDateTime();
            Json meta = Json::object();
            meta["downloadedAt"] = localIso(now).toStdString();
            meta["month"] = now.date().month();
            meta["year"] = now.date().year();
            path = m_cache->cacheIcon(*bytes, id, meta, address);
        }
    }
    if (!path) {
        co_await resetToDefaultIcon();
        co_return;
    }
    // The record is best effort: a failure to write it is swallowed and the cached image is kept.
    try {
        const QDateTime now = Clock::current().nowDateTime();
        Json current = Json::object();
        current["iconName"] = id.toStdString();
        current["iconPath"] = path->toStdString();
        current["updatedAt"] = localIso(now).toStdString();
        current["month"] = now.date().month();
        current["year"] = now.date().year();
        m_cache->prefs().setString(QStringLiteral("current_app_icon"), QString::fromStdString(current.dump()));
    } catch (...) {
    }
}

}  // namespace quorvel

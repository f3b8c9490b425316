/*
 * Keeps icons as PNG files in one folder and notes about them in the preferences. Each icon has a
 * record of its own, and a shared index holds the caching time of every icon stored through
 * cacheIcon. Lookups ask only whether the file exists, while the clean-up by age goes only by the
 * index, so storing and deleting must keep file, record and index in step. Failures inside these
 * operations come back as an empty result or are ignored.
 */
#include "app/services/icon_cache_service.h"

#include "app/services/preference_access.h"
#include "app/utils/clock.h"
#include "app/utils/private_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace quorvel {

namespace {
// Writes local time with milliseconds and no zone; cleanOldCachedIcons reads such text back as
// local time.
QString localIso(const QDateTime &dt)
{
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json readObject(const PreferenceAccess &prefs, const QString &key)
{
    const std::optional<QString> text = prefs.getString(key);
    if (!text)
        return Json();
    // Parsing runs with exceptions off, so damaged text gives a discarded value. That, a missing
    // key and anything but an object all end as a null Json, which callers detect with is_object.
    Json j = Json::parse(text->toStdString(), nullptr, false);
    return j.is_object() ? j : Json();
}
}  // namespace

IconCacheService::IconCacheService(QString documentsFolder, PreferenceAccess &prefs)
    : m_documents(std::move(documentsFolder)), m_prefs(prefs)
{
}

QString IconCacheService::cacheIdFor(const QString &address)
{
    // First 8 bytes of SHA-256 as an unsigned decimal: stable across runs.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256);
    quint64 v = 0;
    // Puts the first byte highest: bytes 1 and 2 give 1 * 256 + 2 = 258 after two rounds. The cast
    // to an unsigned byte matters, because a negative char would be sign-extended and overwrite
    // the bits gathered so far.
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<quint8>(digest[i]);
    return QStringLiteral("org_icon_") + QString::number(v);
}

QString IconCacheService::getIconCacheDirectory() const
{
    const QString dir = m_documents + QStringLiteral("/app_icons");
    // Runs on each call, so the folder is made again if it was removed; an existing folder is no
    // error.
    QDir().mkpath(dir);
    return dir;
}

QString IconCacheService::filePath(const QString &cacheId) const
{
    return getIconCacheDirectory() + QLatin1Char('/') + cacheId + QStringLiteral(".png");
}

std::optional<QString> IconCacheService::getCachedIconPath(const QString &cacheId) const
{
    try {
        const QString path = filePath(cacheId);
        if (QFile::exists(path))
            return path;
    } catch (...) {
    }
    return std::nullopt;
}

bool IconCacheService::isIconCached(const QString &cacheId) const
{
    return getCachedIconPath(cacheId).has_value();
}

std::optional<QString> IconCacheService::cacheIcon(const QByteArray &bytes, const QString &cacheId, const Json &metadata,
                                                   const QString &sourceUrl)
{
    try {
        const QString path = filePath(cacheId);
        // The file is written before any preference, so a failed write leaves no record or index
        // entry for an icon that was not stored.
        if (!writeFileAtomically(path, bytes))
            return std::nullopt;
        const QString now = localIso(Clock::current().nowDateTime());
        Json record = Json::object();
        record["iconName"] = cacheId.toStdString();
        record["iconPath"] = path.toStdString();
        record["sourceUrl"] = sourceUrl.toStdString();
        record["cachedAt"] = now.toStdString();
        record["cacheVersion"] = 1;
        record["metadata"] = metadata;
        m_prefs.setString(QStringLiteral("icon_metadata_") + cacheId, QString::fromStdString(record.dump()));
        Json all = readObject(m_prefs, QStringLiteral("icon_cache_metadata"));
        // The index is missing at the first icon and unusable when damaged; both cases start a new
        // one.
        if (!all.is_object())
            all = Json::object();
        Json entry = Json::object();
        entry["cachedAt"] = now.toStdString();
        entry["cacheVersion"] = 1;
        // Storing an id again replaces its entry, so its age counts from the latest caching.
        all[cacheId.toStdString()] = entry;
        m_prefs.setString(QStringLiteral("icon_cache_metadata"), QString::fromStdString(all.dump()));
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

// Removes the file, the record and the index entry. Each part may already be missing, so deleting
// an unknown id does no harm.
void IconCacheService::deleteCachedIcon(const QString &cacheId)
{
    try {
        const QString path = filePath(cacheId);
        if (QFile::exists(path))
            QFile::remove(path);
        m_prefs.remove(QStringLiteral("icon_metadata_") + cacheId);
        Json all = readObject(m_prefs, QStringLiteral("icon_cache_metadata"));
        if (all.is_object()) {
            all.erase(cacheId.toStdString());
            m_prefs.setString(QStringLiteral("icon_cache_metadata"), QString::fromStdString(all.dump()));
        }
    } catch (...) {
    }
}

void IconCacheService::cleanOldCachedIcons()
{
    try {
        const Json all = readObject(m_prefs, QStringLiteral("icon_cache_metadata"));
        if (!all.is_object())
            return;
        const QDateTime limit = Clock::current().nowDateTime().addSecs(-maxAgeSeconds);
        QStringList old;
        // An entry without a readable caching time is skipped and its icon stays, since its age
        // cannot be told.
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!it.value().is_object() || !it.value().contains("cachedAt") || !it.value()["cachedAt"].is_string())
                continue;
            const QDateTime cachedAt = QDateTime::fromString(
                QString::fromStdString(it.value()["cachedAt"].get<std::string>()), Qt::ISODateWithMs);
            // The comparison is strict: an icon exactly maxAgeSeconds old is kept until the next
            // clean-up.
            if (cachedAt.isValid() && cachedAt < limit)
                old.append(QString::fromStdString(it.key()));
        }
        // deleteCachedIcon reads and rewrites the stored index for each id, so the copy walked
        // above is never written back.
        for (const QString &id : old)
            deleteCachedIcon(id);
    } catch (...) {
    }
}

}  // namespace quorvel

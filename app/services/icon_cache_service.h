#pragma once

#include "app/utils/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel {

class PreferenceAccess;

// The file cache of organization icons: one PNG per icon in `app_icons` under
// the documents folder, and their records in the preference store. Every
// operation catches its own failures and returns a neutral result.
class IconCacheService {
public:
    // `documentsFolder` holds the `app_icons` folder.
    IconCacheService(QString documentsFolder, PreferenceAccess &prefs);

    static constexpr qint64 maxAgeSeconds = 90ll * 24 * 3600;

    // "org_icon_" and a decimal hash of the address, the same in every run.
    static QString cacheIdFor(const QString &address);

    QString getIconCacheDirectory() const;
    std::optional<QString> getCachedIconPath(const QString &cacheId) const;
    bool isIconCached(const QString &cacheId) const;
    std::optional<QString> cacheIcon(const QByteArray &bytes, const QString &cacheId, const Json &metadata,
                                     const QString &sourceUrl);
    void deleteCachedIcon(const QString &cacheId);
    void cleanOldCachedIcons();

    PreferenceAccess &prefs() { return m_prefs; }

private:
    QString filePath(const QString &cacheId) const;

    QString m_documents;
    PreferenceAccess &m_prefs;
};

}  // namespace quorvel

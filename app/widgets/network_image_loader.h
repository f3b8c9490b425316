#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <functional>

class QNetworkDiskCache;

namespace quorvel {

// Fetches images over HTTP(S) through one network manager with a disk cache,
// so an image seen once loads again without the network. Decoding is capped
// at the size asked for.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    static NetworkImageLoader &instance();

    // Moves the disk cache to `folder` (tests use their own scratch folder).
    void setCacheDirectory(const QString &folder);
    QString cacheDirectory() const;
    QNetworkDiskCache *diskCache() const { return m_cache; }
    QNetworkAccessManager &network() { return m_network; }

    // Loads `url`; `done` runs on the UI thread with the image, or a null
    // image when it cannot be loaded. `maxSize` (when valid) bounds the
    // decoded size, keeping the aspect ratio. The returned object aborts the
    // request when deleted before completion.
    QObject *load(const QUrl &url, QSize maxSize, std::function<void(const QImage &)> done);

    static QImage decode(const QByteArray &bytes, QSize maxSize);

private:
    NetworkImageLoader();

    QNetworkAccessManager m_network;
    QNetworkDiskCache *m_cache = nullptr;
};

}  // namespace quorvel

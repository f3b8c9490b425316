/*
 * Downloads and decodes images for the whole process through a single network manager and its disk
 * cache. load() turns away URLs that are not HTTP(S), sends the rest as GET requests, and passes
 * the body of a successful reply to decode(). Failures of either step reach the callback as a null
 * image.
 */
#include "app/widgets/network_image_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

namespace quorvel {

NetworkImageLoader &NetworkImageLoader::instance()
{
    // Never deleted, so no network object is torn down during static destruction at exit.
    static NetworkImageLoader *loader = new NetworkImageLoader;
    return *loader;
}

NetworkImageLoader::NetworkImageLoader()
{
    m_cache = new QNetworkDiskCache(this);
    m_cache->setMaximumCacheSize(100ll * 1024 * 1024);
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/quorvel-cache");
    m_cache->setCacheDirectory(base + QStringLiteral("/images"));
    m_network.setCache(m_cache);
}

void NetworkImageLoader::setCacheDirectory(const QString &folder)
{
    m_cache->setCacheDirectory(folder);
}

QString NetworkImageLoader::cacheDirectory() const
{
    return m_cache->cacheDirectory();
}

QImage NetworkImageLoader::decode(const QByteArray &bytes, QSize maxSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (maxSize.isValid() && !maxSize.isEmpty()) {
        // The size is asked for before read(), so a large picture is scaled while decoding:
        // 4000x3000 under a cap of 800x800 becomes 800x600. Smaller pictures are not enlarged.
        const QSize full = reader.size();
        if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
            reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio));
    }
    return reader.read();
}

QObject *NetworkImageLoader::load(const QUrl &url, QSize maxSize, std::function<void(const QImage &)> done)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Queued, so that `done` does not run before load() has returned, just as with a real
        // request.
        QMetaObject::invokeMethod(this, [done] { done(QImage()); }, Qt::QueuedConnection);
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network.get(request);
    // finished() also follows an error, a timeout or abort(), so `done` then gets a null image.
    connect(reply, &QNetworkReply::finished, this, [reply, maxSize, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A status of 0 means the reply carries no HTTP status; the error code alone decides then.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status > 299))) {
            done(QImage());
            return;
        }
        done(decode(reply->readAll(), maxSize));
    });
    return reply;
}

}  // namespace quorvel

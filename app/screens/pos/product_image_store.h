#pragma once

#include <QCache>
#include <QImage>
#include <QString>

namespace quorvel {

// The decoded product photos the catalogue draws, by address, bounded in
// bytes: when a new photo would pass the bound, the photos drawn longest ago
// go (a photo that comes back into view is loaded again, from the disk cache
// of the image loader). A photo that could not be loaded is kept as a null
// image, so it is not asked for on every paint.
//
// The bound never falls below twice the bytes of the photos one frame draws:
// a large window that shows more photos than the bound holds would otherwise
// drop a photo it shows for the next one, and load them in turn for ever.
class ProductImageStore {
public:
    static constexpr qsizetype kDefaultMaxBytes = 16 * 1024 * 1024;

    explicit ProductImageStore(qsizetype maxBytes = kDefaultMaxBytes);

    // A new frame starts: the photos found from now on are the ones it draws.
    void startFrame();
    // The photo stored for `url` (a null image when it could not be loaded),
    // marked as drawn now; nullptr when none is stored. The pointer stays
    // valid until the next insert().
    const QImage *find(const QString &url);
    bool contains(const QString &url) const { return m_cache.contains(url); }
    void insert(const QString &url, const QImage &image);

    // Bytes of the photos stored, and the bound.
    qsizetype bytes() const { return m_cache.totalCost(); }
    qsizetype maxBytes() const { return m_cache.maxCost(); }
    qsizetype count() const { return m_cache.count(); }

private:
    struct Entry {
        QImage image;
        quint64 frame = 0;  // the last frame that drew it
    };
    static qsizetype costOf(const QImage &image);

    QCache<QString, Entry> m_cache;
    quint64 m_frame = 1;
    qsizetype m_frameBytes = 0;
};

}  // namespace quorvel

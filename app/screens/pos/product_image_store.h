#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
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
//
// The store also holds the loads under way. A load that the last frame did
// not ask for is aborted when that frame ends: its tile was scrolled past
// before the photo arrived, and finishing it would only spend the network,
// the decoder and the store on a photo nobody sees.
class ProductImageStore {
public:
    static constexpr qsizetype kDefaultMaxBytes = 3 * 1024 * 1024;

    explicit ProductImageStore(qsizetype maxBytes = kDefaultMaxBytes);
    ~ProductImageStore();
    ProductImageStore(const ProductImageStore &) = delete;
    ProductImageStore &operator=(const ProductImageStore &) = delete;

    // A frame starts drawing: the photos and loads asked for from now on are
    // the ones it shows. endFrame() aborts the loads it did not ask for.
    void startFrame();
    void endFrame();

    // The photo stored for `url` (a null image when it could not be loaded),
    // marked as drawn now; nullptr when none is stored. The pointer stays
    // valid until the next finishedLoading().
    const QImage *find(const QString &url);
    bool contains(const QString &url) const { return m_cache.contains(url); }

    // Whether a load for `url` runs; it is marked as wanted by this frame.
    bool isLoading(const QString &url);
    // A load started; deleting `request` aborts it (null: nothing to abort).
    void startedLoading(const QString &url, QObject *request);
    // A load ended: the photo is stored, unless the load was aborted.
    void finishedLoading(const QString &url, const QImage &image);

    // Bytes of the photos stored, the bound, and the loads under way.
    qsizetype bytes() const { return m_cache.totalCost(); }
    qsizetype maxBytes() const { return m_cache.maxCost(); }
    qsizetype count() const { return m_cache.count(); }
    qsizetype loadsUnderWay() const { return m_loads.size(); }

private:
    struct Entry {
        QImage image;
        quint64 frame = 0;  // the last frame that drew it
    };
    struct Load {
        QPointer<QObject> request;
        quint64 frame = 0;  // the last frame that asked for it
    };
    static qsizetype costOf(const QImage &image);
    void insert(const QString &url, const QImage &image);

    QCache<QString, Entry> m_cache;
    QHash<QString, Load> m_loads;
    quint64 m_frame = 1;
    qsizetype m_frameBytes = 0;
};

}  // namespace quorvel

#include "app/screens/pos/product_image_store.h"

#include <algorithm>

namespace quorvel {

ProductImageStore::ProductImageStore(qsizetype maxBytes) : m_cache(maxBytes) {}

qsizetype ProductImageStore::costOf(const QImage &image)
{
    // A null image still counts, so failed addresses cannot pile up unbounded.
    return std::max<qsizetype>(image.sizeInBytes(), 64);
}

void ProductImageStore::startFrame()
{
    ++m_frame;
    m_frameBytes = 0;
}

const QImage *ProductImageStore::find(const QString &url)
{
    Entry *entry = m_cache.object(url);  // also makes it the most recently used
    if (!entry)
        return nullptr;
    if (entry->frame != m_frame) {
        entry->frame = m_frame;
        m_frameBytes += costOf(entry->image);
        if (m_frameBytes > m_cache.maxCost() / 2)
            m_cache.setMaxCost(2 * m_frameBytes);
    }
    return &entry->image;
}

void ProductImageStore::insert(const QString &url, const QImage &image)
{
    const qsizetype cost = costOf(image);
    // The cache refuses an entry above its bound: make room for two.
    if (cost > m_cache.maxCost() / 2)
        m_cache.setMaxCost(2 * cost);
    m_cache.insert(url, new Entry{image, 0}, cost);
}

}  // namespace quorvel

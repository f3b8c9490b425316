#include "app/screens/pos/product_image_store.h"

#include <QObject>

#include <algorithm>

namespace quorvel {

ProductImageStore::ProductImageStore(qsizetype maxBytes) : m_cache(maxBytes) {}

ProductImageStore::~ProductImageStore()
{
    for (const Load &load : std::as_const(m_loads))
        delete load.request.data();
}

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

void ProductImageStore::endFrame()
{
    for (auto it = m_loads.begin(); it != m_loads.end();) {
        if (it->frame == m_frame) {
            ++it;
            continue;
        }
        delete it->request.data();
        it = m_loads.erase(it);
    }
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

bool ProductImageStore::isLoading(const QString &url)
{
    auto it = m_loads.find(url);
    if (it == m_loads.end())
        return false;
    it->frame = m_frame;
    return true;
}

void ProductImageStore::startedLoading(const QString &url, QObject *request)
{
    m_loads.insert(url, Load{request, m_frame});
}

void ProductImageStore::finishedLoading(const QString &url, const QImage &image)
{
    if (m_loads.remove(url) == 0)
        return;  // aborted: its tile is no longer shown
    insert(url, image);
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

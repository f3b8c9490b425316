#include "engine/lazy_library.h"

namespace quorvel {

LazyLibrary::LazyLibrary(QString fileName, int version)
{
    if (version >= 0)
        m_library.setFileNameAndVersion(fileName, version);
    else
        m_library.setFileName(fileName);
}

bool LazyLibrary::load()
{
    std::lock_guard lock(m_mutex);
    if (m_tried)
        return m_loaded;
    m_tried = true;
    // Never unloaded (the QLibrary is not asked to): what the library made
    // runs its code until the process ends.
    m_loaded = m_library.load();
    if (!m_loaded)
        m_error = m_library.errorString();
    return m_loaded;
}

QFunctionPointer LazyLibrary::resolve(const char *symbol)
{
    if (!load())
        return nullptr;
    std::lock_guard lock(m_mutex);
    const QFunctionPointer address = m_library.resolve(symbol);
    if (!address)
        m_error = m_library.errorString();
    return address;
}

QString LazyLibrary::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

}  // namespace quorvel

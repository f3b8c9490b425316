/*
 * Destroys the state holders from the highest rank down, so a holder can still use those of lower
 * rank while it ends.
 */
#include "app/app_scope.h"

#include <algorithm>

namespace quorvel {

AppScope::AppScope(QObject *parent) : QObject(parent) {}

AppScope::~AppScope()
{
    std::vector<Entry> entries;
    for (auto &[key, e] : m_holders)
        entries.push_back(e);
    // Frees nothing, as entries hold bare pointers; from here find() no longer hands out a holder
    // about to be destroyed.
    m_holders.clear();
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.rank > b.rank; });
    for (const Entry &e : entries)
        e.destroy(e.object);
}

}  // namespace quorvel

#include "host/malloc_tuning.h"

#include <QObject>
#include <QTimer>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvel::host {

void tuneMallocForLongRuns()
{
#if defined(__GLIBC__)
    // The UI thread, the document database's reader threads and Qt's network
    // and worker threads: two arenas serve them without contention worth
    // having eight per core for.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    // A fixed threshold: glibc otherwise raises it to the size of each large
    // block freed (up to 32 MiB), after which photos and replies come from
    // the heap and leave it fragmented.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void trimMallocPeriodically(QObject *owner, std::chrono::milliseconds interval)
{
#if defined(__GLIBC__)
    auto *timer = new QTimer(owner);
    timer->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    timer->start(interval);
#else
    Q_UNUSED(owner);
    Q_UNUSED(interval);
#endif
}

}  // namespace quorvel::host

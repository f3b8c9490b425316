/*
 * Supplies the current time through one process-wide pointer; while that is null, callers get the
 * system clock, so time is available without any setup.
 */
#include "app/utils/clock.h"

#include <chrono>

namespace quorvel {

namespace {
SystemClock g_systemClock;
Clock *g_current = nullptr;
}  // namespace

Timestamp SystemClock::now() const
{
    using namespace std::chrono;
    return Timestamp::fromMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

Clock &Clock::current()
{
    return g_current ? *g_current : g_systemClock;
}

void Clock::setCurrent(Clock *clock)
{
    g_current = clock;
}

}  // namespace quorvel

#pragma once

#include "app/utils/timestamp.h"

#include <QDateTime>

namespace quorvel {

// The only source of "now". Production code asks Clock::current(); tests
// install a TestClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
    QDateTime nowDateTime() const { return now().toDateTime(); }

    static Clock &current();
    // Installs a clock for the whole process (nullptr restores the system clock).
    // The caller keeps ownership.
    static void setCurrent(Clock *clock);
};

class SystemClock final : public Clock {
public:
    Timestamp now() const override;
};

class TestClock final : public Clock {
public:
    explicit TestClock(Timestamp start = Timestamp::fromMicros(0)) : m_now(start) {}
    Timestamp now() const override { return m_now; }
    void set(Timestamp t) { m_now = t; }
    void advanceMillis(int64_t ms) { m_now = m_now.addMillis(ms); }

private:
    Timestamp m_now;
};

// Installs a TestClock for the lifetime of a test scope.
class ScopedTestClock {
public:
    explicit ScopedTestClock(Timestamp start) : m_clock(start) { Clock::setCurrent(&m_clock); }
    ~ScopedTestClock() { Clock::setCurrent(nullptr); }
    TestClock &clock() { return m_clock; }

private:
    TestClock m_clock;
};

}  // namespace quorvel

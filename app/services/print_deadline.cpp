/*
 * Carries one time limit, and optionally an owner, through the waits of a print attempt. Deadlines
 * are plain values: after starts the clock, while endingWith and orForAttempt hand back copies and
 * leave the original as it was. A gone owner is tested before the limit, so a stopped attempt
 * reports that and not an expiry. The default limit is the one piece of shared state, and changing
 * it affects only deadlines made afterwards.
 */
#include "app/services/print_deadline.h"

#include <QObject>

#include <algorithm>
#include <atomic>

namespace quorvel {

namespace {
std::atomic<qint64> &attemptLimitMs()
{
    static std::atomic<qint64> ms{20000};
    return ms;
}
}  // namespace

PrintDeadline PrintDeadline::forAttempt()
{
    return after(attemptLimit());
}

PrintDeadline PrintDeadline::after(std::chrono::milliseconds limit)
{
    PrintDeadline d;
    d.m_limit = limit;
    d.m_timer = QDeadlineTimer(limit);
    return d;
}

PrintDeadline PrintDeadline::orForAttempt() const
{
    if (isLimited())
        return *this;
    PrintDeadline attempt = forAttempt();
    // The owner moves over with the new limit; without it the attempt would no longer stop when
    // the owner is destroyed.
    attempt.m_owner = m_owner;
    attempt.m_hasOwner = m_hasOwner;
    return attempt;
}

PrintDeadline PrintDeadline::endingWith(QObject *owner) const
{
    PrintDeadline d = *this;
    d.m_owner = owner;
    // A null QPointer can mean that no owner was given or that it was destroyed; the flag tells
    // the two apart.
    d.m_hasOwner = owner != nullptr;
    return d;
}

std::chrono::milliseconds PrintDeadline::attemptLimit()
{
    return std::chrono::milliseconds(attemptLimitMs().load());
}

void PrintDeadline::setAttemptLimit(std::chrono::milliseconds limit)
{
    attemptLimitMs().store(limit.count());
}

std::chrono::milliseconds PrintDeadline::remaining() const
{
    // A timer without a limit reports -1 as its remaining time, which the clamp below would turn
    // into 0, so this case is answered first.
    if (!isLimited())
        return std::chrono::milliseconds::max();
    return std::chrono::milliseconds(std::max<qint64>(0, m_timer.remainingTime()));
}

void PrintDeadline::check() const
{
    if (isStopped())
        throw stopped();
    if (hasExpired())
        throw expired();
}

PrintError PrintDeadline::expired(bool jobSent) const
{
    const QString seconds = QString::number(double(m_limit.count()) / 1000.0);
    if (jobSent)
        return PrintError(QStringLiteral("The printer did not answer within %1 s. The job was sent and may still print: "
                                         "check the printer before printing again.")
                              .arg(seconds));
    return PrintError(QStringLiteral("The printer did not answer within %1 s. Nothing was printed.").arg(seconds));
}

PrintError PrintDeadline::stopped()
{
    return PrintError(QStringLiteral("The print attempt was stopped: its window was closed."));
}

QCoro::Task<void> PrintDeadline::sleep(std::chrono::milliseconds wait, bool jobSent) const
{
    if (isStopped())
        throw stopped();
    const std::chrono::milliseconds left = remaining();
    // Nothing ever signals here: the wait is its time limit, cut short only
    // by the owner going.
    QObject idle;
    const std::chrono::milliseconds pause = std::min(wait, left);
    co_await SignalWait(&idle, &QObject::destroyed, pause, false, m_owner.data());
    if (isStopped())
        throw stopped();
    // The wait is compared with the time left before the pause: with 200 ms left, a wait of 500
    // pauses for 200 and then throws, while a wait of 200 returns normally.
    if (wait > left)
        throw expired(jobSent);
}

}  // namespace quorvel

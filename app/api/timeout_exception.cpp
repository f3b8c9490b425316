/*
 * Builds the text form of a timeout from its duration and message.
 */
#include "app/api/timeout_exception.h"

namespace quorvel {

QString TimeoutException::toString() const
{
    return QStringLiteral("TimeoutException after %1: %2").arg(formatDuration(m_duration), message());
}

QString TimeoutException::formatDuration(std::chrono::microseconds duration)
{
    int64_t us = duration.count();
    // The sign is taken off first, since remainders of a negative number are negative too and each
    // part would carry its own minus.
    const bool negative = us < 0;
    if (negative)
        us = -us;
    // 3,725,500,000 microseconds give "1:02:05.500000". Hours are neither padded nor wrapped at
    // 24.
    const int64_t hours = us / 3'600'000'000LL;
    const int64_t minutes = us / 60'000'000LL % 60;
    const int64_t seconds = us / 1'000'000LL % 60;
    const int64_t micros = us % 1'000'000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

}  // namespace quorvel

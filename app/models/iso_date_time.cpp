/*
 * Reads ISO-8601 texts into an instant plus a flag for a named zone, and writes them back.
 * Timestamp does the parsing; the code here decides the flag, which later selects UTC or the
 * machine's local zone for output.
 */
#include "app/models/iso_date_time.h"

#include "app/utils/clock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace quorvel {

std::optional<IsoDateTime> IsoDateTime::parse(const QString &text)
{
    const auto instant = Timestamp::parseIso8601(text);
    if (!instant)
        return std::nullopt;
    const QString trimmed = text.trimmed();
    // A zone is "Z" or a signed offset after the time part.
    bool zoned = trimmed.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive);
    // Signs count only after the date, whose own hyphens would pass for an offset: "2025-03-01"
    // stays local, while "2025-03-01T10:30:00+05:30" is zoned and written back as
    // "2025-03-01T05:00:00.000Z".
    const int tPos = trimmed.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    if (!zoned && tPos > 0) {
        const QString timePart = trimmed.mid(tPos + 1);
        zoned = timePart.contains(QLatin1Char('+')) || timePart.contains(QLatin1Char('-'));
    }
    return IsoDateTime(*instant, zoned);
}

IsoDateTime IsoDateTime::localNow()
{
    return IsoDateTime(Clock::current().now(), false);
}

QString IsoDateTime::toIsoString() const
{
    const int64_t secs = m_instant.seconds();
    // 123456000 nanoseconds become 123456 microseconds, written as "123" and then "456"; 120000000
    // give just "120".
    const int micros = m_instant.nanosOfSecond() / 1000;
    const QDateTime dt = m_utc ? QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc())
                               : QDateTime::fromSecsSinceEpoch(secs);
    QString out = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
                  + QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        out += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    if (m_utc)
        out += QLatin1Char('Z');
    return out;
}

QString IsoDateTime::datePart() const
{
    return toIsoString().left(10);
}

}  // namespace quorvel

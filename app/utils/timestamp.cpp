#include "app/utils/timestamp.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace quorvel {

Timestamp Timestamp::fromSecondsAndNanos(int64_t seconds, int32_t nanos)
{
    return fromMicros(seconds * 1000000 + nanos / 1000);
}

Timestamp Timestamp::fromDateTime(const QDateTime &dt)
{
    return fromMillis(dt.toMSecsSinceEpoch());
}

int64_t Timestamp::seconds() const
{
    int64_t s = m_micros / 1000000;
    if (m_micros % 1000000 < 0)
        --s;
    return s;
}

int32_t Timestamp::nanosOfSecond() const
{
    return static_cast<int32_t>((m_micros - seconds() * 1000000) * 1000);
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millis());
}

QDateTime Timestamp::toUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), QTimeZone::utc());
}

QString Timestamp::toIso8601Utc() const
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds(), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
           + QStringLiteral("%1").arg(nanosOfSecond() / 1000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

QString Timestamp::toIso8601Local() const
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds()).toLocalTime();
    const int micros = nanosOfSecond() / 1000;
    const QString fraction = micros % 1000 == 0 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + fraction;
}

std::optional<Timestamp> Timestamp::parseIso8601(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int64_t fractionMicros = 0;
    if (!m.captured(7).isEmpty()) {
        QString digits = m.captured(7).left(6);
        while (digits.size() < 6)
            digits += QLatin1Char('0');
        fractionMicros = digits.toLongLong();
    }
    QDateTime dt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        dt = QDateTime(date, time);  // local time
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        dt = QDateTime(date, time, QTimeZone::utc());
    } else {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hh = digits.left(2).toInt();
        const int mm = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        if (hh > 23 || mm > 59)
            return std::nullopt;
        dt = QDateTime(date, time, QTimeZone(sign * (hh * 3600 + mm * 60)));
    }
    if (!dt.isValid())
        return std::nullopt;
    return fromMicros(dt.toSecsSinceEpoch() * 1000000 + fractionMicros);
}

}  // namespace quorvel

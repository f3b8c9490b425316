#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel {

// A point in time with microsecond precision (QDateTime keeps milliseconds).
class Timestamp {
public:
    constexpr Timestamp() = default;
    static constexpr Timestamp fromMicros(int64_t micros) { Timestamp t; t.m_micros = micros; return t; }
    static constexpr Timestamp fromMillis(int64_t millis) { return fromMicros(millis * 1000); }
    static Timestamp fromSecondsAndNanos(int64_t seconds, int32_t nanos);
    static Timestamp fromDateTime(const QDateTime &dt);

    // ISO 8601 with "Z" or an offset, any number of fraction digits (beyond six
    // they are truncated); without a zone the text is local time. nullopt when
    // the text is not such a time.
    static std::optional<Timestamp> parseIso8601(const QString &text);

    constexpr int64_t micros() const { return m_micros; }
    constexpr int64_t millis() const { return m_micros >= 0 ? m_micros / 1000 : -((-m_micros + 999) / 1000); }
    int64_t seconds() const;
    int32_t nanosOfSecond() const;

    // "Local" here is the restaurant's zone (RestaurantDay), never the
    // till's own.
    QDateTime toDateTime() const;  // local time, milliseconds
    // The local calendar date, as toDateTime().date(). A local-time
    // conversion can cost a read of the system's zone file, so the zone's
    // offset is looked up once per stretch between two of its transitions
    // (remembered per thread) and applied directly.
    QDate localDate() const;
    QDateTime toUtc() const;
    // "2024-05-01T10:20:30.123456Z"
    QString toIso8601Utc() const;
    // Local time without a zone: milliseconds as three fraction digits, six
    // when the time carries microseconds below the millisecond.
    QString toIso8601Local() const;

    constexpr Timestamp addMicros(int64_t us) const { return fromMicros(m_micros + us); }
    constexpr Timestamp addMillis(int64_t ms) const { return addMicros(ms * 1000); }
    constexpr Timestamp addSeconds(int64_t s) const { return addMicros(s * 1000000); }

    constexpr auto operator<=>(const Timestamp &) const = default;

private:
    int64_t m_micros = 0;
};

}  // namespace quorvel

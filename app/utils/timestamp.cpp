/*
 * Converts between microsecond counts, Qt dates and ISO 8601 text. A value is one signed count
 * from the 1970 UTC epoch; seconds() rounds it down so that nanosOfSecond() is never negative, and
 * both text writers build on that pair because QDateTime alone would drop everything below a
 * millisecond. Parsing moves one cursor through the text, checks the calendar values, and then
 * joins whole seconds with a separately read fraction.
 */
#include "app/utils/timestamp.h"

#include "app/utils/restaurant_day.h"

#include <QTimeZone>

#include <chrono>
#include <limits>

namespace quorvel {

// Nanoseconds below a whole microsecond are dropped. Before 1970 the nanos still count upward from
// the second: seconds -2 with nanos 500000000 gives -1500000 micros.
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
    // Division truncates toward zero, so a negative remainder means the quotient is one too high:
    // -1500000 gives -1, and the step down makes it -2.
    int64_t s = m_micros / 1000000;
    if (m_micros % 1000000 < 0)
        --s;
    return s;
}

// The distance above the rounded-down second, from 0 to 999999000: -1500000 micros lies 500000000
// ns above second -2.
int32_t Timestamp::nanosOfSecond() const
{
    return static_cast<int32_t>((m_micros - seconds() * 1000000) * 1000);
}

// Local time is the restaurant's (RestaurantDay): the till's own zone never
// decides a day.
QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), RestaurantDay::zone());
}

QDate Timestamp::localDate() const
{
    // The zone's offset holds from one of its transitions to the next: the
    // span around the last instant asked for is remembered with its offset.
    struct Span {
        int64_t fromMs = 0;   // first instant with this offset
        int64_t untilMs = 0;  // first instant after it
        int offsetMs = 0;
        bool valid = false;
    };
    thread_local Span span;
    const int64_t ms = millis();
    if (!span.valid || ms < span.fromMs || ms >= span.untilMs) {
        const QTimeZone zone = RestaurantDay::zone();
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        span.offsetMs = zone.offsetFromUtc(at) * 1000;
        // The span stays open on a side where the zone has no transition, so one lookup then
        // serves every instant out to that end.
        span.fromMs = std::numeric_limits<int64_t>::min();
        span.untilMs = std::numeric_limits<int64_t>::max();
        if (zone.hasTransitions()) {
            // previousTransition() looks strictly before its argument. The extra millisecond lets
            // a transition at exactly this instant start the span, instead of the one before it.
            const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
            const QTimeZone::OffsetData next = zone.nextTransition(at);
            if (previous.atUtc.isValid())
                span.fromMs = previous.atUtc.toMSecsSinceEpoch();
            if (next.atUtc.isValid())
                span.untilMs = next.atUtc.toMSecsSinceEpoch();
        }
        span.valid = true;
    }
    const int64_t localMs = ms + span.offsetMs;
    // Rounds down to whole days on both sides of the epoch: localMs -1 gives day -1 (1969-12-31),
    // where plain division would give 0.
    const int64_t day = localMs >= 0 ? localMs / 86400000 : -((-localMs + 86399999) / 86400000);
    return QDate::fromJulianDay(day + 2440588);  // 1970-01-01 is Julian day 2440588
}

QDateTime Timestamp::toUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), QTimeZone::utc());
}

QString Timestamp::toIso8601Utc() const
{
    // Only whole seconds go through QDateTime; the six fraction digits are appended from the count
    // itself, so -1 micro reads 1969-12-31T23:59:59.999999Z.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds(), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
           + QStringLiteral("%1").arg(nanosOfSecond() / 1000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

QString Timestamp::toIso8601Local() const
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds()).toLocalTime();
    const int micros = nanosOfSecond() / 1000;
    // 120000 micros is written as "120", but 120500 as "120500", so no precision is lost.
    const QString fraction = micros % 1000 == 0 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + fraction;
}

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Counts years from March, which puts the leap day last and makes month lengths regular. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reads exactly `n` ASCII digits at `i`.
bool digits(const QChar *s, qsizetype size, qsizetype &i, int n, int &out)
{
    if (i + n > size)
        return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const char16_t c = s[i + k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    out = v;
    // The cursor and `out` change only on success, so a failed read leaves both as they were.
    i += n;
    return true;
}

}  // namespace

std::optional<Timestamp> Timestamp::parseIso8601(const QString &text)
{
    // YYYY-MM-DD, then optionally [T or space]HH:MM[:SS[.fraction]], then
    // optionally (after blanks) Z or an offset ±HH[[:]MM]; the whole text,
    // blanks around it aside.
    const QString trimmed = text.trimmed();
    const QChar *s = trimmed.constData();
    const qsizetype n = trimmed.size();
    qsizetype i = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each ++i steps over the separator just checked, before digits() reads from there. The i >= n
    // tests come first so that s[i] is never read past the end.
    if (!digits(s, n, i, 4, year) || i >= n || s[i] != u'-' || !digits(s, n, ++i, 2, month) || i >= n || s[i] != u'-'
        || !digits(s, n, ++i, 2, day))
        return std::nullopt;
    int64_t fractionMicros = 0;
    // A time begins only if a digit follows the separator. Otherwise a space is left for the blank
    // skipping below, as in "2024-05-01 Z", and a dangling "T" fails the end check.
    if (i < n && (s[i] == u'T' || s[i] == u' ') && i + 1 < n && s[i + 1].unicode() >= u'0' && s[i + 1].unicode() <= u'9') {
        ++i;
        if (!digits(s, n, i, 2, hour) || i >= n || s[i] != u':' || !digits(s, n, ++i, 2, minute))
            return std::nullopt;
        if (i < n && s[i] == u':') {
            if (!digits(s, n, ++i, 2, second))
                return std::nullopt;
            if (i < n && (s[i] == u'.' || s[i] == u',')) {
                ++i;
                int count = 0;
                while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
                    // Digits past the sixth are consumed but not added, while count goes on so
                    // that the padding below is skipped. ".5" becomes 5, then 500000.
                    if (count < 6)
                        fractionMicros = fractionMicros * 10 + (s[i].unicode() - u'0');
                    ++count;
                    ++i;
                }
                if (count == 0)
                    return std::nullopt;
                for (int k = count; k < 6; ++k)
                    fractionMicros *= 10;
            }
        }
    }
    while (i < n && s[i].isSpace())
        ++i;
    enum class Zone { Local, Utc, Offset } zone = Zone::Local;
    int offsetSeconds = 0;
    if (i < n) {
        if (s[i] == u'Z' || s[i] == u'z') {
            zone = Zone::Utc;
            ++i;
        } else if (s[i] == u'+' || s[i] == u'-') {
            const int sign = s[i] == u'-' ? -1 : 1;
            int hh = 0, mm = 0;
            if (!digits(s, n, ++i, 2, hh))
                return std::nullopt;
            // Anything after the offset hours must be its minutes: "+05", "+0530" and "+05:30"
            // pass, "+05:" does not.
            if (i < n) {
                if (s[i] == u':')
                    ++i;
                if (!digits(s, n, i, 2, mm))
                    return std::nullopt;
            }
            if (hh > 23 || mm > 59)
                return std::nullopt;
            zone = Zone::Offset;
            offsetSeconds = sign * (hh * 3600 + mm * 60);
        }
    }
    if (i != n)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // daysFromCivil() does no range checks, so a date like 30 February or a second of 60 has to be
    // stopped here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int64_t secs = 0;
    if (zone == Zone::Local) {
        const QDateTime dt(date, time);
        if (!dt.isValid())
            return std::nullopt;
        secs = dt.toSecsSinceEpoch();
    } else {
        // Local time minus its offset is UTC: 10:20 at +05:30 subtracts 19800 seconds and gives
        // 04:50.
        secs = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    }
    return fromMicros(secs * 1000000 + fractionMicros);
}

}  // namespace quorvel

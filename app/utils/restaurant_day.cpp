#include "app/utils/restaurant_day.h"

namespace quorvel {

QTimeZone RestaurantDay::zone()
{
    // Without a zone database, India's fixed offset (no daylight saving
    // since 1945) stands in for the named zone.
    static const QTimeZone india = [] {
        QTimeZone named(QByteArrayLiteral("Asia/Kolkata"));
        return named.isValid() ? named : QTimeZone(5 * 3600 + 30 * 60);
    }();
    return india;
}

QDateTime RestaurantDay::midnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), zone());
}

Timestamp RestaurantDay::startOf(const QDate &date)
{
    return Timestamp::fromDateTime(midnight(date));
}

}  // namespace quorvel

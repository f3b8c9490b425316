#pragma once

#include "app/utils/timestamp.h"

#include <QDate>
#include <QTimeZone>

namespace quorvel {

// The restaurant's clock. The back end counts its days, its reports and
// "today" in India Standard Time (Asia/Kolkata), whatever zone the till is
// set to, so every date and time the program shows, sends or groups by is
// taken in that zone (Timestamp::toDateTime and Timestamp::localDate do).
class RestaurantDay {
public:
    RestaurantDay() = delete;

    static QTimeZone zone();
    // Midnight starting `date` in the restaurant's zone.
    static Timestamp startOf(const QDate &date);
    // Midnight starting `date`, as a time of the restaurant's zone.
    static QDateTime midnight(const QDate &date);
};

}  // namespace quorvel

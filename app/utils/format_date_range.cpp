/*
 * Writes two dates as a short English range, leaving their order as given and ignoring the times.
 */
#include "app/utils/format_date_range.h"

#include <QLocale>

namespace quorvel {

QString formatDateRange(const QDateTime &start, const QDateTime &end)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // A shared year is written once, at the end; a single day still shows both ends, as "05 Jan -
    // 05 Jan 2025".
    if (start.date().year() == end.date().year()) {
        return us.toString(start.date(), QStringLiteral("dd MMM")) + QStringLiteral(" - ")
               + us.toString(end.date(), QStringLiteral("dd MMM")) + QLatin1Char(' ')
               + us.toString(start.date(), QStringLiteral("yyyy"));
    }
    return us.toString(start.date(), QStringLiteral("dd MMM yy")) + QStringLiteral(" - ")
           + us.toString(end.date(), QStringLiteral("dd MMM yy"));
}

}  // namespace quorvel

#pragma once

#include <QDateTime>
#include <QString>

namespace quorvel {

// "05 Jan - 12 Mar 2025" within one year, "28 Dec 24 - 03 Jan 25" across
// years; English (United States) month names whatever the system locale.
QString formatDateRange(const QDateTime &start, const QDateTime &end);

}  // namespace quorvel

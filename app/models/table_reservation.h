#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// A reservation of one or more tables, made elsewhere and only shown here.
struct TableReservation {
    int64_t id = 0;
    int64_t organizationId = 0;
    std::vector<int64_t> tableIds;
    QString user;
    Timestamp reservationFrom;
    Timestamp reservationTill;
    int64_t customerCount = 1;
    std::optional<QString> specialRequests;
    bool reservationConfirmed = false;
    Timestamp createdOn;
    Timestamp updatedOn;

    // Reads a reservation document (or an element of a table's
    // "upcoming_reservations"). Absent or null keys take their defaults
    // (times: now); a present value of another type throws ModelError.
    // Elements of "table_ids" that are not integers are dropped with a
    // warning, so the reservation stays visible.
    static TableReservation fromFirestore(const Json &data);
    // Keys in a fixed order; times as ISO 8601 UTC text.
    Json toJson() const;

    bool operator==(const TableReservation &) const = default;
};

}  // namespace quorvel

#pragma once

#include "app/models/table_reservation.h"
#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// A restaurant table as the back end keeps it in the document database. The
// table numbered "OWNER" (any case) is the counter, not a real table.
struct Table {
    int64_t id = 0;
    int64_t organizationId = 0;
    QString tableNumber;
    std::optional<QString> tableNarrative;
    int64_t capacity = 1;
    bool isOccupied = false;
    bool hasActiveOrders = false;
    std::optional<QString> tableInfo;
    std::optional<QString> tableImage;
    std::optional<int64_t> activeOrderId;
    std::optional<QString> activeOrderStatus;
    std::vector<TableReservation> upcomingReservations;
    Timestamp createdOn;
    Timestamp updatedOn;

    bool hasUpcomingReservations() const { return !upcomingReservations.empty(); }
    // "Occupied", else "Reserved" when reservations are coming, else "Available".
    QString statusText() const;
    bool isOwnerTable() const { return isOwnerTableNumber(tableNumber); }
    static bool isOwnerTableNumber(const QString &tableNumber);

    // Reads a table document. Absent or null keys take their defaults (id 0,
    // capacity 1, times now); a present value of another type (a number stored
    // as text, a real where an integer belongs) throws ModelError.
    static Table fromFirestore(const Json &data);
    // Keys in a fixed order; times as ISO 8601 UTC text.
    Json toJson() const;

    bool operator==(const Table &) const = default;
};

}  // namespace quorvel

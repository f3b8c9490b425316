/*
 * Reads a reservation document into its record and writes the record as JSON. A wrong type in a
 * plain field fails the whole read, while a bad entry in the table list costs only that entry.
 * Table::fromFirestore and Table::toJson use the same two methods for nested reservations, so a
 * change of keys here changes the table's JSON too.
 */
#include "app/models/table_reservation.h"

#include "app/models/json_read.h"
#include "app/models/record_time.h"
#include "app/models/record_writer.h"
#include "app/utils/log.h"

namespace quorvel {

using namespace json_read;

TableReservation TableReservation::fromFirestore(const Json &data)
{
    requireObject(data, "TableReservation");
    TableReservation r;
    r.id = optionalInteger(data, "id").value_or(0);
    r.organizationId = optionalInteger(data, "organization_id").value_or(0);
    if (const Json *ids = find(data, "table_ids")) {
        if (!ids->is_array())
            typeError("table_ids", "a list", *ids);
        // With [4, "5", 6] the record keeps 4 and 6, in that order; duplicates are kept as well.
        // The warning names r.id, so "id" has to be read before this list.
        for (const Json &element : *ids) {
            if (const auto id = exactInteger(element))
                r.tableIds.push_back(*id);
            else
                log::warning(QStringLiteral("Reservation %1: ignoring table id %2").arg(r.id).arg(describe(element)));
        }
    }
    // A missing user becomes "", whereas missing special requests stay absent, so toJson writes ""
    // for the one and null for the other.
    r.user = optionalString(data, "user").value_or(QString());
    r.reservationFrom = record_time::documentTime(find(data, "reservation_from"));
    r.reservationTill = record_time::documentTime(find(data, "reservation_till"));
    r.customerCount = optionalInteger(data, "customer_count").value_or(1);
    r.specialRequests = optionalString(data, "special_requests");
    r.reservationConfirmed = optionalBool(data, "reservation_confirmed").value_or(false);
    r.createdOn = record_time::documentTime(find(data, "created_on"));
    r.updatedOn = record_time::documentTime(find(data, "updated_on"));
    return r;
}

Json TableReservation::toJson() const
{
    using namespace record_writer;
    Json ids = Json::array();
    for (int64_t id : tableIds)
        ids.push_back(id);
    Json out = Json::object();
    out["id"] = id;
    out["organization_id"] = organizationId;
    out["table_ids"] = std::move(ids);
    out["user"] = user.toStdString();
    out["reservation_from"] = time(reservationFrom);
    out["reservation_till"] = time(reservationTill);
    out["customer_count"] = customerCount;
    out["special_requests"] = optionalText(specialRequests);
    out["reservation_confirmed"] = reservationConfirmed;
    out["created_on"] = time(createdOn);
    out["updated_on"] = time(updatedOn);
    return out;
}

}  // namespace quorvel

/*
 * Reads a restaurant table from its document, writes it as JSON and derives the status text from
 * its fields. Both directions hand the nested reservations to TableReservation, so their format is
 * decided there. The reading helpers take a document and a key, the writing helpers a value, which
 * is how two functions named optionalInteger live side by side.
 */
#include "app/models/table.h"

#include "app/models/json_read.h"
#include "app/models/record_time.h"
#include "app/models/record_writer.h"

namespace quorvel {

using namespace json_read;

// Occupancy wins over bookings: a table with guests and a later reservation reads "Occupied".
// Reservation times are not compared with the clock; one entry in the list is enough for
// "Reserved".
QString Table::statusText() const
{
    if (isOccupied)
        return QStringLiteral("Occupied");
    if (hasUpcomingReservations())
        return QStringLiteral("Reserved");
    return QStringLiteral("Available");
}

// The text is compared whole and untrimmed: "owner" and "Owner" match, " OWNER" does not.
bool Table::isOwnerTableNumber(const QString &tableNumber)
{
    return tableNumber.toUpper() == QLatin1String("OWNER");
}

Table Table::fromFirestore(const Json &data)
{
    requireObject(data, "Table");
    Table t;
    t.id = optionalInteger(data, "id").value_or(0);
    t.organizationId = optionalInteger(data, "organization_id").value_or(0);
    t.tableNumber = optionalString(data, "table_number").value_or(QString());
    t.tableNarrative = optionalString(data, "table_narrative");
    t.capacity = optionalInteger(data, "capacity").value_or(1);
    t.isOccupied = optionalBool(data, "is_occupied").value_or(false);
    t.hasActiveOrders = optionalBool(data, "has_active_orders").value_or(false);
    t.tableInfo = optionalString(data, "table_info");
    t.tableImage = optionalString(data, "table_image");
    t.activeOrderId = optionalInteger(data, "active_order_id");
    t.activeOrderStatus = optionalString(data, "active_order_status");
    // An absent list leaves the vector empty. One element that is not an object fails the whole
    // table; it is not skipped.
    if (const Json *list = find(data, "upcoming_reservations")) {
        if (!list->is_array())
            typeError("upcoming_reservations", "a list", *list);
        t.upcomingReservations.reserve(list->size());
        for (const Json &element : *list) {
            if (!element.is_object())
                typeError("upcoming_reservations", "a list of objects", element);
            t.upcomingReservations.push_back(TableReservation::fromFirestore(element));
        }
    }
    // A missing time becomes the current one, so reading the same document twice can give tables
    // that compare unequal.
    t.createdOn = record_time::documentTime(find(data, "created_on"));
    t.updatedOn = record_time::documentTime(find(data, "updated_on"));
    return t;
}

Json Table::toJson() const
{
    using namespace record_writer;
    Json reservations = Json::array();
    for (const TableReservation &r : upcomingReservations)
        reservations.push_back(r.toJson());
    Json out = Json::object();
    out["id"] = id;
    out["organization_id"] = organizationId;
    out["table_number"] = tableNumber.toStdString();
    out["table_narrative"] = optionalText(tableNarrative);
    out["capacity"] = capacity;
    out["is_occupied"] = isOccupied;
    out["has_active_orders"] = hasActiveOrders;
    out["table_info"] = optionalText(tableInfo);
    out["table_image"] = optionalText(tableImage);
    out["active_order_id"] = optionalInteger(activeOrderId);
    out["active_order_status"] = optionalText(activeOrderStatus);
    out["upcoming_reservations"] = std::move(reservations);
    out["created_on"] = time(createdOn);
    out["updated_on"] = time(updatedOn);
    return out;
}

}  // namespace quorvel

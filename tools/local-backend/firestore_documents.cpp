// The Cloud Firestore documents the application reads: orders and their
// items, tables (with their live order state and upcoming reservations) and
// reservations, built from the stored records.
#include "backend_api.h"
#include "firestore_writer.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace quorvel::backend {

namespace {

using F = FirestoreWriter;

// Parses the stored time and writes it out again as UTC ISO text for a timestamp value. An empty
// text gives a Firestore null instead.
Json timeOf(const Json &record, const char *key)
{
    const QString t = textOf(record, key);
    return t.isEmpty() ? F::null() : F::timestamp(BackendClock::utcIso(BackendClock::parse(t)));
}

// A missing key, a null or a number kept as text gives 0.0 instead of throwing, so callers can
// write a doubleValue without checking.
double num(const Json &record, const char *key)
{
    auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Same fallback as num, with 0. A fractional number passes the is_number test and loses its
// fraction: 12.9 gives 12.
qint64 integer(const Json &record, const char *key)
{
    auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<qint64>() : 0;
}

}  // namespace

// Builds the order's own document, without its items. Order 42 under slug cafe goes to
// orders/cafe/orders/42, so the same order written again lands on the same document.
FirestoreWrite BackendApi::orderDocument(const Json &order, const QString &slug) const
{
    Json f = Json::object();
    f["id"] = F::integer(integer(order, "id"));
    f["order_number"] = F::integer(integer(order, "order_number"));
    f["organization_id"] = F::integer(integer(order, "organization"));
    // The Json(nullptr) default makes a missing key look like a stored null; textOrNull turns
    // both, and any other value that is not a string, into a nullValue.
    f["user_name"] = F::textOrNull(order.value("user_name", Json(nullptr)));
    // Goes through intOrNull, so an order without a table carries null; integer() would show it as
    // table 0.
    f["table_id"] = F::intOrNull(order.value("table_id", Json(nullptr)));
    f["table_number"] = F::textOrNull(order.value("table_number", Json(nullptr)));
    f["status"] = F::text(textOf(order, "status"));
    f["order_type"] = F::textOrNull(order.value("order_type", Json(nullptr)));
    for (const char *k : {"total_amount", "discount", "tax_amount", "delivery_charge", "final_amount"})
        f[k] = F::number(num(order, k));
    f["used_credits"] = F::integer(integer(order, "used_credits"));
    f["earned_credits"] = F::integer(integer(order, "earned_credits"));
    // Counts item records, not units: two items with quantities 3 and 1 give 2.
    f["items_count"] = F::integer(qint64(order.value("items", Json::array()).size()));
    f["created_on"] = timeOf(order, "created_on");
    f["updated_on"] = timeOf(order, "updated_on");
    return FirestoreWrite{QStringLiteral("orders/%1/orders/%2").arg(slug).arg(integer(order, "id")), f, false};
}

// The order comes first in the result, followed by one write per item. Without withItems,
// items_count is still filled, since orderDocument reads it from the record.
std::vector<FirestoreWrite> BackendApi::orderDocuments(const Json &order, const QString &slug, bool withItems) const
{
    std::vector<FirestoreWrite> writes{orderDocument(order, slug)};
    if (!withItems) return writes;
    // Taken from the order, not from the item, so an item's order_id and its path name the same
    // order.
    const qint64 orderId = integer(order, "id");
    for (const Json &item : order.value("items", Json::array())) {
        Json f = Json::object();
        f["id"] = F::integer(integer(item, "id"));
        f["order_id"] = F::integer(orderId);
        f["product_id"] = F::integer(integer(item, "product_id"));
        f["variant_id"] = F::integer(integer(item, "variant_id"));
        f["product_name"] = F::text(textOf(item, "product_name"));
        f["user_id"] = F::textOrNull(item.value("user_id", Json(nullptr)));
        f["user"] = F::textOrNull(item.value("user", Json(nullptr)));
        f["status"] = F::text(textOf(item, "status"));
        f["quantity"] = F::integer(integer(item, "quantity"));
        f["unit_price"] = F::number(num(item, "unit_price"));
        f["gst"] = F::number(num(item, "gst"));
        f["line_total"] = F::number(num(item, "line_total"));
        f["notes"] = F::text(textOf(item, "notes"));
        f["created_on"] = timeOf(item, "created_on");
        f["updated_on"] = timeOf(item, "updated_on");
        writes.push_back(FirestoreWrite{QStringLiteral("orders/%1/orders/%2/items/%3").arg(slug).arg(orderId).arg(integer(item, "id")), f, false});
    }
    return writes;
}

// Used both for the reservation's own document and for the entries in a table's
// upcoming_reservations, so a field changed here changes in both places.
Json BackendApi::reservationFields(const Json &r) const
{
    Json tableIds = Json::array();
    // get throws when an id is text. The exception leaves this method, and in fullSync it costs
    // only the documents built from this reservation.
    for (const Json &id : r.value("table_ids", Json::array())) tableIds.push_back(F::integer(id.get<qint64>()));
    Json f = Json::object();
    f["id"] = F::integer(integer(r, "id"));
    f["organization_id"] = F::integer(integer(r, "organization"));
    f["table_ids"] = F::array(tableIds);
    f["user"] = F::text(textOf(r, "user"));
    f["reservation_from"] = timeOf(r, "reservation_from");
    f["reservation_till"] = timeOf(r, "reservation_till");
    f["customer_count"] = F::integer(integer(r, "customer_count"));
    f["special_requests"] = F::textOrNull(r.value("special_requests", Json(nullptr)));
    f["reservation_confirmed"] = F::boolean(r.value("reservation_confirmed", false));
    f["created_on"] = timeOf(r, "created_on");
    f["updated_on"] = timeOf(r, "updated_on");
    return f;
}

FirestoreWrite BackendApi::reservationDocument(const Json &reservation, const QString &slug) const
{
    return FirestoreWrite{QStringLiteral("reservations/%1/reservations/%2").arg(slug).arg(integer(reservation, "id")),
                          reservationFields(reservation), false};
}

// Looks for an order that names this table and whose status is not terminal. With open orders 12
// and 15 on one table, 15 is returned; with none, the optional is empty. An order without table_id
// compares as null and matches no table.
std::optional<Json> BackendApi::activeOrderOfTable(qint64 tableId) const
{
    std::optional<Json> latest;
    for (const Json &o : m_store->list(QStringLiteral("orders"), [&](const Json &o) {
             return o.value("table_id", Json(nullptr)) == Json(tableId) && !isTerminalOrderStatus(textOf(o, "status"));
         }))
        latest = o;  // ids grow with time: the last one is the newest
    return latest;
}

// Joins the table record with state worked out during the call: its open order and the
// reservations that have not ended. The document therefore goes out of date when an order or
// reservation changes, or simply as time passes, until it is built again.
FirestoreWrite BackendApi::tableDocument(const Json &table, const QString &slug) const
{
    const qint64 id = integer(table, "id");
    const std::optional<Json> active = activeOrderOfTable(id);
    const QDateTime now = m_clock.now();
    std::vector<Json> upcoming = m_store->list(QStringLiteral("reservations"), [&](const Json &r) {
        if (r["organization"] != table["organization"]) return false;
        const Json ids = r.value("table_ids", Json::array());
        if (std::find(ids.begin(), ids.end(), Json(id)) == ids.end()) return false;
        // A stored time Cloud Firestore cannot hold would make it refuse the
        // whole table: such a reservation is left out of the list.
        for (const char *k : {"reservation_from", "reservation_till"}) {
            // The year is checked in UTC because timeOf writes UTC: 23:00 on 31 December 9999 at
            // five hours behind UTC is already in year 10000.
            const QDateTime t = BackendClock::parse(textOf(r, k));
            if (!t.isValid() || t.toUTC().date().year() < 1 || t.toUTC().date().year() > 9999) return false;
        }
        // The end decides, not the start: a booking from 18:00 to 20:00 is still listed at 19:00
        // and gone at 20:00.
        return BackendClock::parse(textOf(r, "reservation_till")) > now;
    });
    // Has to come before the cut below, which keeps the front of the list. The filter has already
    // dropped times that do not parse, so only valid ones are compared.
    std::sort(upcoming.begin(), upcoming.end(), [](const Json &a, const Json &b) {
        return BackendClock::parse(textOf(a, "reservation_from")) < BackendClock::parse(textOf(b, "reservation_from"));
    });
    // The soonest ones only: the document stays far below Cloud Firestore's
    // 1 MiB limit however many reservations a table collects.
    if (upcoming.size() > kMaxUpcomingReservations) upcoming.resize(kMaxUpcomingReservations);
    Json reservations = Json::array();
    for (const Json &r : upcoming) reservations.push_back(F::map(reservationFields(r)));

    Json f = Json::object();
    f["id"] = F::integer(id);
    f["organization_id"] = F::integer(integer(table, "organization"));
    f["table_number"] = F::text(textOf(table, "table_number"));
    f["table_narrative"] = F::textOrNull(table.value("table_narrative", Json(nullptr)));
    f["capacity"] = F::integer(integer(table, "capacity"));
    // Both flags follow the open order alone; a reservation running now does not make the table
    // occupied.
    f["is_occupied"] = F::boolean(active.has_value());
    f["has_active_orders"] = F::boolean(active.has_value());
    f["table_info"] = F::textOrNull(table.value("table_info", Json(nullptr)));
    f["table_image"] = F::textOrNull(table.value("table_image", Json(nullptr)));
    f["active_order_id"] = active ? F::integer(integer(*active, "id")) : F::null();
    f["active_order_status"] = active ? F::text(textOf(*active, "status")) : F::null();
    f["upcoming_reservations"] = F::array(reservations);
    f["created_on"] = timeOf(table, "created_on");
    f["updated_on"] = timeOf(table, "updated_on");
    return FirestoreWrite{QStringLiteral("tables/%1/tables/%2").arg(slug).arg(id), f, false};
}

// Each table costs its own pass over the orders and the reservations: 20 tables mean 20 of each.
// An exception from one table ends the whole call, unlike in fullSync.
std::vector<FirestoreWrite> BackendApi::tableDocumentsOf(qint64 orgId, const QString &slug) const
{
    std::vector<FirestoreWrite> writes;
    for (const Json &t : m_store->list(QStringLiteral("tables"), [&](const Json &t) { return t["organization"] == orgId; }))
        writes.push_back(tableDocument(t, slug));
    return writes;
}

// Only returns the writes; nothing is sent or stored here.
std::vector<FirestoreWrite> BackendApi::fullSync() const
{
    // A record that cannot be turned into its document is logged and
    // skipped; every other document is still written.
    std::vector<FirestoreWrite> writes;
    // make runs inside the try, and its writes are added only once it has returned them all, so an
    // order with one bad item adds nothing, not even its own document. It has finished before add
    // returns, so the lambdas may capture loop variables by reference.
    auto add = [&](const char *what, const Json &record, const std::function<std::vector<FirestoreWrite>()> &make) {
        try {
            auto docs = make();
            writes.insert(writes.end(), docs.begin(), docs.end());
        } catch (const std::exception &e) {
            std::printf("⚠️ Skipping %s %s in the Cloud Firestore sync: %s\n", what,
                        record.is_object() && record.contains("id") ? record["id"].dump().c_str() : "?", e.what());
        }
    };
    // The 30 days limit orders only, by created_on; tables and reservations go out whatever their
    // age.
    const QDateTime since = m_clock.now().addDays(-30);
    for (const Json &org : m_store->list(QStringLiteral("organizations"))) {
        if (!org.value("id", Json(nullptr)).is_number_integer()) continue;
        const qint64 orgId = org["id"].get<qint64>();
        const QString slug = textOf(org, "slug");
        for (const Json &t : m_store->list(QStringLiteral("tables"), [&](const Json &t) { return t["organization"] == orgId; }))
            add("table", t, [&]() { return std::vector<FirestoreWrite>{tableDocument(t, slug)}; });
        for (const Json &r : m_store->list(QStringLiteral("reservations"), [&](const Json &r) { return r["organization"] == orgId; }))
            add("reservation", r, [&]() { return std::vector<FirestoreWrite>{reservationDocument(r, slug)}; });
        for (const Json &o : m_store->list(QStringLiteral("orders"), [&](const Json &o) {
                 return o["organization"] == orgId && BackendClock::parse(textOf(o, "created_on")) >= since;
             }))
            add("order", o, [&]() { return orderDocuments(o, slug, true); });
    }
    return writes;
}

}  // namespace quorvel::backend

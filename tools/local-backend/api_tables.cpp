// Tables and reservations.
#include "backend_api.h"

#include <limits>

namespace quorvel::backend {

namespace {

// Shared refusals for both routes. They are const and returned by value, so each request gets its
// own copy and cannot alter the next one's reply.
const ApiReply kOwnerOnly = ApiReply::detail(403, "You do not have permission to perform this action.");
const ApiReply kNotFound = ApiReply::detail(404, "Not found.");
const ApiReply kMethod = ApiReply::detail(405, "Method not allowed.");

// Turns a path segment into a record id. Text that is not a number, a number too large for 64
// bits, zero and negatives all give nullopt, which the routes answer with 404.
std::optional<qint64> idOf(const QString &s)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// Text value of an optional key: none when absent, "" when null.
bool optionalText(const Json &body, const char *key, std::optional<QString> *out)
{
    // *out is left untouched here, so a caller that passes an empty optional can tell "not sent"
    // (no value) from "sent but blank" (empty text). False is returned only for a value of the
    // wrong type.
    if (!body.contains(key)) return true;
    if (body[key].is_null()) {
        *out = QString();
        return true;
    }
    if (!body[key].is_string()) return false;
    *out = qstr(body[key].get<std::string>()).trimmed();
    return true;
}

}  // namespace

// Builds the API form of a stored table. Occupancy is worked out from the table's active order at
// each call, not read from the table record, so is_occupied and has_active_orders cannot disagree
// with active_order_id.
Json BackendApi::tableRestJson(const Json &t) const
{
    const std::optional<Json> active = activeOrderOfTable(t["id"].get<qint64>());
    // Keys read with [] must exist in the stored record; those read through value() may be missing
    // and then come out as null.
    return Json{{"id", t["id"]}, {"organization_id", t["organization"]}, {"table_number", t["table_number"]},
                {"table_narrative", t.value("table_narrative", Json(nullptr))}, {"capacity", t["capacity"]},
                {"is_occupied", active.has_value()}, {"has_active_orders", active.has_value()},
                {"table_info", t.value("table_info", Json(nullptr))}, {"table_image", t.value("table_image", Json(nullptr))},
                {"active_order_id", active ? (*active)["id"] : Json(nullptr)},
                {"created_on", str(BackendClock::iso(BackendClock::parse(textOf(t, "created_on"))))},
                {"updated_on", str(BackendClock::iso(BackendClock::parse(textOf(t, "updated_on"))))}};
}

// seg holds the path parts: one part means the whole collection, two mean a single table whose id
// is seg[1]. At least one part must be passed. PUT is handled like PATCH, so keys left out of the
// body keep their stored values.
ApiReply BackendApi::tablesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString tables = QStringLiteral("tables");
    const qint64 orgId = caller.orgId();
    const Json &b = req.json;
    if (seg.size() == 1 && req.method == QLatin1String("GET")) {
        Json results = Json::array();
        for (const Json &t : m_store->list(tables, [&](const Json &t) { return t["organization"] == orgId; }))
            results.push_back(tableRestJson(t));
        // The whole list goes out as a single page, so next and previous are null and count equals
        // the number of results.
        return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
    }
    if (seg.size() > 2) return kNotFound;
    const bool creating = seg.size() == 1;
    if (creating && req.method != QLatin1String("POST")) return kMethod;
    if (!creating && req.method != QLatin1String("PATCH") && req.method != QLatin1String("PUT") && req.method != QLatin1String("GET"))
        return kMethod;

    Json table = Json::object();
    if (!creating) {
        // A table of another organization gets the same 404 as one that does not exist.
        const auto id = idOf(seg[1]);
        auto found = id ? m_store->get(tables, *id) : std::nullopt;
        if (!found || (*found)["organization"] != orgId) return kNotFound;
        table = *found;
        if (req.method == QLatin1String("GET")) return ApiReply::json(200, tableRestJson(table));
    }
    // Placed after the GET returns, so callers who are not owners can read tables but not create
    // or change them.
    if (!caller.isOwner()) return kOwnerOnly;

    std::optional<QString> number, info, image;
    if (!optionalText(b, "table_number", &number)) return ApiReply::fieldError("table_number", QStringLiteral("Not a valid string."));
    if (!optionalText(b, "table_info", &info)) return ApiReply::fieldError("table_info", QStringLiteral("Not a valid string."));
    if (!optionalText(b, "table_image", &image)) return ApiReply::fieldError("table_image", QStringLiteral("Not a valid string."));
    // On create a missing and a blank number get the same answer. The next check therefore only
    // fires on an update, where an omitted number is fine but a blank one is not.
    if (creating && (!number || number->isEmpty())) return ApiReply::fieldError("table_number", QStringLiteral("This field is required."));
    if (number && number->isEmpty()) return ApiReply::fieldError("table_number", QStringLiteral("This field may not be blank."));
    if (number && number->size() > 20) return ApiReply::fieldError("table_number", QStringLiteral("Ensure this field has no more than 20 characters."));
    std::optional<qint64> capacity;
    if (b.contains("capacity")) {
        capacity = wholeNumberIn(b["capacity"], 1, 100);
        if (!capacity) return ApiReply::fieldError("capacity", QStringLiteral("Ensure this value is a whole number from 1 to 100."));
    } else if (creating) {
        return ApiReply::fieldError("capacity", QStringLiteral("This field is required."));
    }
    // Decided from the stored number, before any new one is applied, and without regard to case.
    // Such a table may change the case of its name ("OWNER" to "Owner") but nothing else.
    const bool isOwnerTable = !creating && textOf(table, "table_number").toUpper() == QLatin1String("OWNER");
    if (number) {
        if (isOwnerTable && number->toUpper() != QLatin1String("OWNER"))
            return ApiReply::message(400, QStringLiteral("The counter table cannot be renamed"));
        // Refuses the name for any other table, new or existing, without looking up whether the
        // organization has an OWNER table.
        if (!isOwnerTable && number->toUpper() == QLatin1String("OWNER"))
            return ApiReply::message(400, QStringLiteral("Table OWNER already exists"));
        // Numbers are unique within an organization, ignoring case: "a1" clashes with "A1". The id
        // test lets a table keep its own number on update; on create the table is still an empty
        // object, so its id reads as null and does not exclude stored tables.
        const auto clash = m_store->list(tables, [&](const Json &t) {
            return t["organization"] == orgId && t["id"] != table.value("id", Json(nullptr))
                && textOf(t, "table_number").compare(*number, Qt::CaseInsensitive) == 0;
        });
        if (!clash.empty()) return ApiReply::message(400, QStringLiteral("Table %1 already exists").arg(*number));
    }

    const QString now = nowText();
    // Reached only when all checks have passed, so a refused request takes no new id and stores
    // nothing.
    if (creating) {
        table = Json{{"id", m_store->nextId(tables)}, {"organization", orgId}, {"created_on", str(now)}};
    }
    if (number) {
        table["table_number"] = str(*number);
        // The narrative follows the number, so "12" gives "Table 12". The OWNER table keeps the
        // narrative it has.
        if (!isOwnerTable) table["table_narrative"] = str(QStringLiteral("Table ") + *number);
    }
    if (capacity) table["capacity"] = *capacity;
    // An empty text or null clears; an omitted key leaves the value alone.
    if (info) table["table_info"] = info->isEmpty() ? Json(nullptr) : Json(str(*info));
    else if (creating) table["table_info"] = nullptr;
    if (image) table["table_image"] = image->isEmpty() ? Json(nullptr) : Json(str(*image));
    else if (creating) table["table_image"] = nullptr;
    table["updated_on"] = str(now);
    // Saved before the reply and the Firestore document are built from the same record.
    m_store->put(tables, table);

    ApiReply reply = ApiReply::json(creating ? 201 : 200,
                                    Json{{"success", true},
                                         {"message", creating ? "Table created successfully" : "Table updated successfully"},
                                         {"table", tableRestJson(table)}});
    reply.writes.push_back(tableDocument(table, caller.slug()));
    return reply;
}

// Builds the API form of a stored reservation. Missing plain fields become null, and the four
// times are parsed and formatted again rather than copied.
Json BackendApi::reservationRestJson(const Json &r) const
{
    Json out = Json::object();
    for (const char *k : {"id", "table_ids", "user", "customer_count", "special_requests", "reservation_confirmed"})
        out[k] = r.value(k, Json(nullptr));
    out["organization_id"] = r["organization"];
    for (const char *k : {"reservation_from", "reservation_till", "created_on", "updated_on"})
        out[k] = str(BackendClock::iso(BackendClock::parse(textOf(r, k))));
    return out;
}

// Creates, reads, changes and deletes reservations, with the same path layout as tablesRoute. A
// change also queues fresh documents for the tables involved, before and after it.
ApiReply BackendApi::reservationsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString kind = QStringLiteral("reservations");
    const qint64 orgId = caller.orgId();
    const Json &b = req.json;
    if (seg.size() == 1 && req.method == QLatin1String("GET")) {
        Json results = Json::array();
        for (const Json &r : m_store->list(kind, [&](const Json &r) { return r["organization"] == orgId; }))
            results.push_back(reservationRestJson(r));
        return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
    }
    if (seg.size() > 2) return kNotFound;
    const bool creating = seg.size() == 1;
    if (creating && req.method != QLatin1String("POST")) return kMethod;
    Json r = Json::object();
    if (!creating) {
        const auto id = idOf(seg[1]);
        auto found = id ? m_store->get(kind, *id) : std::nullopt;
        if (!found || (*found)["organization"] != orgId) return kNotFound;
        r = *found;
        if (req.method == QLatin1String("GET")) return ApiReply::json(200, reservationRestJson(r));
        // Checked after the lookup, so an unsupported method on an unknown id gets 404, not 405.
        if (req.method != QLatin1String("PATCH") && req.method != QLatin1String("PUT") && req.method != QLatin1String("DELETE"))
            return kMethod;
    }
    // Collects the tables held before the change, because they need new documents even if the
    // reservation leaves them. On create the list starts empty.
    std::vector<qint64> touchedTables;
    for (const Json &id : r.value("table_ids", Json::array())) touchedTables.push_back(id.get<qint64>());

    if (req.method == QLatin1String("DELETE")) {
        // Removed before the table documents are built, so anything they read from the store no
        // longer includes this reservation.
        m_store->remove(kind, r["id"].get<qint64>());
        ApiReply reply = ApiReply::empty(204);
        reply.writes.push_back(FirestoreWrite{QStringLiteral("reservations/%1/reservations/%2").arg(caller.slug()).arg(r["id"].get<qint64>()), {}, true});
        for (qint64 t : touchedTables)
            if (auto table = m_store->get(QStringLiteral("tables"), t)) reply.writes.push_back(tableDocument(*table, caller.slug()));
        return reply;
    }

    // Edits go to a copy that is stored only after every check, so an early return leaves the
    // saved reservation as it was.
    Json next = r;
    if (b.contains("table_ids") || creating) {
        const Json ids = b.value("table_ids", Json(nullptr));
        // An omitted list on create arrives here as null and is refused along with an empty one.
        if (!ids.is_array() || ids.empty()) return ApiReply::fieldError("table_ids", QStringLiteral("Choose at least one table."));
        Json kept = Json::array();
        for (const Json &id : ids) {
            const std::optional<qint64> n = wholeNumber(id);
            // The JSON type itself must be integer, so 3.0 and "3" are both refused.
            if (!id.is_number_integer()) return ApiReply::fieldError("table_ids", QStringLiteral("Table ids must be whole numbers."));
            auto t = n ? m_store->get(QStringLiteral("tables"), *n) : std::nullopt;
            if (!t || (*t)["organization"] != orgId)
                return ApiReply::fieldError("table_ids", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(qstr(id.dump())));
            kept.push_back(*n);
        }
        next["table_ids"] = kept;
    }
    for (const char *k : {"reservation_from", "reservation_till"}) {
        if (!b.contains(k) && !creating) continue;
        const QDateTime t = BackendClock::parse(textOf(b, k));
        if (!t.isValid()) return ApiReply::fieldError(k, QStringLiteral("Enter a valid ISO-8601 date-time."));
        // Kept and written to Cloud Firestore in UTC, whose timestamps cover
        // the years 1 to 9999 only.
        const int year = t.toUTC().date().year();
        // The year is taken after conversion to UTC: 9999-12-31T23:30-01:00 falls in the year
        // 10000 there and is refused.
        if (year < 1 || year > 9999)
            return ApiReply::fieldError(k, QStringLiteral("The date must fall in the years 1 to 9999 (UTC)."));
        next[k] = str(BackendClock::utcIso(t));
    }
    // Compares the merged values, so an update that sends only one end is checked against the
    // stored other end. Equal times are refused too.
    if (BackendClock::parse(textOf(next, "reservation_till")) <= BackendClock::parse(textOf(next, "reservation_from")))
        return ApiReply::fieldError("reservation_till", QStringLiteral("The reservation must end after it starts."));
    if (b.contains("user") || creating) {
        if (!b.value("user", Json(nullptr)).is_string() || textOf(b, "user").trimmed().isEmpty())
            return ApiReply::fieldError("user", QStringLiteral("This field may not be blank."));
        next["user"] = str(textOf(b, "user").trimmed());
    }
    if (b.contains("customer_count") || creating) {
        // Omitting the count on create means one guest.
        const Json c = b.value("customer_count", Json(1));
        const std::optional<qint64> count = wholeNumberIn(c, 1, std::numeric_limits<qint64>::max());
        if (!count) return ApiReply::fieldError("customer_count", QStringLiteral("Ensure this value is at least 1."));
        next["customer_count"] = *count;
    }
    if (b.contains("special_requests")) {
        if (!b["special_requests"].is_null() && !b["special_requests"].is_string())
            return ApiReply::fieldError("special_requests", QStringLiteral("Not a valid string."));
        // Empty text is stored as null; other text is kept as sent, without trimming.
        next["special_requests"] = textOf(b, "special_requests").isEmpty() ? Json(nullptr) : b["special_requests"];
    } else if (creating) {
        next["special_requests"] = nullptr;
    }
    if (b.contains("reservation_confirmed")) {
        if (!b["reservation_confirmed"].is_boolean()) return ApiReply::fieldError("reservation_confirmed", QStringLiteral("Must be a valid boolean."));
        next["reservation_confirmed"] = b["reservation_confirmed"];
    } else if (creating) {
        next["reservation_confirmed"] = false;
    }
    const QString now = nowText();
    if (creating) {
        next["id"] = m_store->nextId(kind);
        next["organization"] = orgId;
        next["created_on"] = str(now);
    }
    next["updated_on"] = str(now);
    m_store->put(kind, next);
    // Adds the new tables to the old ones. Moving from tables 3 and 5 to 5 and 8 gives 3, 5, 5, 8,
    // which ends as 3, 5, 8, so table 3 is refreshed as well.
    for (const Json &id : next["table_ids"]) touchedTables.push_back(id.get<qint64>());
    std::sort(touchedTables.begin(), touchedTables.end());
    // unique drops only neighbouring repeats, so it depends on the sort before it.
    touchedTables.erase(std::unique(touchedTables.begin(), touchedTables.end()), touchedTables.end());

    ApiReply reply = ApiReply::json(creating ? 201 : 200, reservationRestJson(next));
    reply.writes.push_back(reservationDocument(next, caller.slug()));
    // Runs after the put, so the documents are built from the updated store. A table that has
    // since been deleted is skipped.
    for (qint64 t : touchedTables)
        if (auto table = m_store->get(QStringLiteral("tables"), t)) reply.writes.push_back(tableDocument(*table, caller.slug()));
    return reply;
}

}  // namespace quorvel::backend

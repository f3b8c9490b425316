/*
 * Reads one order line from REST JSON or from a database document and writes it back as JSON. The
 * REST reader throws on missing ids, quantity or prices; the document reader requires only the two
 * ids to be present and fills the rest with defaults. Both fall back from the user to the phone
 * and then to the user id, and both treat a line without a status as "placed". Order::fromJson
 * calls the REST reader for each element of its list, so an exception here ends that read too.
 */
#include "app/models/order_item.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/models/record_time.h"
#include "app/models/record_writer.h"

namespace quorvel {

using namespace json_read;

namespace {

// The value turned into text and parsed as a number; missing or unparseable
// fails the read (a text "NaN" or "Infinity" counts as unparseable).
double strictAmount(const Json &json, const char *key, std::optional<double> whenMissing)
{
    const Json *value = find(json, key);
    if (!value) {
        // The default covers only an absent key. A value that is present but unparseable still
        // throws below, even for "gst".
        if (whenMissing)
            return *whenMissing;
        throw ModelError(QStringLiteral("\"%1\": expected a number, got nothing (missing)").arg(QLatin1String(key)));
    }
    // Going through text lets the number 120.5 and the text "120.50" give the same amount.
    const auto parsed = parseRealText(textForm(*value));
    if (!parsed)
        throw ModelError(QStringLiteral("\"%1\": invalid number, got %2").arg(QLatin1String(key), describe(*value)));
    return *parsed;
}

// None means the key is absent, which is what lets callers chain value_or or try the next key.
std::optional<QString> textOf(const Json &json, const char *key)
{
    if (const Json *v = find(json, key))
        return textForm(*v);
    return std::nullopt;
}

}  // namespace

bool OrderItem::isCancelled() const
{
    // Compares a lower-cased copy, so "Cancelled" counts too while the stored status keeps its
    // spelling.
    return status.toLower() == QLatin1String("cancelled");
}

OrderItem OrderItem::fromJson(const Json &json)
{
    requireObject(json, "OrderItem");
    OrderItem item;
    item.id = requireInteger(json, "id");
    item.orderId = requireInteger(json, "order_id");
    item.productId = requireInteger(json, "product_id");
    item.productName = optionalString(json, "product_name");
    item.userId = textOf(json, "user_id");
    // item.userId must already be set, as the last branch copies it. A "user" that is present but
    // not text throws instead of moving on to the phone.
    if (const Json *u = find(json, "user")) {
        if (!u->is_string())
            typeError("user", "text", *u);
        item.user = textForm(*u);
    } else if (auto phone = textOf(json, "user_phone")) {
        item.user = phone;
    } else {
        item.user = item.userId;
    }
    item.status = optionalString(json, "status").value_or(QStringLiteral("placed"));
    item.quantity = requireInteger(json, "quantity");
    // Both prices are required; only "gst" may be absent and then counts as 0.
    item.unitPrice = strictAmount(json, "unit_price", std::nullopt);
    item.lineTotal = strictAmount(json, "line_total", std::nullopt);
    item.gst = strictAmount(json, "gst", 0.0);
    item.notes = optionalString(json, "notes").value_or(QString());
    item.createdOn = record_time::restTime(json, "created_at", "created_on");
    item.updatedOn = record_time::restTime(json, "updated_at", "updated_on");
    // The nested product is read strictly: absent leaves none, but a malformed one fails the line
    // and with it the order.
    if (const Json *p = find(json, "product"))
        item.product = Product::fromJson(*p);
    return item;
}

OrderItem OrderItem::fromFirestore(const Json &data)
{
    requireObject(data, "OrderItem document");
    const Json *idValue = find(data, "id");
    // Only presence is tested, before any field is filled; the value itself is read leniently
    // below.
    if (!idValue)
        throw ModelError(QStringLiteral("OrderItem ID is required but missing"));
    const Json *orderIdValue = find(data, "order_id");
    if (!orderIdValue)
        throw ModelError(QStringLiteral("Order ID is required but missing"));
    OrderItem item;
    item.id = lenientInteger(idValue, 0);
    item.orderId = lenientInteger(orderIdValue, 0);
    item.productId = lenientInteger(find(data, "product_id"), 0);
    // The REST reader leaves a missing name as none; here it gets a text, so a document's line has
    // a name to show.
    item.productName = textOf(data, "product_name").value_or(QStringLiteral("Unknown Product"));
    item.userId = textOf(data, "user_id");
    item.user = textOf(data, "user");
    // The fallbacks run in sequence, and the user id has to be read before the last of them.
    if (!item.user)
        item.user = textOf(data, "user_phone");
    if (!item.user)
        item.user = item.userId;
    item.status = textOf(data, "status").value_or(QStringLiteral("placed"));
    // A missing quantity counts as one piece, not as zero.
    item.quantity = lenientInteger(find(data, "quantity"), 1);
    item.unitPrice = lenientReal(find(data, "unit_price"));
    item.gst = lenientReal(find(data, "gst"));
    item.lineTotal = lenientReal(find(data, "line_total"));
    item.notes = textOf(data, "notes").value_or(QString());
    const Json *created = find(data, "created_on");
    // Passes a null pointer when both keys are absent, and the line then takes the current time.
    item.createdOn = record_time::documentTime(created ? created : find(data, "created_at"));
    const Json *updated = find(data, "updated_on");
    item.updatedOn = record_time::documentTime(updated ? updated : find(data, "updated_at"));
    return item;
}

// The user is written as already resolved: a phone that stood in for a missing "user" goes out
// under "user", so a later read finds it at the first key.
Json OrderItem::toJson() const
{
    using namespace record_writer;
    Json out = Json::object();
    out["id"] = id;
    out["order_id"] = orderId;
    out["product_id"] = productId;
    out["product_name"] = optionalText(productName);
    out["user_id"] = optionalText(userId);
    out["user"] = optionalText(user);
    out["status"] = status.toStdString();
    out["quantity"] = quantity;
    out["unit_price"] = unitPrice;
    out["gst"] = gst;
    out["line_total"] = lineTotal;
    out["notes"] = notes.toStdString();
    out["created_on"] = time(createdOn);
    out["updated_on"] = time(updatedOn);
    return out;
}

}  // namespace quorvel

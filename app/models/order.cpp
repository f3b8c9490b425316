/*
 * Builds an order from REST JSON or from a database document, writes it back as JSON, and reduces
 * a user name that contains a given phone number. The REST reader throws on wrongly typed ids,
 * names or lines, while the document reader insists only that the two ids are present and puts
 * defaults elsewhere. Both settle the user name, order number and times through chains of fallback
 * keys. Only the REST reader fills the list of lines, through OrderItem::fromJson, so one bad line
 * fails the whole order.
 */
#include "app/models/order.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/models/record_time.h"
#include "app/models/record_writer.h"

namespace quorvel {

using namespace json_read;

namespace {

// Keeps an absent key (none) apart from a present one, which is turned into text whatever its
// type, so an id sent as a number can still serve as a name.
std::optional<QString> textOf(const Json &json, const char *key)
{
    if (const Json *v = find(json, key))
        return textForm(*v);
    return std::nullopt;
}

}  // namespace

bool Order::isTerminal() const
{
    const QString s = status.toLower();
    return s == QLatin1String("paid") || s == QLatin1String("completed") || s == QLatin1String("cancelled");
}

Order Order::fromJson(const Json &json)
{
    requireObject(json, "Order");
    Order o;
    o.id = requireInteger(json, "id");
    // Only an absent number falls back to the order's id; one that is present but not an integer
    // fails the read.
    if (const Json *number = find(json, "order_number")) {
        const auto n = exactInteger(*number);
        if (!n)
            typeError("order_number", "an integer", *number);
        o.orderNumber = *n;
    } else {
        o.orderNumber = o.id;
    }
    o.organizationId = optionalInteger(json, "organization_id").value_or(0);

    // The first key present decides. A "user_name" or "user" that is not text throws, even when a
    // later key could have supplied a name; the phone and the user id are accepted in any form.
    if (const Json *name = find(json, "user_name")) {
        if (!name->is_string())
            typeError("user_name", "text", *name);
        o.userName = textForm(*name);
    } else if (const Json *user = find(json, "user")) {
        if (!user->is_string())
            typeError("user", "text", *user);
        o.userName = textForm(*user);
    } else if (auto phone = textOf(json, "user_phone")) {
        o.userName = phone;
    } else {
        o.userName = textOf(json, "user_id");
    }

    // A table id that does not parse as an integer leaves tableId unset instead of failing the
    // read.
    if (const Json *table = find(json, "table_id")) {
        if (const auto t = parseIntegerText(textForm(*table)))
            o.tableId = *t;
    }
    o.tableNumber = textOf(json, "table_number");
    o.status = requireString(json, "status");
    o.orderType = textOf(json, "order_type");

    // Amounts and credits use the lenient readers, unlike the ids above; an absent key reaches
    // them as a null pointer.
    o.totalAmount = lenientReal(find(json, "total_amount"));
    o.discount = lenientReal(find(json, "discount"));
    o.taxAmount = lenientReal(find(json, "tax_amount"));
    o.deliveryCharge = lenientReal(find(json, "delivery_charge"));
    o.finalAmount = lenientReal(find(json, "final_amount"));
    o.usedCredits = lenientInteger(find(json, "used_credits"), 0);
    o.earnedCredits = lenientInteger(find(json, "earned_credits"), 0);

    o.createdOn = record_time::restTime(json, "created_at", "created_on");
    o.updatedOn = record_time::restTime(json, "updated_at", "updated_on");

    if (const Json *items = find(json, "items")) {
        if (!items->is_array())
            typeError("items", "a list", *items);
        o.items.reserve(items->size());
        for (const Json &element : *items) {
            // Checked before the call so that the error names the "items" key rather than the
            // OrderItem record.
            if (!element.is_object())
                typeError("items", "a list of objects", element);
            o.items.push_back(OrderItem::fromJson(element));
        }
    }

    // The list's size is the starting value and a readable "items_count" replaces it. With three
    // lines, "5" gives 5, 2.9 gives 2, and "abc" or a number too large for 64 bits leaves 3.
    int64_t count = static_cast<int64_t>(o.items.size());
    if (const Json *c = find(json, "items_count")) {
        if (const auto i = exactInteger(*c))
            count = *i;
        else if (c->is_number_float())
            count = truncateToInteger(c->get<double>()).value_or(count);
        else if (c->is_string())
            count = parseIntegerText(textForm(*c)).value_or(count);
    }
    o.itemsCount = count;
    return o;
}

Order Order::fromFirestore(const Json &data)
{
    requireObject(data, "Order document");
    // Only presence is checked here. The pointers are kept because the id also stands in for a
    // missing order number below.
    const Json *idValue = find(data, "id");
    if (!idValue)
        throw ModelError(QStringLiteral("Order ID is required but missing"));
    const Json *orgValue = find(data, "organization_id");
    if (!orgValue)
        orgValue = find(data, "organizationId");
    if (!orgValue)
        throw ModelError(QStringLiteral("Organization ID is required but missing"));

    Order o;
    o.id = lenientInteger(idValue, 0);
    const Json *number = find(data, "order_number");
    o.orderNumber = lenientInteger(number ? number : idValue, 0);
    o.organizationId = lenientInteger(orgValue, 0);

    o.deliveryCharge = lenientReal(find(data, "delivery_charge"));
    o.totalAmount = lenientReal(find(data, "total_amount"));
    o.taxAmount = lenientReal(find(data, "tax_amount"));
    o.discount = lenientReal(find(data, "discount"));
    o.finalAmount = lenientReal(find(data, "final_amount"));

    // Same order of keys as in fromJson, but a value of any type is accepted, so a number under
    // "user_name" is used as text instead of throwing.
    for (const char *key : {"user_name", "user", "user_phone", "user_id"}) {
        if (auto name = textOf(data, key)) {
            o.userName = name;
            break;
        }
    }
    // The presence check keeps an order without a table (none) distinct from one whose table id is
    // 0.
    if (const Json *table = find(data, "table_id"))
        o.tableId = lenientInteger(table, 0);
    o.tableNumber = textOf(data, "table_number");
    o.status = textOf(data, "status").value_or(QStringLiteral("placed"));
    o.orderType = textOf(data, "order_type");

    o.usedCredits = lenientInteger(find(data, "used_credits"), 0);
    o.earnedCredits = lenientInteger(find(data, "earned_credits"), 0);
    // Documents carry no lines here, so the stored count is the only source; when it is absent the
    // count is 0, not none.
    o.itemsCount = lenientInteger(find(data, "items_count"), 0);

    const Json *created = find(data, "created_on");
    // The reverse of the REST order: "created_on" is tried before "created_at". With neither,
    // documentTime gets a null pointer and gives the current time, so reading such a document
    // twice can give unequal orders.
    o.createdOn = record_time::documentTime(created ? created : find(data, "created_at"));
    const Json *updated = find(data, "updated_on");
    o.updatedOn = record_time::documentTime(updated ? updated : find(data, "updated_at"));
    return o;
}

// Uses key names that fromFirestore also reads. The name is written under "user_name", the first
// key of both readers, whichever key it came from.
Json Order::toJson() const
{
    using namespace record_writer;
    Json out = Json::object();
    out["id"] = id;
    out["order_number"] = orderNumber;
    out["organization_id"] = organizationId;
    out["user_name"] = optionalText(userName);
    out["table_id"] = optionalInteger(tableId);
    out["status"] = status.toStdString();
    out["order_type"] = optionalText(orderType);
    out["total_amount"] = totalAmount;
    out["discount"] = discount;
    out["tax_amount"] = taxAmount;
    out["delivery_charge"] = deliveryCharge;
    out["final_amount"] = finalAmount;
    out["used_credits"] = usedCredits;
    out["earned_credits"] = earnedCredits;
    out["created_on"] = time(createdOn);
    out["updated_on"] = time(updatedOn);
    out["items_count"] = optionalInteger(itemsCount);
    return out;
}

std::optional<QString> sanitizeUserName(const std::optional<QString> &userName,
                                        const std::optional<QString> &myPhone)
{
    if (!userName || userName->isEmpty() || !myPhone || myPhone->isEmpty())
        return userName;
    // The match is an exact substring: a phone written with other spacing or punctuation does not
    // count, and the name is returned as it is.
    if (!userName->contains(*myPhone))
        return userName;
    if (userName->trimmed() == *myPhone)
        return QStringLiteral("Customer");
    const qsizetype paren = userName->indexOf(QLatin1Char('('));
    // Keeps the trimmed text before the first bracket. "(9876543210)" has its bracket at 0 and
    // gives "Customer", as does "Asha 9876543210", which has no bracket to cut at.
    if (paren > 0) {
        const QString before = userName->left(paren).trimmed();
        return before.isEmpty() ? QStringLiteral("Customer") : before;
    }
    return QStringLiteral("Customer");
}

}  // namespace quorvel

/*
 * Checks a JSON record against a table of field names, types and required flags for its kind, and
 * returns the first mismatch as a short text. recordShapeProblem tests the id first, then the
 * top-level fields through check and fits, and last the elements nested in products and orders. An
 * empty string means that no mismatch was found; fields the tables don't list are ignored.
 */
#include "record_shapes.h"

#include <map>
#include <vector>

namespace quorvel::backend {

namespace {

enum class Type { Integer, Text, Number, Boolean, Array, Object, TextOrNull, NumberTextOrNull };

struct Field
{
    const char *name;
    Type type;
    bool required;
};

// Integer refuses a fractional number, while Number takes both. Null passes only for the two
// OrNull types, so a null in a Text or Array field counts as a wrong type.
bool fits(const Json &v, Type t)
{
    switch (t) {
    case Type::Integer: return v.is_number_integer();
    case Type::Text: return v.is_string();
    case Type::Number: return v.is_number();
    case Type::Boolean: return v.is_boolean();
    case Type::Array: return v.is_array();
    case Type::Object: return v.is_object();
    case Type::TextOrNull: return v.is_string() || v.is_null();
    case Type::NumberTextOrNull: return v.is_number() || v.is_string() || v.is_null();
    }
    return false;
}

// The text begins with where, as in: a variant has no "id". An optional field may be absent, but
// once present it must have the right type.
QString check(const Json &object, const std::vector<Field> &fields, const QString &where)
{
    if (!object.is_object()) return where + QStringLiteral(" is not an object");
    for (const Field &f : fields) {
        const auto it = object.find(f.name);
        if (it == object.end()) {
            if (f.required) return QStringLiteral("%1 has no \"%2\"").arg(where, QLatin1String(f.name));
            continue;
        }
        if (!fits(*it, f.type)) return QStringLiteral("%1 has a \"%2\" of the wrong type").arg(where, QLatin1String(f.name));
    }
    return {};
}

// Built on the first call and shared from then on. A kind without an entry here is held only to
// the id rule.
const std::map<QString, std::vector<Field>> &shapes()
{
    using T = Type;
    static const std::map<QString, std::vector<Field>> all = {
        {QStringLiteral("organizations"), {{"slug", T::Text, true}, {"config", T::Object, false}}},
        {QStringLiteral("users"),
         {{"organization", T::Integer, true}, {"phone_number", T::Text, true}, {"role", T::Text, false},
          {"is_active", T::Boolean, false}}},
        {QStringLiteral("tokens"), {{"token_sha256", T::Text, true}, {"user", T::Integer, true}}},
        {QStringLiteral("products"),
         {{"organization", T::Integer, true}, {"product_name", T::Text, false}, {"variants", T::Array, true},
          {"gst_percentage", T::Number, false}, {"is_available", T::Boolean, false}, {"order", T::Integer, false},
          {"category_ids", T::Array, false}, {"images", T::Array, false}}},
        {QStringLiteral("categories"),
         {{"organization", T::Integer, true}, {"category_name", T::Text, false}, {"order", T::Integer, false},
          {"is_active", T::Boolean, false}}},
        {QStringLiteral("customers"), {{"organization", T::Integer, true}, {"phone_number", T::Text, true}}},
        {QStringLiteral("tables"), {{"organization", T::Integer, true}, {"table_number", T::Text, true}}},
        {QStringLiteral("orders"),
         {{"organization", T::Integer, true}, {"status", T::Text, true}, {"items", T::Array, true}}},
        {QStringLiteral("reservations"), {{"organization", T::Integer, true}}},
    };
    return all;
}

// Prices may be numbers, texts or null: 120, "120.00" and null all fit, but true does not.
const std::vector<Field> kVariant = {{"id", Type::Integer, true}, {"label", Type::Text, false},
                                     {"price", Type::NumberTextOrNull, false}, {"discount_price", Type::NumberTextOrNull, false},
                                     {"is_available", Type::Boolean, false}};
const std::vector<Field> kOrderItem = {{"id", Type::Integer, true}, {"status", Type::Text, true},
                                       {"line_total", Type::Number, true}, {"gst", Type::Number, true},
                                       {"quantity", Type::Integer, false}};

}  // namespace

QString recordShapeProblem(const QString &kind, const Json &record)
{
    if (!record.is_object()) return QStringLiteral("not an object");
    // value() throws on anything but an object, hence the test before it. A missing id becomes
    // null here and fails like an id of the wrong type.
    if (!record.value("id", Json(nullptr)).is_number_integer()) return QStringLiteral("no whole-number \"id\"");
    const auto it = shapes().find(kind);
    if (it == shapes().end()) return {};
    if (QString why = check(record, it->second, QStringLiteral("the record")); !why.isEmpty()) return why;
    // The element loops must come after check: it has shown that the required array exists, and
    // indexing a const Json with a missing key is undefined behaviour. An empty array passes.
    if (kind == QLatin1String("products"))
        for (const Json &v : record["variants"])
            if (QString why = check(v, kVariant, QStringLiteral("a variant")); !why.isEmpty()) return why;
    if (kind == QLatin1String("orders"))
        for (const Json &item : record["items"])
            if (QString why = check(item, kOrderItem, QStringLiteral("a line")); !why.isEmpty()) return why;
    return {};
}

}  // namespace quorvel::backend

/*
 * Translates both ways between Firestore's protobuf messages and the application's own types.
 * Documents come in through fieldsToJson, which hands each field to valueToJson, and that calls
 * itself for arrays and maps. Queries go out through toStructuredQuery, which converts each
 * filter's operator and value with toOperator and filterValueToProto. fieldValue stands apart: it
 * looks up one field in place, without converting or copying it. The functions share no state, so
 * calls may come in any order.
 */
#include "host/plugins/firestore/value_conversion.h"

#include <QByteArray>

namespace quorvel::firestore {

namespace v1 = google::firestore::v1;

// Kinds with a direct JSON counterpart map straight to it; timestamps, bytes, references and geo
// points become an object with one "$" key, so a reader can tell them from plain strings and maps.
DocumentData valueToJson(const v1::Value &value, const std::string &documentsRoot)
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue: return nullptr;
    case v1::Value::kBooleanValue: return value.boolean_value();
    case v1::Value::kIntegerValue: return static_cast<int64_t>(value.integer_value());
    case v1::Value::kDoubleValue: return value.double_value();
    // Seconds and nanos stay separate integers, which keeps full nanosecond precision: 1.5 s
    // becomes {"$timestamp": {"seconds": 1, "nanos": 500000000}}.
    case v1::Value::kTimestampValue: {
        DocumentData t = DocumentData::object();
        t["seconds"] = static_cast<int64_t>(value.timestamp_value().seconds());
        t["nanos"] = static_cast<int32_t>(value.timestamp_value().nanos());
        return DocumentData{{"$timestamp", t}};
    }
    case v1::Value::kStringValue: return value.string_value();
    // Raw bytes need not be valid UTF-8, which a JSON string requires, hence the base64 text.
    case v1::Value::kBytesValue:
        return DocumentData{{"$bytes", QByteArray::fromStdString(value.bytes_value()).toBase64().toStdString()}};
    case v1::Value::kReferenceValue:
        return DocumentData{{"$reference", value.reference_value()}};
    case v1::Value::kGeoPointValue: {
        DocumentData g = DocumentData::object();
        g["latitude"] = value.geo_point_value().latitude();
        g["longitude"] = value.geo_point_value().longitude();
        return DocumentData{{"$geopoint", g}};
    }
    case v1::Value::kArrayValue: {
        // Starting from an explicit array makes an empty stored array come out as [] and not as
        // null; the map case does the same with {}.
        DocumentData a = DocumentData::array();
        for (const auto &element : value.array_value().values())
            a.push_back(valueToJson(element, documentsRoot));
        return a;
    }
    case v1::Value::kMapValue: {
        DocumentData m = DocumentData::object();
        for (const auto &[key, field] : value.map_value().fields())
            m[key] = valueToJson(field, documentsRoot);
        return m;
    }
    // A value with no kind set, or of a kind not listed above, reads as null, just like a stored
    // null.
    default: return nullptr;
    }
}

DocumentData fieldsToJson(const v1::Document &document, const std::string &documentsRoot)
{
    DocumentData m = DocumentData::object();
    for (const auto &[key, field] : document.fields())
        m[key] = valueToJson(field, documentsRoot);
    return m;
}

v1::Value filterValueToProto(const FilterValue &value)
{
    v1::Value out;
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            // The exact type picks the protobuf kind, so a bool is not sent as an integer, nor an
            // int64_t as a double. Null must be set explicitly too, since an untouched Value has
            // no kind at all.
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                out.set_null_value(google::protobuf::NULL_VALUE);
            else if constexpr (std::is_same_v<T, bool>)
                out.set_boolean_value(v);
            else if constexpr (std::is_same_v<T, int64_t>)
                out.set_integer_value(v);
            else if constexpr (std::is_same_v<T, double>)
                out.set_double_value(v);
            else if constexpr (std::is_same_v<T, QString>)
                out.set_string_value(v.toStdString());
            else {
                // The last branch takes whatever alternative remains and needs it to have seconds
                // and nanos; a new alternative without them fails to compile here.
                out.mutable_timestamp_value()->set_seconds(v.seconds);
                out.mutable_timestamp_value()->set_nanos(v.nanos);
            }
        },
        value);
    return out;
}

namespace {
v1::StructuredQuery::FieldFilter::Operator toOperator(FieldFilter::Op op)
{
    using P = v1::StructuredQuery::FieldFilter;
    switch (op) {
    case FieldFilter::Op::LessThan: return P::LESS_THAN;
    case FieldFilter::Op::LessThanOrEqual: return P::LESS_THAN_OR_EQUAL;
    case FieldFilter::Op::GreaterThan: return P::GREATER_THAN;
    case FieldFilter::Op::GreaterThanOrEqual: return P::GREATER_THAN_OR_EQUAL;
    case FieldFilter::Op::Equal: return P::EQUAL;
    case FieldFilter::Op::NotEqual: return P::NOT_EQUAL;
    }
    // Reached only by an op without a case above, so a new operator needs its own case or it goes
    // out as EQUAL.
    return P::EQUAL;
}
}  // namespace

v1::StructuredQuery toStructuredQuery(const CollectionQuery &query)
{
    v1::StructuredQuery sq;
    sq.add_from()->set_collection_id(query.collectionId.toStdString());
    // A single filter is set directly, while two or more are wrapped in an AND composite. With no
    // filters, where stays unset and the whole collection matches.
    if (query.filters.size() == 1) {
        auto *ff = sq.mutable_where()->mutable_field_filter();
        ff->mutable_field()->set_field_path(query.filters[0].field.toStdString());
        ff->set_op(toOperator(query.filters[0].op));
        *ff->mutable_value() = filterValueToProto(query.filters[0].value);
    } else if (query.filters.size() > 1) {
        auto *cf = sq.mutable_where()->mutable_composite_filter();
        cf->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const auto &f : query.filters) {
            auto *ff = cf->add_filters()->mutable_field_filter();
            ff->mutable_field()->set_field_path(f.field.toStdString());
            ff->set_op(toOperator(f.op));
            *ff->mutable_value() = filterValueToProto(f.value);
        }
    }
    // The order of the entries counts: the first is the main sort key and later ones break its
    // ties.
    for (const auto &o : query.orderBy) {
        auto *ob = sq.add_order_by();
        ob->mutable_field()->set_field_path(o.field.toStdString());
        ob->set_direction(o.descending ? v1::StructuredQuery::DESCENDING : v1::StructuredQuery::ASCENDING);
    }
    return sq;
}

// Walks one map level per path segment: for "a.b" it finds "a", requires it to be a map, then
// looks up "b" inside it. The result points into the document, so it is valid only while the
// document lives unchanged. Every dot separates, so a key that itself contains a dot is not found.
const v1::Value *fieldValue(const v1::Document &document, const std::string &fieldPath)
{
    const google::protobuf::Map<std::string, v1::Value> *fields = &document.fields();
    size_t start = 0;
    while (true) {
        const size_t dot = fieldPath.find('.', start);
        const std::string key = fieldPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const auto it = fields->find(key);
        if (it == fields->end())
            return nullptr;
        if (dot == std::string::npos)
            return &it->second;
        // More segments follow, so anything but a map here means the path does not exist.
        if (it->second.value_type_case() != v1::Value::kMapValue)
            return nullptr;
        fields = &it->second.map_value().fields();
        start = dot + 1;
    }
}

}  // namespace quorvel::firestore

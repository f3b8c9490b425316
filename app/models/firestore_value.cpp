#include "app/models/firestore_value.h"

#include "app/models/json_read.h"

namespace quorvel {

namespace {

bool isTagged(const Json &value, const char *key)
{
    return value.is_object() && value.size() == 1 && value.contains(key);
}

}  // namespace

Json FirestoreValue::timestamp(int64_t seconds, int32_t nanos)
{
    Json inner = Json::object();
    inner["seconds"] = seconds;
    inner["nanos"] = nanos;
    Json out = Json::object();
    out[kTimestampKey] = std::move(inner);
    return out;
}

Json FirestoreValue::timestamp(Timestamp t)
{
    return timestamp(t.seconds(), t.nanosOfSecond());
}

Json FirestoreValue::bytes(const QByteArray &data)
{
    Json out = Json::object();
    out[kBytesKey] = data.toBase64().toStdString();
    return out;
}

Json FirestoreValue::reference(const QString &documentPath)
{
    Json out = Json::object();
    out[kReferenceKey] = documentPath.toStdString();
    return out;
}

Json FirestoreValue::geoPoint(double latitude, double longitude)
{
    Json inner = Json::object();
    inner["latitude"] = latitude;
    inner["longitude"] = longitude;
    Json out = Json::object();
    out[kGeoPointKey] = std::move(inner);
    return out;
}

bool FirestoreValue::isTimestamp(const Json &value)
{
    return toTimestamp(value).has_value();
}

std::optional<Timestamp> FirestoreValue::toTimestamp(const Json &value)
{
    if (!isTagged(value, kTimestampKey))
        return std::nullopt;
    const Json &inner = value.at(kTimestampKey);
    if (!inner.is_object())
        return std::nullopt;
    const Json *secondsValue = json_read::find(inner, "seconds");
    if (!secondsValue)
        return std::nullopt;
    const auto seconds = json_read::exactInteger(*secondsValue);
    int64_t nanos = 0;
    if (const Json *n = json_read::find(inner, "nanos")) {
        const auto parsed = json_read::exactInteger(*n);
        if (!parsed)
            return std::nullopt;
        nanos = *parsed;
    }
    // Firestore's own range: 0001-01-01 to 9999-12-31, nanos in [0, 1e9).
    constexpr int64_t kMinSeconds = -62135596800LL;
    constexpr int64_t kMaxSeconds = 253402300799LL;
    if (!seconds || *seconds < kMinSeconds || *seconds > kMaxSeconds || nanos < 0 || nanos > 999999999)
        return std::nullopt;
    return Timestamp::fromSecondsAndNanos(*seconds, static_cast<int32_t>(nanos));
}

bool FirestoreValue::isBytes(const Json &value)
{
    return isTagged(value, kBytesKey);
}

bool FirestoreValue::isReference(const Json &value)
{
    return isTagged(value, kReferenceKey);
}

bool FirestoreValue::isGeoPoint(const Json &value)
{
    return isTagged(value, kGeoPointKey);
}

}  // namespace quorvel

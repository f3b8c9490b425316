/*
 * Builds and recognises the marker objects that stand for timestamps and geo points in plain JSON.
 * toTimestamp holds the rules for timestamps, and isTimestamp merely asks whether it succeeds, so
 * the two cannot disagree. The builders write what they are given; seconds and nanoseconds are
 * checked against their ranges only on reading.
 */
#include "app/models/firestore_value.h"

#include "app/models/json_read.h"

namespace quorvel {

Json FirestoreValue::timestamp(int64_t seconds, int32_t nanos)
{
    Json out = Json::object();
    out[kSecondsKey] = seconds;
    out[kNanosKey] = nanos;
    return out;
}

Json FirestoreValue::timestamp(Timestamp t)
{
    return timestamp(t.seconds(), t.nanosOfSecond());
}

Json FirestoreValue::geoPoint(double latitude, double longitude)
{
    Json out = Json::object();
    out[kLatitudeKey] = latitude;
    out[kLongitudeKey] = longitude;
    return out;
}

bool FirestoreValue::isTimestamp(const Json &value)
{
    return toTimestamp(value).has_value();
}

std::optional<Timestamp> FirestoreValue::toTimestamp(const Json &value)
{
    // More than two keys means an ordinary map that happens to hold "_seconds".
    if (!value.is_object() || value.empty() || value.size() > 2)
        return std::nullopt;
    // The document-database plug-in hands timestamps over wrapped as
    // {"$timestamp": {"seconds", "nanos"}}; read that form as well.
    if (const auto wrapped = value.find("$timestamp"); wrapped != value.end() && value.size() == 1) {
        if (!wrapped->is_object() || wrapped->empty() || wrapped->size() > 2 || !wrapped->contains("seconds"))
            return std::nullopt;
        // The wrapped form is renamed to the plain keys and read again, so both forms share the
        // checks below. The new object has no "$timestamp" key, so the recursion ends after one
        // step.
        Json plain = Json::object();
        plain[kSecondsKey] = wrapped->at("seconds");
        if (wrapped->contains("nanos"))
            plain[kNanosKey] = wrapped->at("nanos");
        else if (wrapped->size() != 1)
            return std::nullopt;
        return toTimestamp(plain);
    }
    const auto secondsIt = value.find(kSecondsKey);
    if (secondsIt == value.end())
        return std::nullopt;
    const auto seconds = json_read::exactInteger(*secondsIt);
    int64_t nanos = 0;
    const auto nanosIt = value.find(kNanosKey);
    if (nanosIt != value.end()) {
        const auto parsed = json_read::exactInteger(*nanosIt);
        if (!parsed)
            return std::nullopt;
        nanos = *parsed;
    } else if (value.size() != 1) {
        // A second key other than "_nanoseconds" makes this an ordinary map; "_seconds" alone
        // means 0 nanoseconds.
        return std::nullopt;
    }
    // Firestore's own range: 0001-01-01 to 9999-12-31, nanos in [0, 1e9).
    constexpr int64_t kMinSeconds = -62135596800LL;
    constexpr int64_t kMaxSeconds = 253402300799LL;
    // The empty case is tested first, because the comparisons after it dereference seconds.
    if (!seconds || *seconds < kMinSeconds || *seconds > kMaxSeconds || nanos < 0 || nanos > 999999999)
        return std::nullopt;
    return Timestamp::fromSecondsAndNanos(*seconds, static_cast<int32_t>(nanos));
}

bool FirestoreValue::isGeoPoint(const Json &value)
{
    // The key set alone decides; the types of the two values are not looked at.
    return value.is_object() && value.size() == 2 && value.contains(kLatitudeKey) && value.contains(kLongitudeKey);
}

}  // namespace quorvel

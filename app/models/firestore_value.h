#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// How a database document reaches the models.
//
// The live-data client turns each document's fields into one Json object of
// plain values, and every `fromFirestore` reader takes that object. The
// mapping from google.firestore.v1.Value is:
//
//   null_value      -> null
//   boolean_value   -> true / false
//   integer_value   -> JSON integer (int64; never a real, so 4 and 4.0 differ)
//   double_value    -> JSON real (NaN and infinities are kept as reals)
//   string_value    -> JSON string (UTF-8)
//   array_value     -> JSON array (elements mapped recursively)
//   map_value       -> JSON object (fields mapped recursively, order kept)
//   timestamp_value -> {"$timestamp": {"seconds": <int64>, "nanos": <int32>}}
//   bytes_value     -> {"$bytes": "<base64>"}
//   reference_value -> {"$reference": "projects/p/databases/(default)/documents/..."}
//   geo_point_value -> {"$geopoint": {"latitude": <real>, "longitude": <real>}}
//
// A tagged value is an object with exactly that one key. The helpers below
// build and recognise them, so a converter from the protobuf value is one
// switch over its value type.
class FirestoreValue {
public:
    static Json timestamp(int64_t seconds, int32_t nanos);
    static Json timestamp(Timestamp t);
    static Json bytes(const QByteArray &data);
    static Json reference(const QString &documentPath);
    static Json geoPoint(double latitude, double longitude);

    static bool isTimestamp(const Json &value);
    // The instant of a timestamp value, microsecond precision (nanoseconds are
    // truncated); nullopt for anything else or malformed fields.
    static std::optional<Timestamp> toTimestamp(const Json &value);

    static bool isBytes(const Json &value);
    static bool isReference(const Json &value);
    static bool isGeoPoint(const Json &value);

    static constexpr const char *kTimestampKey = "$timestamp";
    static constexpr const char *kBytesKey = "$bytes";
    static constexpr const char *kReferenceKey = "$reference";
    static constexpr const char *kGeoPointKey = "$geopoint";
};

}  // namespace quorvel

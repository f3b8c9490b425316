#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <optional>

namespace quorvel {

// How a database document reaches the models: the document-database plug-in
// hands each document's fields over as one Json object of plain values (see
// DocumentData in engine/document_database.h), and every `fromFirestore`
// reader takes that object:
//
//   null, booleans, strings  -> themselves
//   integers                 -> JSON integers (never reals, so 4 and 4.0 differ)
//   doubles                  -> JSON reals (NaN and infinities possible)
//   timestamps               -> {"_seconds": <int64>, "_nanoseconds": <int>}
//                               (the plug-in's {"$timestamp": {"seconds", "nanos"}}
//                               is read as the same)
//   geo points               -> {"_latitude": <real>, "_longitude": <real>}
//   references               -> the document path as text
//   bytes                    -> base64 text
//   arrays, maps             -> arrays, objects (order kept)
//
// The helpers below build and recognise timestamps and geo points.
class FirestoreValue {
public:
    static Json timestamp(int64_t seconds, int32_t nanos);
    static Json timestamp(Timestamp t);
    static Json geoPoint(double latitude, double longitude);

    // An object of "_seconds" (required) and "_nanoseconds" (optional), both
    // integers in Firestore's range, and no other key.
    static bool isTimestamp(const Json &value);
    // The instant of a timestamp value with microsecond precision
    // (nanoseconds truncated); nullopt for anything else.
    static std::optional<Timestamp> toTimestamp(const Json &value);
    static bool isGeoPoint(const Json &value);

    static constexpr const char *kSecondsKey = "_seconds";
    static constexpr const char *kNanosKey = "_nanoseconds";
    static constexpr const char *kLatitudeKey = "_latitude";
    static constexpr const char *kLongitudeKey = "_longitude";
};

}  // namespace quorvel

/*
 * Turns the times of records into timestamps under two policies: document times fall back to the
 * current time, while REST times throw when they cannot be read.
 */
#include "app/models/record_time.h"

#include "app/models/firestore_value.h"
#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/utils/clock.h"

namespace quorvel::record_time {

Timestamp documentTime(const Json *value)
{
    if (value) {
        if (const auto t = FirestoreValue::toTimestamp(*value))
            return *t;
        if (value->is_string()) {
            if (const auto t = Timestamp::parseIso8601(json_read::textForm(*value)))
                return *t;
        }
    }
    return Clock::current().now();
}

Timestamp restTime(const Json &obj, const char *restKey, const char *documentKey)
{
    // A database timestamp under documentKey wins even when restKey is present; any other value
    // there falls through to the text rules.
    if (const Json *doc = json_read::find(obj, documentKey)) {
        if (const auto t = FirestoreValue::toTimestamp(*doc))
            return *t;
    }
    // Presence alone picks the key: an unparseable text under restKey throws, and documentKey is
    // not tried in its place.
    const char *key = json_read::find(obj, restKey) ? restKey : documentKey;
    const Json *value = json_read::find(obj, key);
    if (!value)
        throw ModelError(QStringLiteral("\"%1\": expected a date-time text, got nothing (missing)")
                             .arg(QLatin1String(restKey)));
    if (!value->is_string())
        json_read::typeError(key, "a date-time text", *value);
    const auto t = Timestamp::parseIso8601(json_read::textForm(*value));
    // The quoted text is cut to 60 characters to keep the message short.
    if (!t)
        throw ModelError(QStringLiteral("\"%1\": invalid date-time \"%2\"")
                             .arg(QLatin1String(key), json_read::textForm(*value).left(60)));
    return *t;
}

}  // namespace quorvel::record_time

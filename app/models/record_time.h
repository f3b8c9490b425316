#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

// Times of records read from the back end and from database documents.
namespace quorvel::record_time {

// A document time: a database timestamp gives its instant; a text is parsed
// as ISO 8601 ("Z", an offset, or local time without a zone); anything else
// (missing, null, a number, an unparseable text) gives the current time.
Timestamp documentTime(const Json *value);

// A REST time: when the value under `documentKey` is a database timestamp,
// its instant; otherwise the text under `restKey`, else under `documentKey`,
// parsed as ISO 8601. Throws ModelError when neither key holds a parseable
// text.
Timestamp restTime(const Json &obj, const char *restKey, const char *documentKey);

}  // namespace quorvel::record_time

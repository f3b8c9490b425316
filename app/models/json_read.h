#pragma once

#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

// Small readers shared by the model codecs. "Present" means the key exists and
// its value is not null. Strict readers throw ModelError naming the key and
// the value they got; lenient readers fall back to a default.
namespace quorvel::json_read {

// The value under `key`, or nullptr when `obj` is not an object, the key is
// absent or its value is null.
const Json *find(const Json &obj, const char *key);

// Throws unless `value` is a JSON object; `what` names the record.
void requireObject(const Json &value, const char *what);

// A short description of a value for error messages: its type and a clipped
// rendering ("text \"abc\"", "a real number 4.5", "a list").
QString describe(const Json &value);

// The value as text: a string as itself, an integer in decimal, a real number
// in its shortest form with at least one fraction digit ("5.0"), true/false,
// null, and lists/objects as compact JSON.
QString textForm(const Json &value);

// A JSON integer that fits in 64 bits; nullopt for reals (even 4.0), texts
// and everything else.
std::optional<int64_t> exactInteger(const Json &value);

// A real number truncated toward zero; nullopt for NaN, infinities and values
// outside the 64-bit range.
std::optional<int64_t> truncateToInteger(double value);

// Whole-text parses (surrounding white space allowed, optional sign); nullopt
// for anything else, so "12abc" does not parse.
std::optional<int64_t> parseIntegerText(const QString &text);
// Decimal or exponent notation; only finite values parse.
std::optional<double> parseRealText(const QString &text);

// Strict readers. `require*` throw when the key is missing, null or of
// another type; `optional*` return nullopt for missing or null and throw for
// a value of another type.
int64_t requireInteger(const Json &obj, const char *key);
QString requireString(const Json &obj, const char *key);
bool requireBool(const Json &obj, const char *key);
std::optional<int64_t> optionalInteger(const Json &obj, const char *key);
std::optional<QString> optionalString(const Json &obj, const char *key);
std::optional<bool> optionalBool(const Json &obj, const char *key);
// Any JSON number, integer or real, as a double.
std::optional<double> optionalNumber(const Json &obj, const char *key);

// Throws a ModelError "\"key\": expected <expected>, got <describe(value)>".
[[noreturn]] void typeError(const char *key, const char *expected, const Json &value);

// Lenient real: missing/null → 0; a finite number → its value; a text → its
// parsed value or 0; anything else (and NaN or infinity) → 0.
double lenientReal(const Json *value);
// Lenient integer: a number truncated toward zero, a text parsed as an
// integer, otherwise `fallback` (also for NaN, infinities and out-of-range).
int64_t lenientInteger(const Json *value, int64_t fallback);

}  // namespace quorvel::json_read

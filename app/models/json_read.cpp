/*
 * Reads typed values out of JSON for the model codecs, in a strict and a lenient manner. The
 * strict readers look a key up through find, check its type and hand a mismatch to typeError,
 * which words the message with describe and textForm. The lenient readers take the pointer that
 * find returns, null included, and answer with a default where the strict ones would throw. Both
 * share exactInteger, so they agree on which JSON numbers are integers. Nothing here keeps state
 * between calls.
 */
#include "app/models/json_read.h"

#include "app/models/model_error.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel::json_read {

const Json *find(const Json &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    // The pointer refers into obj, so it is valid only while obj lives unchanged.
    return &*it;
}

void requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw ModelError(QStringLiteral("%1: expected an object, got %2").arg(QLatin1String(what), describe(value)));
}

// Text of up to 60 characters stays whole; longer text keeps its first 60 and gains an ellipsis,
// so one huge text cannot flood an error message.
static QString clip(const QString &text)
{
    constexpr int kMax = 60;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

// Lists and objects are named by kind alone, so their content stays out of the message.
QString describe(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean %1").arg(textForm(value));
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer %1").arg(textForm(value));
    case Json::value_t::number_float:
        return QStringLiteral("a real number %1").arg(textForm(value));
    case Json::value_t::string:
        return QStringLiteral("text \"%1\"").arg(clip(textForm(value)));
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("an unsupported value");
    }
}

static QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Fixed notation, shortest round trip: room for the 309 whole digits of
    // the largest double and the 324 decimals of the smallest.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    // Whole values come out without a point: 5.0 gives "5" and 1e21 gives 22 bare digits. The
    // added ".0" keeps them apart from JSON integers.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<uint64_t>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    // The replace handler puts replacement characters in place of invalid UTF-8, where the default
    // strict handler would throw.
    default:
        // Lists and objects; a float that is not finite would make dump() write
        // null, which is acceptable for a text form.
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

std::optional<int64_t> exactInteger(const Json &value)
{
    // is_number_integer() is also true for unsigned values, so they are excluded here and
    // range-checked below. The JSON parser stores 5 as unsigned and -5 as signed.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        // 9223372036854775807 still passes; one more does not fit and would turn negative in the
        // cast.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    return std::nullopt;
}

std::optional<int64_t> truncateToInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds are uneven because -2^63 fits in int64_t and 2^63 does not. Casting a double
    // outside the range would be undefined behaviour.
    if (t >= kLimit || t < -kLimit)
        return std::nullopt;
    return static_cast<int64_t>(t);
}

std::optional<int64_t> parseIntegerText(const QString &text)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return std::nullopt;
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    // from_chars takes a minus but no plus, so the plus is skipped by hand. A lone "+" and "+-5"
    // are refused; without the test for a minus, "+-5" would parse as -5.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-')
            return std::nullopt;
    }
    int64_t out = 0;
    const auto res = std::from_chars(begin, end, out);
    // Parsing must reach the end without overflow: "12abc" and "4.5" stop early, and
    // "99999999999999999999" is out of range.
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return out;
}

std::optional<double> parseRealText(const QString &text)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return std::nullopt;
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-')
            return std::nullopt;
    }
    double out = 0;
    const auto res = std::from_chars(begin, end, out, std::chars_format::general);
    // from_chars reads "inf" and "nan" as numbers, hence the finiteness test; "1e400" already
    // fails as out of range.
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(out))
        return std::nullopt;
    return out;
}

void typeError(const char *key, const char *expected, const Json &value)
{
    throw ModelError(QStringLiteral("\"%1\": expected %2, got %3")
                         .arg(QLatin1String(key), QLatin1String(expected), describe(value)));
}

static const Json &requirePresent(const Json &obj, const char *key, const char *expected)
{
    const Json *v = find(obj, key);
    if (!v) {
        // find() returns nullptr for null and absent alike, so the key is looked up again to tell
        // them apart in the message. An obj that is not an object is reported as a missing key.
        const bool isNull = obj.is_object() && obj.contains(key);
        throw ModelError(QStringLiteral("\"%1\": expected %2, got %3")
                             .arg(QLatin1String(key), QLatin1String(expected),
                                  isNull ? QStringLiteral("null") : QStringLiteral("nothing (missing)")));
    }
    return *v;
}

int64_t requireInteger(const Json &obj, const char *key)
{
    const Json &v = requirePresent(obj, key, "an integer");
    const auto i = exactInteger(v);
    // typeError does not return, so i surely holds a value after this check.
    if (!i)
        typeError(key, "an integer", v);
    return *i;
}

QString requireString(const Json &obj, const char *key)
{
    const Json &v = requirePresent(obj, key, "text");
    if (!v.is_string())
        typeError(key, "text", v);
    return textForm(v);
}

bool requireBool(const Json &obj, const char *key)
{
    const Json &v = requirePresent(obj, key, "a boolean");
    if (!v.is_boolean())
        typeError(key, "a boolean", v);
    return v.get<bool>();
}

std::optional<int64_t> optionalInteger(const Json &obj, const char *key)
{
    const Json *v = find(obj, key);
    if (!v)
        return std::nullopt;
    // Missing and null were settled above, so a value that is present must be an exact integer:
    // 4.0 throws and is not treated as absent.
    const auto i = exactInteger(*v);
    if (!i)
        typeError(key, "an integer", *v);
    return i;
}

std::optional<QString> optionalString(const Json &obj, const char *key)
{
    const Json *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeError(key, "text", *v);
    return textForm(*v);
}

std::optional<bool> optionalBool(const Json &obj, const char *key)
{
    const Json *v = find(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        typeError(key, "a boolean", *v);
    return v->get<bool>();
}

std::optional<double> optionalNumber(const Json &obj, const char *key)
{
    const Json *v = find(obj, key);
    if (!v)
        return std::nullopt;
    // Integers count too: 3 is returned as 3.0. Text such as "3" throws.
    if (!v->is_number())
        typeError(key, "a number", *v);
    return v->get<double>();
}

double lenientReal(const Json *value)
{
    if (!value)
        return 0;
    if (value->is_number()) {
        const double d = value->get<double>();
        // NaN or infinity would spread through later sums, so it becomes 0.
        return std::isfinite(d) ? d : 0;
    }
    // Text counts whole or not at all: "4.5" gives 4.5, while "4.5 kg" gives 0.
    if (value->is_string())
        return parseRealText(textForm(*value)).value_or(0);
    return 0;
}

int64_t lenientInteger(const Json *value, int64_t fallback)
{
    if (!value)
        return fallback;
    // Integers are taken before the real branch, because a detour through double could lose digits
    // above 2^53.
    if (const auto i = exactInteger(*value))
        return *i;
    if (value->is_number_float())
        return truncateToInteger(value->get<double>()).value_or(fallback);
    if (value->is_number_unsigned())
        return fallback;  // above the 64-bit signed range
    // Text must be a whole integer: "7" gives 7 and "7.9" gives the fallback, although the number
    // 7.9 is truncated to 7.
    if (value->is_string())
        return parseIntegerText(textForm(*value)).value_or(fallback);
    return fallback;
}

}  // namespace quorvel::json_read

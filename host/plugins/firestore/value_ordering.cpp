/*
 * Compares stored values and document names, giving a negative, zero or positive result.
 * compareValues first ranks both values by kind and, on equal ranks, compares their contents,
 * calling itself for array elements and map entries. References go through compareDocumentNames,
 * which splits names into segments. Nothing is kept between calls.
 */
#include "host/plugins/firestore/value_ordering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::firestore {

namespace {
using google::firestore::v1::Value;

// Integers and doubles share a rank so that they are compared by value. The numbers are also the
// case labels in compareValues, so both must change together.
int typeRank(const Value &v)
{
    switch (v.value_type_case()) {
    case Value::kNullValue: return 0;
    case Value::kBooleanValue: return 1;
    case Value::kIntegerValue:
    case Value::kDoubleValue: return 2;
    case Value::kTimestampValue: return 3;
    case Value::kStringValue: return 4;
    case Value::kBytesValue: return 5;
    case Value::kReferenceValue: return 6;
    case Value::kGeoPointValue: return 7;
    case Value::kArrayValue: return 8;
    case Value::kMapValue: return 9;
    default: return 10;  // kinds this client does not read sort last, together
    }
}

template <typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareBytes(std::string_view a, std::string_view b)
{
    // std::char_traits<char> compares as unsigned char: bytewise UTF-8 order.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Two integers are compared as int64, without a trip through floating point. A mixed pair is
// widened first, so integer 1 and double 1.0 compare equal.
int compareNumbers(const Value &a, const Value &b)
{
    const bool aInt = a.value_type_case() == Value::kIntegerValue;
    const bool bInt = b.value_type_case() == Value::kIntegerValue;
    if (aInt && bInt)
        return threeWay(a.integer_value(), b.integer_value());
    const long double x = aInt ? static_cast<long double>(a.integer_value()) : a.double_value();
    const long double y = bInt ? static_cast<long double>(b.integer_value()) : b.double_value();
    // NaN is neither less nor greater than anything, so threeWay would call it equal to every
    // number and break sorting. It is therefore placed by hand: equal to itself, below all other
    // numbers.
    const bool xNan = std::isnan(x), yNan = std::isnan(y);
    if (xNan || yNan)
        return xNan && yNan ? 0 : (xNan ? -1 : 1);
    return threeWay(x, y);
}

// The views point into the given path, which must outlive them.
std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    // The bound includes size() so that a trailing slash yields a last empty segment: "a/" gives
    // "a" and "". An empty path gives one empty segment.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        out.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}
}  // namespace

// Differs from comparing the whole strings, because '-' sorts before '/' in bytes: "a-b/c" would
// precede "a/b", yet by segments "a" is a prefix of "a-b", so "a/b" comes first.
int compareDocumentNames(std::string_view a, std::string_view b)
{
    const auto sa = segments(a), sb = segments(b);
    const size_t n = std::min(sa.size(), sb.size());
    for (size_t i = 0; i < n; ++i) {
        if (const int c = compareBytes(sa[i], sb[i]))
            return c;
    }
    return threeWay(sa.size(), sb.size());
}

int compareValues(const Value &a, const Value &b)
{
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return threeWay(ra, rb);
    switch (ra) {
    case 0: return 0;
    case 1: return threeWay(a.boolean_value(), b.boolean_value());
    case 2: return compareNumbers(a, b);
    case 3: {
        const auto &x = a.timestamp_value(), &y = b.timestamp_value();
        if (const int c = threeWay(x.seconds(), y.seconds()))
            return c;
        return threeWay(x.nanos(), y.nanos());
    }
    case 4: return compareBytes(a.string_value(), b.string_value());
    case 5: return compareBytes(a.bytes_value(), b.bytes_value());
    case 6: return compareDocumentNames(a.reference_value(), b.reference_value());
    case 7: {
        const auto &x = a.geo_point_value(), &y = b.geo_point_value();
        if (x.latitude() != y.latitude())
            return threeWay(x.latitude(), y.latitude());
        return threeWay(x.longitude(), y.longitude());
    }
    // The first differing element decides; if there is none, the shorter array comes first, so [1,
    // 2] precedes [1, 2, 0] while [2] follows both.
    case 8: {
        const auto &x = a.array_value().values(), &y = b.array_value().values();
        const int n = std::min(x.size(), y.size());
        for (int i = 0; i < n; ++i) {
            if (const int c = compareValues(x[i], y[i]))
                return c;
        }
        return threeWay(x.size(), y.size());
    }
    case 9: {
        // Maps compare by their entries in key order.
        const auto &x = a.map_value().fields(), &y = b.map_value().fields();
        // A protobuf map iterates in no fixed order, so the keys are copied and sorted to give the
        // same result every time.
        std::vector<std::string> kx, ky;
        for (const auto &[k, v] : x) kx.push_back(k);
        for (const auto &[k, v] : y) ky.push_back(k);
        std::sort(kx.begin(), kx.end());
        std::sort(ky.begin(), ky.end());
        const size_t n = std::min(kx.size(), ky.size());
        for (size_t i = 0; i < n; ++i) {
            // Keys are compared before their values: {a: 2} precedes {b: 1} because "a" is less
            // than "b", and the numbers are not looked at.
            if (const int c = compareBytes(kx[i], ky[i]))
                return c;
            if (const int c = compareValues(x.at(kx[i]), y.at(ky[i])))
                return c;
        }
        return threeWay(kx.size(), ky.size());
    }
    // Two values of the last rank tie, whatever they hold.
    default: return 0;
    }
}

}  // namespace quorvel::firestore

/*
 * Checks how loosely typed JSON becomes integers, reals, texts and times, largely through tables
 * that pair an input with its expected result. The lenient readers take a pointer, where null
 * stands for an absent value, and return a default on bad input; the strict ones take an object
 * and a key and throw. Record times split the same way: documentTime falls back to the current
 * time of the test clock, while restTime throws. The last test checks that a tagged timestamp
 * survives a round trip and that an extra key makes it a plain map.
 */
#include "app/models/firestore_value.h"
#include "app/models/json_read.h"
#include "app/models/record_time.h"
#include "app/utils/clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace quorvel;
using namespace quorvel::json_read;

namespace {

Json parse(const char *text) { return Json::parse(text); }

}  // namespace

TEST(JsonRead, LenientIntegerTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Text counts only when the whole of it, apart from outer blanks and a leading plus, is an
    // integer: " 12 " gives 12, but "12abc" and "12.5" give the default. Reals are cut toward zero
    // if they fit; 1e19 is above the int64 maximum of about 9.22e18, where a plain cast would be
    // undefined.
    struct Case {
        const char *name;
        Json value;
        int64_t expected;
    } cases[] = {
        {"integer", Json(42), 42},
        {"negative real truncates toward zero", Json(-7.9), -7},
        {"real truncates", Json(7.9), 7},
        {"text integer", Json("12"), 12},
        {"text with blanks", Json(" 12 "), 12},
        {"text with plus", Json("+12"), 12},
        {"text with trailing junk", Json("12abc"), -1},
        {"text real", Json("12.5"), -1},
        {"empty text", Json(""), -1},
        {"NaN", Json(nan), -1},
        {"infinity", Json(inf), -1},
        {"minus infinity", Json(-inf), -1},
        {"above int64", Json(1e19), -1},
        {"unsigned above int64", Json(uint64_t{18446744073709551615ULL}), -1},
        {"text above int64", Json("9223372036854775808"), -1},
        {"int64 max text", Json("9223372036854775807"), std::numeric_limits<int64_t>::max()},
        {"bool", Json(true), -1},
        {"list", parse("[1]"), -1},
        {"object", parse("{\"a\":1}"), -1},
        {"timestamp object", FirestoreValue::timestamp(5, 0), -1},
    };
    // The default of -1 differs from every successful result in the table, so a fallback cannot
    // pass for a parsed value.
    for (const auto &c : cases)
        EXPECT_EQ(lenientInteger(&c.value, -1), c.expected) << c.name;
    EXPECT_EQ(lenientInteger(nullptr, 9), 9);
}

TEST(JsonRead, LenientRealTable)
{
    // The default here is 0. Text may spell a real, even with an exponent, but "NaN" and
    // "Infinity" count as junk, so these inputs cannot bring a non-finite number into later sums.
    struct Case {
        const char *name;
        Json value;
        double expected;
    } cases[] = {
        {"integer", Json(3), 3.0},
        {"real", Json(12.5), 12.5},
        {"text", Json("12.5"), 12.5},
        {"text exponent", Json("1e2"), 100.0},
        {"bool", Json(true), 0},
        {"list", parse("[]"), 0},
        {"junk text", Json("12.5rs"), 0},
        {"NaN text", Json("NaN"), 0},
        {"Infinity text", Json("Infinity"), 0},
        {"NaN real", Json(std::numeric_limits<double>::quiet_NaN()), 0},
        {"infinite real", Json(std::numeric_limits<double>::infinity()), 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(lenientReal(&c.value), c.expected) << c.name;
    EXPECT_EQ(lenientReal(nullptr), 0.0);
}

TEST(JsonRead, TextFormKeepsIntegersAndRealsApart)
{
    EXPECT_EQ(textForm(Json(5)), "5");
    EXPECT_EQ(textForm(Json(5.0)), "5.0");
    EXPECT_EQ(textForm(Json(0.1)), "0.1");
    EXPECT_EQ(textForm(Json(true)), "true");
    // A text comes back bare, without JSON quotes, while a list is written as compact JSON that
    // keeps its inner quotes.
    EXPECT_EQ(textForm(Json("ä")), QString::fromUtf8("ä"));
    EXPECT_EQ(textForm(parse("[1,\"a\"]")), "[1,\"a\"]");
}

TEST(JsonRead, StrictReadersNameKeyAndValue)
{
    const Json obj = parse(R"({"a": "abc", "b": 4.0, "n": null})");
    try {
        requireInteger(obj, "a");
        // FAIL() returns from the test instead of throwing, so the catch below cannot hide a
        // missing exception.
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "\"a\": expected an integer, got text \"abc\"");
    }
    EXPECT_THROW(requireInteger(obj, "b"), std::exception);  // 4.0 is not an integer
    EXPECT_THROW(requireInteger(obj, "n"), std::exception);
    EXPECT_THROW(requireInteger(obj, "missing"), std::exception);
    // The optional readers map null to "no value" but still throw on a wrong type, as the next
    // line shows with a number read as text.
    EXPECT_FALSE(optionalInteger(obj, "n").has_value());
    EXPECT_THROW(optionalString(obj, "b"), std::exception);
    EXPECT_EQ(optionalNumber(obj, "b"), 4.0);
}

TEST(RecordTime, DocumentTimes)
{
    // The fallback cases compare with `now` to the microsecond, so the fixed clock has to stay
    // alive until the last check.
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'123'456));
    const Timestamp now = clock.clock().now();
    // Fractions are truncated, not rounded: 123456789 nanoseconds give 123456 microseconds. A
    // timestamp map may leave out its nanoseconds, but a real, an out-of-range part or an extra
    // key makes it no timestamp, and the result is `now`. The naive text takes its expected value
    // from QDateTime, so the case holds in any time zone.
    struct Case {
        const char *name;
        Json value;
        int64_t expectedMicros;
    } cases[] = {
        {"Z text keeps micros", Json("2024-05-01T10:20:30.123456Z"), 1714558830123456},
        {"offset text", Json("2024-05-01T15:50:30.123456+05:30"), 1714558830123456},
        {"naive text is local time", Json("2024-05-01T15:50:30.5"),
         QDateTime(QDate(2024, 5, 1), QTime(15, 50, 30, 500)).toMSecsSinceEpoch() * 1000},
        {"nine fraction digits truncated", Json("2024-05-01T10:20:30.123456789Z"), 1714558830123456},
        {"timestamp nanos to micros", FirestoreValue::timestamp(1714558830, 123456789), 1714558830123456},
        {"unparseable text", Json("yesterday"), now.micros()},
        {"number", Json(1714558830), now.micros()},
        {"bool", Json(false), now.micros()},
        {"malformed timestamp", parse(R"({"_seconds": "x", "_nanoseconds": 0})"), now.micros()},
        {"timestamp with bad nanos", parse(R"({"_seconds": 1, "_nanoseconds": 2000000000})"), now.micros()},
        {"timestamp with a real", parse(R"({"_seconds": 1.5, "_nanoseconds": 0})"), now.micros()},
        {"timestamp out of range", parse(R"({"_seconds": 999999999999999})"), now.micros()},
        {"timestamp seconds only", parse(R"({"_seconds": 1714558830})"), 1714558830000000},
        {"map with extra key", parse(R"({"_seconds": 1, "_nanoseconds": 0, "x": 1})"), now.micros()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(record_time::documentTime(&c.value).micros(), c.expectedMicros) << c.name;
    EXPECT_EQ(record_time::documentTime(nullptr), now);
}

TEST(RecordTime, RestTimePrefersRestKeyAndFailsStrictly)
{
    EXPECT_EQ(record_time::restTime(parse(R"({"created_at": "2024-05-01T10:20:30Z", "created_on": "2000-01-01T00:00:00Z"})"),
                                    "created_at", "created_on")
                  .micros(),
              1714558830000000);
    EXPECT_EQ(record_time::restTime(parse(R"({"created_on": "2024-05-01T10:20:30Z"})"), "created_at", "created_on").micros(),
              1714558830000000);
    Json withTimestamp = parse(R"({"created_at": "2000-01-01T00:00:00Z"})");
    // A tagged timestamp under the second key wins over text under the first: the result is the
    // 2024 time, not the year 2000.
    withTimestamp["created_on"] = FirestoreValue::timestamp(1714558830, 0);
    EXPECT_EQ(record_time::restTime(withTimestamp, "created_at", "created_on").micros(), 1714558830000000);
    EXPECT_THROW(record_time::restTime(parse("{}"), "created_at", "created_on"), std::exception);
    EXPECT_THROW(record_time::restTime(parse(R"({"created_at": "soon"})"), "created_at", "created_on"), std::exception);
    EXPECT_THROW(record_time::restTime(parse(R"({"created_at": 5})"), "created_at", "created_on"), std::exception);
}

TEST(FirestoreValue, TaggedValuesRoundTrip)
{
    // This is 1.5 seconds before the epoch, so the split into seconds and nanoseconds has to treat
    // sign and fraction consistently to return -1500000.
    const Json ts = FirestoreValue::timestamp(Timestamp::fromMicros(-1'500'000));
    ASSERT_TRUE(FirestoreValue::isTimestamp(ts));
    EXPECT_EQ(FirestoreValue::toTimestamp(ts)->micros(), -1'500'000);
    EXPECT_TRUE(FirestoreValue::isGeoPoint(FirestoreValue::geoPoint(1, 2)));
    Json extra = ts;
    extra["other"] = 1;  // not a tagged value any more: a plain map
    EXPECT_FALSE(FirestoreValue::isTimestamp(extra));
}

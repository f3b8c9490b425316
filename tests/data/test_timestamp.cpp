// Reading and converting the times the back end and the database send.
#include "app/utils/timestamp.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <optional>
#include <thread>

using namespace quorvel;

namespace {

struct IsoCase {
    const char *text;
    std::optional<int64_t> micros;  // nullopt: refused
};

// 2024-05-01T10:20:30Z
constexpr int64_t kBase = 1714558830LL * 1000000;

}  // namespace

TEST(Timestamp, ParsesIso8601WithAZoneAndRefusesAnythingElse)
{
    const IsoCase cases[] = {
        {"2024-05-01T10:20:30Z", kBase},
        {"2024-05-01T10:20:30z", kBase},
        {"2024-05-01 10:20:30Z", kBase},
        {"  2024-05-01T10:20:30Z  ", kBase},
        {"2024-05-01T10:20:30 Z", kBase},
        {"2024-05-01T15:50:30+05:30", kBase},
        {"2024-05-01T15:50:30+0530", kBase},
        {"2024-05-01T05:20:30-05", kBase},
        {"2024-05-01T10:20:30.5Z", kBase + 500000},
        {"2024-05-01T10:20:30,123456Z", kBase + 123456},
        {"2024-05-01T10:20:30.1234567899Z", kBase + 123456},  // beyond six digits: cut
        {"2024-05-01T10:20Z", kBase - 30 * 1000000},
        {"2024-05-01Z", kBase - (10 * 3600 + 20 * 60 + 30) * 1000000LL},
        {"1969-12-31T23:59:59.5Z", -500000},
        {"2000-02-29T00:00:00Z", 951782400LL * 1000000},
        {"9999-12-31T23:59:59Z", 253402300799LL * 1000000},
        {"0001-01-01T00:00:00Z", -62135596800LL * 1000000},
        {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T10:60:00Z", std::nullopt},
        {"2024-05-01T10:20:30+24:00", std::nullopt},
        {"2024-05-01T10:20:30+05:60", std::nullopt},
        {"2024-05-01T10:20:30+05:3", std::nullopt},
        {"2024-05-01T10:20:30.Z", std::nullopt},
        {"2024-05-01T10Z", std::nullopt},
        {"2024-05-01T", std::nullopt},
        {"2024-5-01T10:20:30Z", std::nullopt},
        {"24-05-01", std::nullopt},
        {"2024-05-01T10:20:30Zjunk", std::nullopt},
        {"2024-05-01T10:20:30ZZ", std::nullopt},
        {"", std::nullopt},
        {"not a time", std::nullopt},
        {"2024-05-01T10:20:30\u0661Z", std::nullopt},
    };
    for (const IsoCase &c : cases) {
        const auto parsed = Timestamp::parseIso8601(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.micros.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->micros(), *c.micros) << c.text;
        }
    }
}

TEST(Timestamp, WithoutAZoneTheTextIsLocalTime)
{
    const auto parsed = Timestamp::parseIso8601(QStringLiteral("2024-05-01T10:20:30.25"));
    ASSERT_TRUE(parsed.has_value());
    const QDateTime local(QDate(2024, 5, 1), QTime(10, 20, 30));
    EXPECT_EQ(parsed->micros(), local.toMSecsSinceEpoch() * 1000 + 250000);
}

// The restaurant's date of many instants, as the revenue chart asks for it,
// is the date of a full conversion in India's zone each time, across
// midnight, whatever zone the machine is in (with or without daylight
// saving changes of its own).
TEST(Timestamp, RestaurantDateIsIndiasWhateverTheMachinesZone)
{
    const QByteArray savedTz = qgetenv("TZ");
    const QTimeZone india(QByteArrayLiteral("Asia/Kolkata"));
    ASSERT_TRUE(india.isValid());
    for (const char *zone : {"Asia/Kolkata", "UTC", "Europe/Berlin", "America/St_Johns", "America/Los_Angeles"}) {
        qputenv("TZ", zone);
        tzset();
        // What a thread remembers of the zone is its own: a fresh thread
        // per zone, as the zone is changed under the running test.
        std::thread([zone, india] {
            // Around the 2024 spring and autumn changes in Europe and America, and a plain stretch.
            for (const int64_t startSecs : {1711846800LL - 3 * 86400, 1730005200LL - 3 * 86400, 1714558830LL}) {
                for (int64_t s = startSecs; s < startSecs + 6 * 86400; s += 1777) {
                    const Timestamp t = Timestamp::fromMicros(s * 1000000);
                    ASSERT_EQ(t.localDate(), t.toDateTime().date()) << zone << " " << s;
                    ASSERT_EQ(t.localDate(), QDateTime::fromMSecsSinceEpoch(s * 1000, india).date()) << zone << " " << s;
                    ASSERT_EQ(t.toDateTime().time(), QDateTime::fromMSecsSinceEpoch(s * 1000, india).time()) << zone << " " << s;
                }
                // Backwards too: the remembered stretch is not only ever left forwards.
                for (int64_t s = startSecs + 6 * 86400; s > startSecs; s -= 3001) {
                    const Timestamp t = Timestamp::fromMicros(s * 1000000);
                    ASSERT_EQ(t.localDate(), t.toDateTime().date()) << zone << " " << s;
                }
            }
        }).join();
    }
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

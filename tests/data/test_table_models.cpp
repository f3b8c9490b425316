/*
 * Checks how table and reservation documents from Firestore are read: which keys may be absent,
 * which wrong types throw, and which bad values are replaced or dropped instead. Each test parses
 * a literal into Json and hands it to a fromFirestore reader; the full document is also written
 * with toJson and read again. A missing or unreadable time becomes the current time, so the tests
 * of defaults pin the clock before they read.
 */
#include "app/models/firestore_value.h"
#include "app/models/table.h"
#include "app/utils/clock.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Malformed text throws here as well, so a literal used inside EXPECT_THROW must be valid JSON for
// the throw to come from the reader.
Json parse(const char *text) { return Json::parse(text); }

}  // namespace

TEST(TableFromFirestore, OnlyTableNumberTakesDefaults)
{
    // Both default times are compared with now() after the read; on a running clock the readings
    // could differ by microseconds.
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'000'000));
    const Table t = Table::fromFirestore(parse(R"({"table_number": "5"})"));
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.organizationId, 0);
    EXPECT_EQ(t.tableNumber, "5");
    EXPECT_EQ(t.capacity, 1);
    EXPECT_FALSE(t.isOccupied);
    EXPECT_FALSE(t.hasActiveOrders);
    EXPECT_FALSE(t.hasUpcomingReservations());
    EXPECT_FALSE(t.activeOrderId.has_value());
    EXPECT_EQ(t.createdOn, clock.clock().now());
    EXPECT_EQ(t.updatedOn, clock.clock().now());
    EXPECT_EQ(t.statusText(), "Available");
}

TEST(TableFromFirestore, WrongTypesFail)
{
    // Each document breaks one type, so the throw can be put down to that field. Numbers are not
    // converted: 4.0 is refused for capacity although it is a whole number.
    const char *bad[] = {
        R"({"table_number": "5", "capacity": "4"})",
        R"({"table_number": "5", "capacity": 4.0})",
        R"({"table_number": 5})",
        R"({"table_number": "5", "id": "3"})",
        R"({"table_number": "5", "is_occupied": 1})",
        R"({"table_number": "5", "active_order_id": 1.5})",
        R"({"table_number": "5", "upcoming_reservations": {}})",
        R"({"table_number": "5", "upcoming_reservations": [3]})",
        R"({"table_number": "5", "upcoming_reservations": [{"customer_count": "2"}]})",
        R"({"table_number": "5", "table_info": true})",
        R"([1, 2])",
    };
    for (const char *doc : bad)
        EXPECT_THROW(Table::fromFirestore(parse(doc)), std::exception) << doc;
}

TEST(TableFromFirestore, FullDocumentWithNestedReservation)
{
    Json reservation = parse(R"({"id": 3, "organization_id": 2, "table_ids": [7, "8", 9.0, 10], "user": "Ravi",
                                 "customer_count": 4, "special_requests": "window", "reservation_confirmed": true})");
    // The two ends use both accepted forms. 5000 nanoseconds become 5 microseconds, and 12:00 at
    // +05:30 is 06:30 UTC, which is 1714545000 seconds.
    reservation["reservation_from"] = FirestoreValue::timestamp(1714558830, 5000);
    reservation["reservation_till"] = "2024-05-01T12:00:00+05:30";
    Json doc = parse(R"({"id": 7, "organization_id": 2, "table_number": "T7", "table_narrative": "Patio 7",
                         "capacity": 6, "is_occupied": false, "has_active_orders": true, "table_info": null,
                         "active_order_id": 55, "active_order_status": "accepted"})");
    doc["upcoming_reservations"] = Json::array({reservation});
    // Nanoseconds are cut, not rounded: 999999999 gives 999999 microseconds and does not carry
    // into the next second.
    doc["created_on"] = FirestoreValue::timestamp(1714558830, 999999999);

    const Table t = Table::fromFirestore(doc);
    EXPECT_EQ(t.capacity, 6);
    EXPECT_EQ(t.tableNarrative, "Patio 7");
    EXPECT_FALSE(t.tableInfo.has_value());
    EXPECT_EQ(t.activeOrderId, 55);
    EXPECT_EQ(t.createdOn.micros(), 1714558830999999);
    ASSERT_EQ(t.upcomingReservations.size(), 1u);
    const TableReservation &r = t.upcomingReservations[0];
    EXPECT_EQ(r.tableIds, (std::vector<int64_t>{7, 10}));  // "8" and 9.0 are dropped
    EXPECT_EQ(r.customerCount, 4);
    EXPECT_TRUE(r.reservationConfirmed);
    EXPECT_EQ(r.reservationFrom.micros(), 1714558830000005);
    EXPECT_EQ(r.reservationTill.micros(), 1714545000000000);
    // The reservation decides the text even though has_active_orders is true; only isOccupied, set
    // below, outranks it.
    EXPECT_EQ(t.statusText(), "Reserved");

    Table occupied = t;
    occupied.isOccupied = true;
    EXPECT_EQ(occupied.statusText(), "Occupied");

    // The writer gives the keys in order and times as text, and its output reads back the same.
    const Json out = t.toJson();
    // Keys sorted by name would put active_order_id before id, so this also shows that the written
    // order is kept.
    EXPECT_EQ(out.begin().key(), "id");
    EXPECT_EQ(out["created_on"], "2024-05-01T10:20:30.999999Z");
    EXPECT_EQ(out["upcoming_reservations"][0]["reservation_from"], "2024-05-01T10:20:30.000005Z");
    EXPECT_EQ(Table::fromFirestore(out), t);
}

TEST(TableReservationFromFirestore, Defaults)
{
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'000'000));
    // Neither a text that is no time nor a bare number throws for these two fields; both fall back
    // to now.
    const TableReservation r = TableReservation::fromFirestore(parse(R"({"reservation_from": "not a time",
                                                                          "reservation_till": 1714558830})"));
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.customerCount, 1);
    EXPECT_EQ(r.user, "");
    EXPECT_TRUE(r.tableIds.empty());
    EXPECT_FALSE(r.reservationConfirmed);
    EXPECT_EQ(r.reservationFrom, clock.clock().now());
    EXPECT_EQ(r.reservationTill, clock.clock().now());
    // A bad element inside the list is dropped, but a table_ids that is no list at all fails the
    // whole reservation.
    EXPECT_THROW(TableReservation::fromFirestore(parse(R"({"table_ids": "1,2"})")), std::exception);
}

TEST(Table, OwnerTableInAnyCase)
{
    for (const char *n : {"OWNER", "owner", "Owner"})
        EXPECT_TRUE(Table::isOwnerTableNumber(QString::fromLatin1(n))) << n;
    // The whole text must match: a longer text, an empty one and one starting with the digit zero
    // are refused.
    for (const char *n : {"OWNER 1", "", "0wner"})
        EXPECT_FALSE(Table::isOwnerTableNumber(QString::fromLatin1(n))) << n;
}

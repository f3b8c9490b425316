// Feeds malformed and hostile JSON to every reader of back-end answers and
// database documents. Built with AddressSanitizer and UBSan: any crash,
// overflow or undefined conversion fails the run; a reader may only return a
// record or throw.
#include "app/api/list_rules.h"
#include "app/models/config.h"
#include "app/models/expense.h"
#include "app/models/expense_item.h"
#include "app/models/expense_report.h"
#include "app/models/menu_category.h"
#include "app/models/firestore_value.h"
#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/models/organization.h"
#include "app/models/product.h"
#include "app/models/table.h"
#include "app/models/table_reservation.h"
#include "app/models/user.h"
#include "app/api/secret_redaction.h"
#include "app/services/error_handler_service.h"
#include "app/utils/json_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace quorvel;

namespace {

using Reader = std::function<void(const Json &)>;

// Pairs each reader with a name for failure messages. Where toJson is called as well, the writer
// gets the same odd values as the reader. An exception ends the entry that threw it, so in entries
// with several calls the later ones run only if the earlier ones accept the value. The list is
// static because feed asks for it once per document.
const std::vector<std::pair<const char *, Reader>> &readers()
{
    static const std::vector<std::pair<const char *, Reader>> list = {
        {"Order::fromJson", [](const Json &j) { (void)Order::fromJson(j); }},
        {"Order::fromFirestore", [](const Json &j) { (void)Order::fromFirestore(j); }},
        {"OrderItem::fromJson", [](const Json &j) { (void)OrderItem::fromJson(j); }},
        {"OrderItem::fromFirestore", [](const Json &j) { (void)OrderItem::fromFirestore(j); }},
        {"Table::fromFirestore", [](const Json &j) { (void)Table::fromFirestore(j).toJson(); }},
        {"TableReservation::fromFirestore", [](const Json &j) { (void)TableReservation::fromFirestore(j).toJson(); }},
        {"User::fromJson", [](const Json &j) { (void)User::fromJson(j).toJson(); }},
        {"Organization::fromJson", [](const Json &j) { (void)Organization::fromJson(j).toJson(); }},
        {"Config::fromJson", [](const Json &j) { (void)Config::fromJson(j).toJson(); }},
        {"Product::fromJson", [](const Json &j) { (void)Product::fromJson(j).toJson(); }},
        {"Expense::fromJson", [](const Json &j) { (void)Expense::fromJson(j).toJson(); }},
        {"Expense readers", [](const Json &j) {
             // The helpers are called with keys that other documents use too, so mutated values
             // reach them under names they really look up.
             for (const char *key : {"id", "amount", "quantity", "category"}) {
                 (void)Expense::readInteger(j, key);
                 (void)Expense::readNumber(j, key);
             }
         }},
        {"ExpenseItem::fromJson", [](const Json &j) { (void)ExpenseItem::fromJson(j).toJson(); }},
        {"ExpenseReport::fromJson", [](const Json &j) { (void)ExpenseReport::fromJson(j); }},
        {"list rules", [](const Json &j) {
             (void)list_rules::resultsOrList(j, QStringLiteral("staff"));
             (void)list_rules::expenseEntries(j, QStringLiteral("expenses"));
             list_rules::requireObject(j, QStringLiteral("answer"));
         }},
        {"menu categories", [](const Json &j) {
             (void)menu_category::orderOf(j);
             (void)menu_category::nameOf(j);
             (void)menu_category::idOf(j);
         }},
        {"ApiError", [](const Json &j) {
             (void)ApiError(400, QString(), ApiErrorType::validation, j).userFriendlyMessage();
             // With the default handler, dump throws on invalid UTF-8, and the text functions
             // below would never see such input. Replacing the bad bytes lets every value reach
             // them.
             const QString body = QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
             (void)ErrorHandlerService::createApiError(body, body, 400);
             (void)redactSecrets(body.toUtf8());
         }},
    };
    return list;
}

// Hands one value to every reader. Each call has its own try block, so a reader that refuses the
// value does not keep the others from seeing it.
void feed(const Json &value)
{
    for (const auto &[name, read] : readers()) {
        try {
            read(value);
        } catch (const std::exception &) {
            // A clear failure is fine.
        } catch (...) {
            // An exception of a foreign type would slip past callers that catch std::exception, so
            // it counts as a failure here.
            ADD_FAILURE() << name << " threw something that is not a std::exception";
        }
    }
    // Every reader's output, when there is one, can be written again.
    try {
        (void)Order::fromJson(value).toJson();
    } catch (const std::exception &) {
    }
    // This needs a try block of its own: the strict reader above refuses most odd values, and a
    // shared block would then skip the lenient one.
    try {
        (void)Order::fromFirestore(value).toJson();
    } catch (const std::exception &) {
    }
}

// Collects values at the edges of what a reader may convert. 9.3e18 lies just above the int64
// maximum of about 9.22e18, so an unchecked cast would be undefined. The three bytes starting with
// \xed encode a lone surrogate and are not valid UTF-8. Texts such as "1e999" and
// "9223372036854775808" look like numbers but overflow the target type.
std::vector<Json> hostileValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Json> values = {
        nullptr, true, false, 0, -1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
        std::numeric_limits<uint64_t>::max(), 0.5, -0.0, 1e308, -1e308, 9.3e18, -9.3e18, inf, -inf,
        std::nan(""), std::numeric_limits<double>::denorm_min(), "", " ", "12abc", "NaN", "Infinity", "-Infinity",
        "1e999", "9223372036854775808", "-9223372036854775809", "0x10", "２", "\xed\xa0\x80", "2024-13-45T99:99:99Z",
        "2024-05-01T10:20:30.1234567890123456789Z", "9999-12-31T23:59:59+23:59", "0000-01-01T00:00:00Z",
        Json::array(), Json::array({nullptr}), Json::array({1, "a", nullptr}), Json::object(),
        FirestoreValue::timestamp(0, 0), FirestoreValue::timestamp(std::numeric_limits<int64_t>::max(), 0),
        FirestoreValue::timestamp(-62135596800LL, 999999999), Json::object({{"_seconds", 1e300}}),
        Json::object({{"_seconds", 1}, {"_nanoseconds", -1}}), FirestoreValue::geoPoint(inf, std::nan("")),
        std::string(100000, 'x'),
    };
    // Wraps a number in 150 lists, one per round, so any code that recurses over a value has to
    // cope with that depth.
    Json deep = 1;
    for (int i = 0; i < 150; ++i)
        deep = Json::array({deep});
    values.push_back(deep);
    return values;
}

// Each seed is a well-formed document for a different group of readers: an order, a table, a user
// with its organization, a list answer and an error body. Starting from valid documents matters,
// because a reader that throws at its first missing key would never reach the later fields.
const char *kSeeds[] = {
    R"({"id": 7, "order_number": 1007, "organization_id": 3, "user_name": "A", "table_id": "4", "table_number": 4,
        "status": "accepted", "order_type": "table", "total_amount": "241.0", "discount": 0, "tax_amount": 12,
        "delivery_charge": null, "final_amount": 253.0, "used_credits": 5, "earned_credits": "2",
        "created_at": "2024-05-01T10:20:30Z", "updated_at": "2024-05-01T10:25:00Z", "items_count": "1",
        "items": [{"id": 11, "order_id": 7, "product_id": 3, "product_name": "P", "user": "A", "status": "placed",
                   "quantity": 2, "unit_price": "120.50", "gst": 12, "line_total": 241.0, "notes": "",
                   "created_at": "2024-05-01T10:20:30Z", "updated_at": "2024-05-01T10:25:00Z",
                   "product": {"id": 3, "product_name": "P", "description": "", "food_type": "veg",
                               "is_featured_product": false, "is_available": true, "variants": [{"id": 1}]}}]})",
    R"({"id": 7, "organization_id": 2, "table_number": "T7", "capacity": 6, "is_occupied": false,
        "has_active_orders": true, "active_order_id": 55, "created_on": {"_seconds": 1714558830, "_nanoseconds": 5},
        "upcoming_reservations": [{"id": 3, "table_ids": [7, 8], "user": "R", "customer_count": 4,
                                   "reservation_from": "2024-05-01T10:20:30Z", "reservation_confirmed": true}]})",
    R"({"id": 4, "phone_number": "9", "first_name": "A", "last_name": "K", "role": "owner",
        "organization": {"id": 3, "organization_name": "Acme", "slug": "acme",
                         "config": {"owner_table_narrative": "Counter", "tax_included": false,
                                    "wallet_cashback_max_limit": 100}}})",
    R"({"results": [{"id": 5, "organization": 2, "name": "Milk", "measurement_unit": "l", "category": 3,
                     "category_name": "Dairy", "order": 2, "amount": "12.5", "quantity": 2,
                     "created_on": "2024-05-01T10:20:30Z", "updated_on": "2024-05-01T10:25:00Z"}],
        "data": [{"id": 1, "category_name": "Veg", "order": 9223372036854775807}]})",
    R"({"phone_number": ["bad"], "details": {"phone_number": ["Customer already exists"]},
        "errors": {"x": ["y"]}, "message": "m", "detail": "d", "error": "e"})",
};

// Replaces one value at `depth` or above with `hostile`, walking the
// document in its own order.
void mutateEverywhere(const Json &doc, const std::vector<Json> &hostile, const std::function<void(const Json &)> &use,
                      int depth = 0)
{
    // Plain values have no children to replace; their parent has already swapped them out, so the
    // recursion ends here.
    if (!doc.is_object() && !doc.is_array())
        return;
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            for (const Json &h : hostile) {
                // The change goes into a copy, which leaves `doc` and the iterator over it valid
                // for the next replacement.
                Json copy = doc;
                copy[it.key()] = h;
                use(copy);
            }
            // Leaving the key out is tried separately, since a missing key and a null may take
            // different paths in a reader.
            Json without = doc;
            without.erase(it.key());
            use(without);
            // Replacement reaches containers at depths 0 to 3. In the order seed these are the
            // order, its items list, an item and the item's product; the product's variants are
            // replaced as a whole but not entered.
            if (depth < 3) {
                mutateEverywhere(it.value(), hostile,
                                 [&](const Json &inner) {
                                     // Puts the changed child back into a copy of this level
                                     // before passing it on. Each level does the same, so `use`
                                     // receives a complete document from the root, whatever the
                                     // depth of the change.
                                     Json copy = doc;
                                     copy[it.key()] = inner;
                                     use(copy);
                                 },
                                 depth + 1);
            }
        }
    } else {
        // List elements are replaced but not removed, so the list keeps its length here.
        for (size_t i = 0; i < doc.size(); ++i) {
            for (const Json &h : hostile) {
                Json copy = doc;
                copy[i] = h;
                use(copy);
            }
            if (depth < 3) {
                mutateEverywhere(doc[i], hostile,
                                 [&](const Json &inner) {
                                     Json copy = doc;
                                     copy[i] = inner;
                                     use(copy);
                                 },
                                 depth + 1);
            }
        }
    }
}

// Builds a random value whose nesting is bounded: kinds 7 and 8 are the list and the object, and
// beyond depth 4 only kinds 0 to 6 can be drawn. The recursion therefore ends at depth 5 at the
// latest.
Json randomValue(std::mt19937_64 &rng, int depth)
{
    std::uniform_int_distribution<int> kind(0, depth > 4 ? 6 : 8);
    switch (kind(rng)) {
    case 0: return nullptr;
    case 1: return static_cast<bool>(rng() & 1);
    case 2: return static_cast<int64_t>(rng());
    case 3: return std::bit_cast<double>(rng());  // any bit pattern: NaN, infinities, denormals
    case 4: {
        std::string s;
        const size_t n = rng() % 12;
        // The characters are those of numbers and dates, so many texts come close to parsing. The
        // last of the 20 indices lands on the first byte of é, which puts broken UTF-8 into some
        // texts where the literal is UTF-8.
        for (size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>("0123456789.-+eZT: aé"[rng() % 20]));
        return s;
    }
    // The remainder keeps the sign, so seconds fall on both sides of the epoch. Nanoseconds may
    // reach 1999999999, more than a full second, yet still fit into int32.
    case 5: return FirestoreValue::timestamp(static_cast<int64_t>(rng()) % 300000000000LL, static_cast<int32_t>(rng() % 2000000000));
    case 6: return static_cast<uint64_t>(rng());
    case 7: {
        Json a = Json::array();
        const size_t n = rng() % 4;
        for (size_t i = 0; i < n; ++i)
            a.push_back(randomValue(rng, depth + 1));
        return a;
    }
    default: {
        // Names the readers look up; with random names nearly every object would be refused for
        // its missing keys.
        static const char *keys[] = {"id", "order_id", "product_id", "organization_id", "organizationId", "status",
                                     "quantity", "unit_price", "gst", "line_total", "created_on", "created_at",
                                     "updated_on", "items", "items_count", "user", "user_name", "table_ids",
                                     "upcoming_reservations", "config", "organization", "details", "errors",
                                     "message", "variants", "description", "capacity", "_seconds", "_nanoseconds",
                                     "order", "category", "category_name", "amount", "results", "data", "name",
                                     "measurement_unit"};
        Json o = Json::object();
        const size_t n = rng() % 8;
        // A key may be drawn twice, in which case the later value replaces the earlier one and the
        // object ends up with fewer than n keys.
        for (size_t i = 0; i < n; ++i)
            o[keys[rng() % std::size(keys)]] = randomValue(rng, depth + 1);
        return o;
    }
    }
}

}  // namespace

TEST(ReaderFuzz, HostileValuesAtEveryKeyOfRealDocuments)
{
    const std::vector<Json> hostile = hostileValues();
    // The values are also fed on their own, as whole documents, because a reader may be handed
    // something that is not an object at all.
    for (const Json &h : hostile)
        feed(h);
    size_t fed = 0;
    for (const char *seed : kSeeds) {
        // Parsed outside any try block, so a seed that is not valid JSON fails the test instead of
        // being skipped.
        const Json doc = Json::parse(seed);
        feed(doc);
        mutateEverywhere(doc, hostile, [&fed](const Json &mutated) {
            feed(mutated);
            ++fed;
        });
    }
    // Guards against a walk that quietly does nothing: without a lower bound, the test would pass
    // even if no mutated document had been fed.
    EXPECT_GT(fed, 1000u);
}

TEST(ReaderFuzz, RandomDocuments)
{
    // The fixed seed repeats the same documents from run to run with the same standard library, so
    // a failure can be reproduced.
    std::mt19937_64 rng(20240501);
    for (int i = 0; i < 20000; ++i)
        feed(randomValue(rng, 0));
}

TEST(ReaderFuzz, RandomBytesThroughTheDecoder)
{
    std::mt19937_64 rng(7);
    const std::string alphabet = "{}[]\",:0123456789.eE+-truefalsnl \\u\x01\xff\xc3\xa4";
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        const size_t n = rng() % 64;
        for (size_t k = 0; k < n; ++k)
            bytes.push_back(alphabet[rng() % alphabet.size()]);
        // Only JsonDecodeError is caught, so any other exception from the decoder fails the test.
        // The same bytes then go to the text functions below, whether or not they decoded.
        try {
            feed(decodeJson(bytes));
        } catch (const JsonDecodeError &) {
        }
        (void)redactSecrets(bytes);
        const QString text = QString::fromUtf8(bytes);
        (void)ErrorHandlerService::createApiError(text, text, 400).userFriendlyMessage();
    }
    // A parser that recurses once per bracket could exhaust the stack here, so the depth has to be
    // refused with an ordinary decode error.
    EXPECT_THROW(decodeJson(QByteArray(100000, '[')), JsonDecodeError);
    // 1e999 is too large for a double; the decoder has to report that instead of handing on an
    // infinity.
    EXPECT_THROW(decodeJson("[1e999]"), JsonDecodeError);
}

// Numbers beyond the 64-bit signed range never come out as other numbers (in
// particular never negative): clamped where an order is asked for, refused
// where an id or a count is.
TEST(ReaderFuzz, NumbersBeyondTheSignedRange)
{
    const Json huge = std::numeric_limits<uint64_t>::max();
    // 2 to the power of 63 is the first value past the int64 maximum; a plain cast would turn it
    // into the most negative number.
    const Json twoTo63 = uint64_t(1) << 63;
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    struct Case {
        Json order;
        int64_t expected;
    };
    // Both ends are covered: 1e300 is clamped to the maximum and -1e300 to the minimum. 12.9 is
    // cut to 12, while NaN and the text "3" count as no order and give 0. The maximum itself
    // passes unchanged.
    for (const Case &c : {Case{huge, max}, Case{twoTo63, max}, Case{1e300, max}, Case{-1e300, min}, Case{12.9, 12},
                          Case{std::nan(""), 0}, Case{Json(max), max}, Case{"3", 0}}) {
        EXPECT_EQ(menu_category::orderOf(Json{{"order", c.order}}), c.expected) << c.order.dump();
    }
    for (const Json &id : {huge, twoTo63}) {
        EXPECT_FALSE(menu_category::idOf(Json{{"id", id}}).has_value()) << id.dump();
        // Here a refused number reads as 0, whereas idOf returns no value and ExpenseItem throws.
        EXPECT_EQ(Expense::readInteger(Json{{"id", id}}, "id"), 0) << id.dump();
        Json item = Json::parse(R"({"id": 1, "organization": 2, "name": "Milk", "measurement_unit": "l"})");
        item["category"] = id;
        EXPECT_THROW(ExpenseItem::fromJson(item), std::exception) << id.dump();
        // The bad category has to go before the id is tested, or it could cause the next exception
        // by itself.
        item.erase("category");
        item["id"] = id;
        EXPECT_THROW(ExpenseItem::fromJson(item), std::exception) << id.dump();
    }
    // The largest value that fits is returned as it is, so the refusal starts exactly one above
    // it.
    EXPECT_EQ(Expense::readInteger(Json{{"id", max}}, "id"), max);
    // A sort by such orders puts them last, as their size says.
    EXPECT_LT(menu_category::orderOf(Json{{"order", 5}}), menu_category::orderOf(Json{{"order", huge}}));
}

/*
 * Checks how orders and order items are read from REST answers and from database documents, and
 * how they are written back. The fromJson readers throw on missing or mistyped key fields, while
 * fromFirestore accepts nearly any type, fills in defaults and insists only that the ids are
 * present. Most REST tests start from one full order or item, patch a single aspect and then
 * expect either a record or an exception. The document tests fix the clock, because a missing or
 * unreadable time becomes the current one. The last test covers the removal of phone numbers from
 * user names.
 */
#include "app/models/firestore_value.h"
#include "app/models/order.h"
#include "app/utils/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quorvel;

namespace {

Json parse(const char *text) { return Json::parse(text); }

// The fields mix types as the reader must accept them: the unit price is text and the gst an
// integer. There is no user_id, which the writer test relies on when it expects a null there.
const char *kRestItem = R"({
  "id": 11, "order_id": 7, "product_id": 3, "product_name": "Paneer Tikka",
  "user": "Asha", "status": "preparing", "quantity": 2,
  "unit_price": "120.50", "gst": 12, "line_total": 241.0, "notes": "less spicy",
  "created_at": "2024-05-01T10:20:30.123456Z", "updated_at": "2024-05-01T10:25:00+05:30"
})";

// Builds a new order on each call, so a test may patch or erase parts of its copy without touching
// another case.
Json restOrder()
{
    // The delimiter J is needed because the user name ends in )" and that pair would close a plain
    // raw string early.
    Json o = parse(R"J({
      "id": 7, "order_number": 1007, "organization_id": 3, "user_name": "Asha (9876543210)",
      "table_id": "4", "table_number": 4, "status": "accepted", "order_type": "table",
      "total_amount": "241.0", "discount": 0, "tax_amount": 12, "delivery_charge": null, "final_amount": 253.0,
      "used_credits": 5.9, "earned_credits": "2",
      "created_at": "2024-05-01T10:20:30.123456Z", "updated_at": "2024-05-01T10:25:00Z",
      "items_count": "1"
    })J");
    o["items"] = Json::array({parse(kRestItem)});
    return o;
}

}  // namespace

TEST(OrderFromJson, ReadsAFullOrder)
{
    const Order o = Order::fromJson(restOrder());
    EXPECT_EQ(o.id, 7);
    EXPECT_EQ(o.orderNumber, 1007);
    EXPECT_EQ(o.organizationId, 3);
    EXPECT_EQ(o.userName, "Asha (9876543210)");
    // The id arrives as the text "4" and becomes a number, while table_number arrives as the
    // number 4 and becomes text.
    EXPECT_EQ(o.tableId, 4);
    EXPECT_EQ(o.tableNumber, "4");
    EXPECT_EQ(o.status, "accepted");
    EXPECT_DOUBLE_EQ(o.totalAmount, 241.0);
    // The source value is null, which counts as absent and reads as zero.
    EXPECT_DOUBLE_EQ(o.deliveryCharge, 0.0);
    // 5.9 is cut to 5, not rounded to 6; the earned credits come from the text "2".
    EXPECT_EQ(o.usedCredits, 5);
    EXPECT_EQ(o.earnedCredits, 2);
    EXPECT_EQ(o.createdOn.micros(), 1714558830123456);
    // This has to be an ASSERT: the next lines index the list, and going on with an empty one
    // would be undefined behaviour.
    ASSERT_EQ(o.items.size(), 1u);
    EXPECT_DOUBLE_EQ(o.items[0].unitPrice, 120.5);
    EXPECT_DOUBLE_EQ(o.items[0].gst, 12.0);
    EXPECT_EQ(o.items[0].updatedOn.micros(), 1714539300000000);  // +05:30 offset
    EXPECT_EQ(o.itemsCount, 1);
}

TEST(OrderFromJson, VariationsTable)
{
    // When ok is false, the patched order must make fromJson throw and check stays null. When it
    // is true, check looks at the one field the case is about.
    struct Case {
        const char *name;
        const char *patch;  // merged over the full order
        bool ok;
        std::function<void(const Order &)> check;
    };
    // Ids, status and times are strict: "7" and 7.0 both fail as an id. Amounts and credits are
    // lenient and fall back to 0. The user name is looked up in user_name, user, user_phone and
    // user_id, in that order, and only the later two turn numbers into text. A table id of "4" is
    // read, but 4.0 or "T4" leaves it absent.
    const Case cases[] = {
        {"order_number falls back to id", R"({"order_number": null})", true,
         [](const Order &o) { EXPECT_EQ(o.orderNumber, 7); }},
        {"order_number as text fails", R"({"order_number": "1007"})", false, nullptr},
        {"id as text fails", R"({"id": "7"})", false, nullptr},
        {"id as real fails", R"({"id": 7.0})", false, nullptr},
        {"missing id fails", R"({"id": null})", false, nullptr},
        {"organization_id absent is 0", R"({"organization_id": null})", true,
         [](const Order &o) { EXPECT_EQ(o.organizationId, 0); }},
        {"user name from user", R"({"user_name": null, "user": "Ravi"})", true,
         [](const Order &o) { EXPECT_EQ(o.userName, "Ravi"); }},
        {"user name from phone number", R"({"user_name": null, "user_phone": 9876543210})", true,
         [](const Order &o) { EXPECT_EQ(o.userName, "9876543210"); }},
        {"user name from user id", R"({"user_name": null, "user_id": 12})", true,
         [](const Order &o) { EXPECT_EQ(o.userName, "12"); }},
        {"user name as number fails", R"({"user_name": 5})", false, nullptr},
        {"no user name at all", R"({"user_name": null})", true,
         [](const Order &o) { EXPECT_FALSE(o.userName.has_value()); }},
        {"table id not a number is absent", R"({"table_id": "T4"})", true,
         [](const Order &o) { EXPECT_FALSE(o.tableId.has_value()); }},
        {"table id real is absent", R"({"table_id": 4.0})", true,
         [](const Order &o) { EXPECT_FALSE(o.tableId.has_value()); }},
        {"status missing fails", R"({"status": null})", false, nullptr},
        {"status number fails", R"({"status": 1})", false, nullptr},
        {"amounts as odd values", R"({"total_amount": true, "discount": [], "tax_amount": "x", "final_amount": "12.5"})",
         true,
         [](const Order &o) {
             // Four amounts with four odd types in one order: true, a list and the text "x" each
             // give 0 without failing the order, while the text "12.5" is still read as a number.
             EXPECT_EQ(o.totalAmount, 0);
             EXPECT_EQ(o.discount, 0);
             EXPECT_EQ(o.taxAmount, 0);
             EXPECT_EQ(o.finalAmount, 12.5);
         }},
        {"credits huge real defaults", R"({"used_credits": 1e300})", true,
         [](const Order &o) { EXPECT_EQ(o.usedCredits, 0); }},
        {"created_on used when created_at absent", R"({"created_at": null, "created_on": "2024-05-01T10:20:30Z"})", true,
         [](const Order &o) { EXPECT_EQ(o.createdOn.micros(), 1714558830000000); }},
        {"created missing fails", R"({"created_at": null})", false, nullptr},
        {"created unparseable fails", R"({"created_at": "today"})", false, nullptr},
        {"updated missing fails", R"({"updated_at": null})", false, nullptr},
        {"items null is empty", R"({"items": null, "items_count": null})", true,
         [](const Order &o) {
             // Both keys are gone here, so the count comes from the empty list. With the items
             // kept and an unusable count, the other cases expect the list's length of 1.
             EXPECT_TRUE(o.items.empty());
             EXPECT_EQ(o.itemsCount, 0);
         }},
        {"items not a list fails", R"({"items": {}})", false, nullptr},
        {"items element not an object fails", R"({"items": [1]})", false, nullptr},
        {"items_count text not a number keeps list length", R"({"items_count": "many"})", true,
         [](const Order &o) { EXPECT_EQ(o.itemsCount, 1); }},
        {"items_count real truncated", R"({"items_count": 3.7})", true,
         [](const Order &o) { EXPECT_EQ(o.itemsCount, 3); }},
        {"items_count NaN-like huge keeps length", R"({"items_count": 1e40})", true,
         [](const Order &o) { EXPECT_EQ(o.itemsCount, 1); }},
    };
    for (const auto &c : cases) {
        // Each case needs its own full order, since the patch changes it in place.
        Json json = restOrder();
        // Lists are replaced whole, while objects are merged key by key. Patching items with {}
        // therefore swaps the list for an empty object, which is what that case needs.
        json.merge_patch(parse(c.patch));
        // merge_patch removes keys set to null; a null value is treated like absence anyway
        if (c.ok) {
            // Catching here ties an unexpected exception to the case's name and lets the remaining
            // cases run; uncaught, it would end the whole test.
            try {
                const Order o = Order::fromJson(json);
                // Calling an empty std::function throws, so a case without a check has to be
                // skipped.
                if (c.check)
                    c.check(o);
            } catch (const std::exception &e) {
                ADD_FAILURE() << c.name << ": " << e.what();
            }
        } else {
            EXPECT_THROW(Order::fromJson(json), std::exception) << c.name;
        }
    }
}

TEST(OrderFromJson, NullValuesCountAsAbsent)
{
    // The nulls are assigned directly because merge_patch would delete the keys. Only this way
    // does the reader meet a real null value in front of a usable fallback.
    Json json = restOrder();
    json["user_name"] = nullptr;
    json["user"] = "Ravi";
    json["order_number"] = nullptr;
    const Order o = Order::fromJson(json);
    EXPECT_EQ(o.userName, "Ravi");
    EXPECT_EQ(o.orderNumber, 7);
}

TEST(OrderItemFromJson, VariationsTable)
{
    struct Case {
        const char *name;
        const char *patch;
        bool ok;
        std::function<void(const OrderItem &)> check;
    };
    // An item is stricter than its order: a unit_price of "abc" fails, where an order's
    // total_amount of "x" reads as 0. The line total and product id are required as well, and
    // quantity must be a real integer, not the text "2". Only gst, status and notes have defaults,
    // and a product, if given, must be complete.
    const Case cases[] = {
        {"missing unit_price fails", R"({"unit_price": null})", false, nullptr},
        {"unit_price not a number fails", R"({"unit_price": "abc"})", false, nullptr},
        {"unit_price NaN text fails", R"({"unit_price": "NaN"})", false, nullptr},
        {"unit_price bool fails", R"({"unit_price": true})", false, nullptr},
        {"missing line_total fails", R"({"line_total": null})", false, nullptr},
        {"missing gst is 0", R"({"gst": null})", true, [](const OrderItem &i) { EXPECT_EQ(i.gst, 0); }},
        {"missing status is placed", R"({"status": null})", true,
         [](const OrderItem &i) { EXPECT_EQ(i.status, "placed"); }},
        {"missing notes is empty", R"({"notes": null})", true, [](const OrderItem &i) { EXPECT_EQ(i.notes, ""); }},
        {"quantity as text fails", R"({"quantity": "2"})", false, nullptr},
        {"product_id missing fails", R"({"product_id": null})", false, nullptr},
        {"product_name may be absent", R"({"product_name": null})", true,
         [](const OrderItem &i) { EXPECT_FALSE(i.productName.has_value()); }},
        {"user from phone", R"({"user": null, "user_phone": "98"})", true,
         [](const OrderItem &i) { EXPECT_EQ(i.user, "98"); }},
        {"user from user id", R"({"user": null, "user_id": 4})", true,
         [](const OrderItem &i) {
             // One user_id of 4 fills both fields: it becomes the text of userId and, with no user
             // or phone given, the displayed user too.
             EXPECT_EQ(i.user, "4");
             EXPECT_EQ(i.userId, "4");
         }},
        {"user as number fails", R"({"user": 4})", false, nullptr},
        {"product read strictly", R"({"product": {"id": 1}})", false, nullptr},
        {"product not an object fails", R"({"product": "x"})", false, nullptr},
        {"valid product", R"({"product": {"id": 3, "product_name": "P", "description": "", "food_type": "veg",
                              "is_featured_product": false, "is_available": true}})",
         true, [](const OrderItem &i) { ASSERT_TRUE(i.product.has_value()); EXPECT_EQ(i.product->id, 3); }},
    };
    for (const auto &c : cases) {
        // The item is parsed anew for each case, so one patch cannot leak into the next.
        Json json = parse(kRestItem);
        json.merge_patch(parse(c.patch));
        if (c.ok) {
            try {
                const OrderItem item = OrderItem::fromJson(json);
                if (c.check)
                    c.check(item);
            } catch (const std::exception &e) {
                ADD_FAILURE() << c.name << ": " << e.what();
            }
        } else {
            EXPECT_THROW(OrderItem::fromJson(json), std::exception) << c.name;
        }
    }
}

TEST(OrderFromJson, ItemWithoutUnitPriceFailsTheWholeOrder)
{
    Json json = restOrder();
    // A bad item is not skipped: its exception passes through the order reader, so a list never
    // comes back silently shorter than the answer it was read from.
    json["items"][0].erase("unit_price");
    EXPECT_THROW(Order::fromJson(json), std::exception);
}

TEST(OrderFromFirestore, DocumentTable)
{
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'000'000));
    // The lambdas below capture this value by copy and compare times with it exactly, which only
    // works while the clock stands still.
    const Timestamp now = clock.clock().now();
    struct Case {
        const char *name;
        Json doc;
        // There is no flag for expected failure: every document in this table has both ids
        // present, so each must yield an order.
        std::function<void(const Order &)> check;
    };
    Json full = parse(R"({"id": 9, "order_number": 109, "organization_id": 3, "user_name": "Asha", "table_id": 4,
                          "table_number": "4", "status": "accepted", "order_type": "table", "total_amount": 100,
                          "discount": 5.5, "tax_amount": "5", "delivery_charge": 0, "final_amount": 99.5,
                          "used_credits": 1, "earned_credits": 2, "items_count": 3})");
    // The tagged timestamps are added after parsing, through the same helper that defines their
    // form, so the test does not spell out their keys.
    full["created_on"] = FirestoreValue::timestamp(1714558830, 123456789);
    full["updated_on"] = FirestoreValue::timestamp(1714558831, 0);
    const Case cases[] = {
        {"full document", full,
         [](const Order &o) {
             EXPECT_EQ(o.id, 9);
             EXPECT_EQ(o.orderNumber, 109);
             EXPECT_EQ(o.tableId, 4);
             EXPECT_DOUBLE_EQ(o.taxAmount, 5.0);
             // The document has no items list, yet the count is 3: it comes from its own field and
             // must not be overwritten with the list's size of 0.
             EXPECT_EQ(o.itemsCount, 3);
             EXPECT_EQ(o.createdOn.micros(), 1714558830123456);
             EXPECT_EQ(o.updatedOn.micros(), 1714558831000000);
             EXPECT_TRUE(o.items.empty());
         }},
        {"organizationId fallback", parse(R"({"id": 1, "organizationId": 8})"),
         [](const Order &o) { EXPECT_EQ(o.organizationId, 8); }},
        {"id as text that is not a number", parse(R"({"id": "abc", "organization_id": 1})"),
         [](const Order &o) {
             // An id only has to be present, not numeric: "abc" reads as 0. The order number falls
             // back to the id as it was read, so it becomes 0 too.
             EXPECT_EQ(o.id, 0);
             EXPECT_EQ(o.orderNumber, 0);
         }},
        {"order number from id", parse(R"({"id": "77", "organization_id": 1})"),
         [](const Order &o) {
             // The text "77" is converted first, and the fallback then passes on the number 77.
             EXPECT_EQ(o.id, 77);
             EXPECT_EQ(o.orderNumber, 77);
         }},
        {"order number as text", parse(R"({"id": 1, "organization_id": 1, "order_number": "12"})"),
         [](const Order &o) { EXPECT_EQ(o.orderNumber, 12); }},
        {"defaults", parse(R"({"id": 1, "organization_id": 1})"),
         [now](const Order &o) {
             // With nothing but the ids given, optional fields stay empty instead of holding zero
             // or empty text, and both times are those of the fixed clock.
             EXPECT_EQ(o.status, "placed");
             EXPECT_FALSE(o.userName.has_value());
             EXPECT_FALSE(o.tableId.has_value());
             EXPECT_FALSE(o.orderType.has_value());
             EXPECT_EQ(o.itemsCount, 0);
             EXPECT_EQ(o.createdOn, now);
             EXPECT_EQ(o.updatedOn, now);
         }},
        {"amounts of odd types", parse(R"({"id": 1, "organization_id": 1, "total_amount": "12.5", "discount": true,
                                           "tax_amount": [], "final_amount": "n/a"})"),
         [](const Order &o) {
             // The text "12.5" is read as a number; true, a list and "n/a" all give 0.
             EXPECT_EQ(o.totalAmount, 12.5);
             EXPECT_EQ(o.discount, 0);
             EXPECT_EQ(o.taxAmount, 0);
             EXPECT_EQ(o.finalAmount, 0);
         }},
        {"user name chain", parse(R"({"id": 1, "organization_id": 1, "user_phone": 98765, "user_id": 4})"),
         [](const Order &o) { EXPECT_EQ(o.userName, "98765"); }},
        {"created_at used when created_on absent", parse(R"({"id": 1, "organization_id": 1,
                                                            "created_at": "2024-05-01T10:20:30.000001Z"})"),
         [](const Order &o) { EXPECT_EQ(o.createdOn.micros(), 1714558830000001); }},
        {"unparseable time is now", parse(R"({"id": 1, "organization_id": 1, "created_on": "soon"})"),
         [now](const Order &o) { EXPECT_EQ(o.createdOn, now); }},
        {"table id text not a number is 0", parse(R"({"id": 1, "organization_id": 1, "table_id": "x"})"),
         [](const Order &o) { EXPECT_EQ(o.tableId, 0); }},
        {"credits infinite real default", Json::object({{"id", 1}, {"organization_id", 1},
                                                          {"used_credits", std::numeric_limits<double>::infinity()},
                                                          {"total_amount", std::nan("")}}),
         [](const Order &o) {
             // JSON text has no spelling for infinity or NaN, so this document is built in code.
             // Neither value may reach the order; converting infinity to an integer would be
             // undefined.
             EXPECT_EQ(o.usedCredits, 0);
             EXPECT_EQ(o.totalAmount, 0);
         }},
    };
    for (const auto &c : cases) {
        try {
            c.check(Order::fromFirestore(c.doc));
        } catch (const std::exception &e) {
            // The failure is recorded under the case's name and the loop goes on to the next
            // document.
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(OrderFromFirestore, MissingIdsFailWithTheirMessages)
{
    // Turns the outcome into text that can be compared. If nothing is thrown, the fixed answer "no
    // failure" makes the comparison fail with a readable reason.
    auto message = [](const Json &doc) {
        try {
            Order::fromFirestore(doc);
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message(parse(R"({"organization_id": 1})")), "Order ID is required but missing");
    // A null id gives the same message as a missing one, unlike the id "abc" above, which is
    // accepted and reads as 0.
    EXPECT_EQ(message(parse(R"({"id": null, "organization_id": 1})")), "Order ID is required but missing");
    EXPECT_EQ(message(parse(R"({"id": 1})")), "Organization ID is required but missing");
    // Only part of this message is checked, so its remaining wording may change freely.
    EXPECT_EQ(message(parse("[]")).find("expected an object") != std::string::npos, true);
}

TEST(OrderItemFromFirestore, DocumentTable)
{
    ScopedTestClock clock(Timestamp::fromMicros(1'700'000'000'000'000));
    const OrderItem item = OrderItem::fromFirestore(parse(R"({"id": "5", "order_id": 9})"));
    EXPECT_EQ(item.id, 5);
    EXPECT_EQ(item.orderId, 9);
    // Fields that make a REST item fail get defaults here: a missing product id is 0 and a missing
    // quantity is 1.
    EXPECT_EQ(item.productId, 0);
    EXPECT_EQ(item.productName, "Unknown Product");
    EXPECT_EQ(item.quantity, 1);
    EXPECT_EQ(item.status, "placed");
    EXPECT_EQ(item.notes, "");
    EXPECT_FALSE(item.user.has_value());
    EXPECT_FALSE(item.product.has_value());

    const OrderItem typed = OrderItem::fromFirestore(parse(
        R"({"id": 5, "order_id": 9, "quantity": "3", "unit_price": "12.25", "line_total": 36.75, "gst": false,
            "user_id": 44, "status": "served", "notes": null})"));
    EXPECT_EQ(typed.quantity, 3);
    EXPECT_EQ(typed.unitPrice, 12.25);
    // A boolean is not a number to the reader, so gst takes its default of 0.
    EXPECT_EQ(typed.gst, 0);
    // With neither user nor phone in the document, user_id 44 supplies both the user's text and
    // the id.
    EXPECT_EQ(typed.user, "44");
    EXPECT_EQ(typed.userId, "44");
    // Unreadable text gives the same default as a missing quantity, 1 and not 0.
    EXPECT_EQ(OrderItem::fromFirestore(parse(R"({"id": 5, "order_id": 9, "quantity": "lots"})")).quantity, 1);

    EXPECT_THROW(
        {
            try {
                OrderItem::fromFirestore(parse(R"({"order_id": 9})"));
            } catch (const std::exception &e) {
                EXPECT_STREQ(e.what(), "OrderItem ID is required but missing");
                // The inner catch checks the message, and the rethrow lets EXPECT_THROW see the
                // exception. Without it the outer check would report that nothing was thrown.
                throw;
            }
        },
        std::exception);
    EXPECT_THROW(
        {
            try {
                OrderItem::fromFirestore(parse(R"({"id": 9})"));
            } catch (const std::exception &e) {
                // An item with its own id but no order_id is refused too, and the message then
                // names the order instead of the item.
                EXPECT_STREQ(e.what(), "Order ID is required but missing");
                throw;
            }
        },
        std::exception);
}

TEST(OrderWriters, KeysInOrder)
{
    const Order o = Order::fromJson(restOrder());
    const Json out = o.toJson();
    // Collects the keys as iteration yields them. The expected list is not alphabetical, so the
    // comparison holds only while Json keeps insertion order and the writer adds its keys in this
    // sequence. Neither items nor table_number is written, and the times go out as created_on and
    // updated_on although they were read from created_at and updated_at.
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "order_number", "organization_id", "user_name", "table_id", "status",
                                              "order_type", "total_amount", "discount", "tax_amount", "delivery_charge",
                                              "final_amount", "used_credits", "earned_credits", "created_on",
                                              "updated_on", "items_count"}));
    // The text keeps all six fraction digits, so writing loses none of the microseconds that were
    // read.
    EXPECT_EQ(out["created_on"], "2024-05-01T10:20:30.123456Z");
    // The total came in as the text "241.0" and leaves as a JSON real, so the input's type is not
    // carried over.
    EXPECT_TRUE(out["total_amount"].is_number_float());

    const Json item = o.items[0].toJson();
    keys.clear();
    for (auto it = item.begin(); it != item.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "user_id", "user", "status",
                                              "quantity", "unit_price", "gst", "line_total", "notes", "created_on",
                                              "updated_on"}));
    // An absent user id is written as an explicit null, so the set of keys stays the same for
    // every reader of the item.
    EXPECT_TRUE(item["user_id"].is_null());
}

TEST(SanitizeUserName, Rules)
{
    const std::optional<QString> phone = QStringLiteral("9876543210");
    // Without a name or a phone number the name comes back unchanged. If the name contains the
    // number, the text before an opening bracket is kept, so "Asha (9876543210)" gives "Asha".
    // Where nothing but blanks precedes the bracket, or the number stands without brackets, as in
    // "Asha 9876543210", the whole name becomes "Customer".
    struct Case {
        std::optional<QString> name;
        std::optional<QString> phone;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, phone, std::nullopt},
        {QString(), phone, QString()},
        {QStringLiteral("Asha"), std::nullopt, QStringLiteral("Asha")},
        {QStringLiteral("Asha 9876543210"), QString(), QStringLiteral("Asha 9876543210")},
        {QStringLiteral("Asha"), phone, QStringLiteral("Asha")},
        {QStringLiteral("  9876543210 "), phone, QStringLiteral("Customer")},
        {QStringLiteral("Asha (9876543210)"), phone, QStringLiteral("Asha")},
        {QStringLiteral("   (9876543210)"), phone, QStringLiteral("Customer")},
        {QStringLiteral("(9876543210) Asha"), phone, QStringLiteral("Customer")},
        {QStringLiteral("Asha 9876543210"), phone, QStringLiteral("Customer")},
    };
    // The conditional keeps the failure message from dereferencing an absent name.
    for (const auto &c : cases)
        EXPECT_EQ(sanitizeUserName(c.name, c.phone), c.expected) << (c.name ? c.name->toStdString() : "(none)");
}

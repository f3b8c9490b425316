// Every endpoint group of the local back end over real HTTP, with the
// documents it writes read back from the Cloud Firestore emulator.
#include "tests/support/firestore_rest.h"
#include "tests/support/local_backend.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

// gtest builds a new fixture for each test, so each starts its own back end with the stored demo
// data. That is why the first order is number 101 in test after test.
class BackendApiTest : public ::testing::Test
{
protected:
    // The back end was started when the member was constructed, and here its state is checked. A
    // failed ASSERT in SetUp makes gtest skip the test body, so tests can rely on both tokens.
    void SetUp() override
    {
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        ASSERT_TRUE(fs.available()) << "the firestore fixture is not running";
        // Two roles are needed throughout: the owner may change tables, staff and settings, while
        // the second user gets 403 for those.
        owner = backend.signIn(QStringLiteral("9876543210"));
        staff = backend.signIn(QStringLiteral("9123456780"));
        ASSERT_FALSE(owner.isEmpty());
        ASSERT_FALSE(staff.isEmpty());
    }

    // The null body marks a request without one.
    HttpResult get(const QString &path, const QString &token) { return backend.call("GET", path, nullptr, token); }
    HttpResult post(const QString &path, const TestJson &body, const QString &token) { return backend.call("POST", path, body, token); }

    // Returns the fields as Firestore sends them, each wrapped in its type, such as integerValue
    // or timestampValue. A document that does not exist gives a null value, so a check on one of
    // its fields fails instead of reading through an empty optional.
    TestJson doc(const QString &path)
    {
        const auto d = fs.get(path);
        return d ? (*d)["fields"] : TestJson();
    }
    // The same document with the type wrappers removed, for tests that compare values and not
    // types.
    TestJson plainDoc(const QString &path) { return FirestoreRest::plain(doc(path)); }

    // Id of the table with this number in the demo restaurant.
    qint64 tableId(const std::string &number)
    {
        const TestJson tables = get(QStringLiteral("tables/"), owner).json();
        for (const auto &t : tables["results"])
            if (t["table_number"] == number) return t["id"].get<qint64>();
        return 0;
    }

    // Must stay declared before fs, whose initializer asks it for the project name. Members are
    // constructed in the order of declaration.
    LocalBackend backend;
    FirestoreRest fs{backend.firestoreProject()};
    // The tokens that SetUp got from the two sign-ins.
    QString owner;
    QString staff;
};

// ------------------------------------------------------------------ start-up

TEST_F(BackendApiTest, StartUpWritesTheStoredTablesAndReservations)
{
    // Nothing has been changed through the API yet, so these documents can only come from the
    // start of the back end.
    const auto tables = fs.list(QStringLiteral("tables/demo/tables"));
    ASSERT_EQ(tables.size(), 7u);
    const auto reservations = fs.list(QStringLiteral("reservations/demo/reservations"));
    EXPECT_EQ(reservations.size(), 2u);
    // Documents are named by table id and not by table number, hence the lookup.
    TestJson table4 = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(tableId("04")));
    ASSERT_EQ(table4["upcoming_reservations"].size(), 1u);
    EXPECT_EQ(table4["upcoming_reservations"][0]["user"], "Meera Iyer");
    EXPECT_EQ(table4["table_narrative"], "Table 04");
    EXPECT_EQ(table4["is_occupied"], false);

    // A wiped database is filled again from the stored data at the next start,
    // with the orders taken since.
    ASSERT_EQ(post(QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 12}}}}, {"walk_in", true}}, owner).status, 201);
    ASSERT_TRUE(fs.wipe());
    // Confirms the wipe, without which the seven tables found after the restart would prove
    // nothing.
    EXPECT_TRUE(fs.list(QStringLiteral("tables/demo/tables")).empty());
    ASSERT_TRUE(backend.restart()) << backend.startError().toStdString();
    EXPECT_EQ(fs.list(QStringLiteral("tables/demo/tables")).size(), 7u);
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101"))["status"], "paid");
    // The lines of an order are documents in a collection below it, so they have to be written
    // again separately.
    EXPECT_EQ(fs.list(QStringLiteral("orders/demo/orders/101/items")).size(), 1u);
    EXPECT_EQ(get(QStringLiteral("users/me/"), owner).status, 200);  // tokens survive too
}

// ------------------------------------------------------------------ catalogue

TEST_F(BackendApiTest, CatalogueReadsAndCategoryChanges)
{
    const HttpResult products = get(QStringLiteral("products/"), staff);
    ASSERT_EQ(products.status, 200);
    EXPECT_EQ(products.header("Content-Type"), "application/json; charset=utf-8");
    TestJson first = products.json()["results"][0];
    EXPECT_EQ(first["product_name"], "Paneer Tikka");
    EXPECT_TRUE(first["description"].is_string());
    // Prices are texts with two decimals in the API, while ids are whole numbers.
    EXPECT_EQ(first["variants"][0]["price"], "160.00");
    EXPECT_TRUE(first["variants"][0]["id"].is_number_integer());
    EXPECT_EQ(first["categories"][0]["category_name"], "Starters");

    // The blanks around the name must be gone from the answer.
    const HttpResult made = post(QStringLiteral("categories/"), {{"category_name", "  Desserts "}, {"is_active", true}}, owner);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json()["category_name"], "Desserts");
    // The request named no order, so the back end chose this one.
    EXPECT_EQ(made.json()["order"], 50);
    const qint64 id = made.json()["id"];
    // Differs from the stored name in case alone and still counts as a duplicate.
    const HttpResult twice = post(QStringLiteral("categories/"), {{"category_name", "desserts"}}, owner);
    EXPECT_EQ(twice.status, 400);
    EXPECT_TRUE(twice.json()["category_name"].is_array());

    EXPECT_EQ(backend.call("PATCH", QStringLiteral("categories/%1/").arg(id), {{"category_name", "Sweets"}}, owner).status, 200);
    // Moves the category from order 50 to 5, which the sorted list below must reflect. The rename
    // just before shows that both changes reach the same record.
    EXPECT_EQ(post(QStringLiteral("menu/bulk-reorder/"), {{"categories", {{{"id", id}, {"order", 5}}}}}, owner).status, 200);
    TestJson cats = get(QStringLiteral("categories/"), owner).json()["results"];
    EXPECT_EQ(cats[0]["category_name"], "Sweets");  // order 5 sorts first
    EXPECT_EQ(backend.call("DELETE", QStringLiteral("categories/%1/").arg(id), nullptr, owner).status, 204);
    // Back to the four categories of the demo data: neither the refused duplicate nor the deleted
    // category is left.
    EXPECT_EQ(get(QStringLiteral("categories/"), owner).json()["count"], 4);
}

TEST_F(BackendApiTest, BulkUpdateCreatesUpdatesAndRefusesWholeChangeSets)
{
    // The product has no id until it is stored, so its variant and image refer to it by the
    // temp_id "new_product_1". All three belong to one change set.
    TestJson create = {
        {"products", {{{"action", "create"}, {"temp_id", "new_product_1"},
                       {"data", {{"product_name", "Gulab Jamun"}, {"description", "Two pieces"}, {"food_type", "veg"},
                                 {"is_featured_product", false}, {"is_available", true}, {"category_ids", {1}}}}}}},
        {"variants", {{{"action", "create"}, {"data", {{"product_temp_id", "new_product_1"}, {"label", "regular"}, {"price", 60},
                                                       {"discount_price", nullptr}, {"product_type", "full"}, {"is_available", true}, {"order", 0}}}}}},
        {"images", {{{"action", "create"}, {"data", {{"product_temp_id", "new_product_1"}, {"url", "http://x/img.jpg"}, {"order", 0}}}}}},
    };
    const HttpResult made = post(QStringLiteral("menu/bulk-update/"), create, owner);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    // The answer gives the real id of the new product, which replaces the temporary one from here
    // on.
    const qint64 id = made.json()["id"];
    EXPECT_EQ(made.json()["image_url"], "http://x/img.jpg");

    // Reads the product list anew at each call, so a check sees what is stored now and not an
    // earlier answer. Returns null when the product is missing.
    auto product = [&]() {
        const TestJson all = get(QStringLiteral("products/"), owner).json();
        for (const auto &p : all["results"])
            if (p["id"] == id) return p;
        return TestJson();
    };
    ASSERT_FALSE(product().is_null());
    // The answer to the creation is used for the product id alone, so the id of the variant is
    // read from the list.
    const qint64 variant = product()["variants"][0]["id"];

    // Prices are accepted as a number, as in the creation with 60, and as a text, as here with
    // "75.50". The list answers with the text form in either case.
    const HttpResult updated = post(QStringLiteral("menu/bulk-update/"),
                                    {{"products", {{{"action", "update"}, {"id", id}, {"data", {{"is_available", false}}}}}},
                                     {"variants", {{{"action", "update"}, {"id", variant}, {"data", {{"price", "75.50"}, {"discount_price", nullptr}, {"label", "Plate"}}}}}}},
                                    owner);
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    EXPECT_EQ(product()["is_available"], false);
    EXPECT_EQ(product()["variants"][0]["price"], "75.50");
    EXPECT_EQ(product()["variants"][0]["label"], "Plate");

    // One bad entry refuses the whole set: the rename before it is not kept.
    const HttpResult refused = post(QStringLiteral("menu/bulk-update/"),
                                    {{"products", {{{"action", "update"}, {"id", id}, {"data", {{"product_name", "Renamed"}}}}}},
                                     {"variants", {{{"action", "update"}, {"id", 999999}, {"data", {{"price", 1}}}}}}},
                                    owner);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(product()["product_name"], "Gulab Jamun");
}

// ------------------------------------------------------------------ orders

TEST_F(BackendApiTest, QuickBillWritesTheOrderItsItemsAndTheTable)
{
    // product_id holds the id of a variant: id 1 comes back below as "Paneer Tikka (Half)". The
    // discount is in rupees for the whole bill.
    const HttpResult bill = post(QStringLiteral("orders/quick_bill/"),
                                 {{"items", {{{"product_id", 1}, {"quantity", 2}, {"notes", "less spicy"}}, {{"product_id", 12}, {"quantity", 1}, {"notes", ""}}}},
                                  {"discount", 10}, {"walk_in", false}, {"table_narrative", "Table 05"}, {"order_type", "pickup"}},
                                 staff);
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    TestJson a = bill.json();
    EXPECT_EQ(a["success"], true);
    // A bill that is not a walk-in goes to the kitchen, so the order starts as "placed" and not as
    // "paid".
    EXPECT_EQ(a["order_flow"], "kitchen");
    EXPECT_EQ(a["table_narrative"], "Table 05");
    const qint64 orderId = a["order_id"];
    EXPECT_EQ(orderId, 101);

    // Read with its type wrappers, because plainDoc would hide whether a time was stored as a
    // timestamp or as a text.
    TestJson raw = doc(QStringLiteral("orders/demo/orders/101"));
    ASSERT_TRUE(raw.is_object());
    EXPECT_TRUE(raw["id"].contains("integerValue"));
    EXPECT_TRUE(raw["created_on"].contains("timestampValue"));
    EXPECT_TRUE(raw["updated_on"].contains("timestampValue"));
    EXPECT_TRUE(raw["final_amount"].contains("doubleValue"));
    TestJson order = FirestoreRest::plain(raw);
    EXPECT_EQ(order["organization_id"], 1);
    EXPECT_EQ(order["status"], "placed");
    // The stored number is the narrative "Table 05" without its leading word.
    EXPECT_EQ(order["table_number"], "05");
    // Counts lines and not pieces: the two lines hold three pieces.
    EXPECT_EQ(order["items_count"], 2);
    // 2 x 160 + 30 = 350 with its 5 % tax included: 333.33 before tax, 16.67 tax.
    EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 333.33);
    EXPECT_DOUBLE_EQ(order["tax_amount"].get<double>(), 16.67);
    // 350 - 10 = 340. The discount comes off the amount with tax, while the tax stays at the 16.67
    // worked out for the full 350.
    EXPECT_DOUBLE_EQ(order["final_amount"].get<double>(), 340.0);  // tax included, minus the discount

    const auto items = fs.list(QStringLiteral("orders/demo/orders/101/items"));
    ASSERT_EQ(items.size(), 2u);
    // The first listed document is taken to be the first line of the bill, the two halves of
    // Paneer Tikka.
    TestJson item = FirestoreRest::plain(items[0]["fields"]);
    EXPECT_EQ(item["order_id"], 101);
    EXPECT_EQ(item["product_name"], "Paneer Tikka (Half)");
    EXPECT_EQ(item["quantity"], 2);
    EXPECT_EQ(item["notes"], "less spicy");
    EXPECT_EQ(item["status"], "placed");
    EXPECT_TRUE(items[0]["fields"]["created_on"].contains("timestampValue"));

    // The bill also marks its table as taken and links it to the order. Paying the order undoes
    // this, as the test of the status changes shows.
    TestJson table = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(tableId("05")));
    EXPECT_EQ(table["has_active_orders"], true);
    EXPECT_EQ(table["is_occupied"], true);
    EXPECT_EQ(table["active_order_id"], 101);

    // More lines for the same table join its open order.
    const HttpResult more = post(QStringLiteral("orders/quick_bill/"),
                                 {{"items", {{{"product_id", 2}, {"quantity", 1}, {"notes", ""}}}}, {"discount", 0}, {"walk_in", false},
                                  {"table_narrative", "Table 05"}, {"order_type", "pickup"}},
                                 staff);
    ASSERT_EQ(more.status, 201);
    EXPECT_EQ(more.json()["order_id"], 101);
    // The new line is added to the two that were there, and the count in the order document must
    // follow.
    EXPECT_EQ(fs.list(QStringLiteral("orders/demo/orders/101/items")).size(), 3u);
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101"))["items_count"], 3);
}

TEST_F(BackendApiTest, WalkInSaleIsPaidAtOnce)
{
    // Sent with a delivery charge and a phone number, to see both on an order that skips the
    // kitchen.
    const HttpResult bill = post(QStringLiteral("orders/quick_bill/"),
                                 {{"items", {{{"product_id", 6}, {"quantity", 1}, {"notes", ""}}}}, {"discount", 0}, {"walk_in", true},
                                  {"delivery_charge", 40}, {"customer_phone", "9000011111"}, {"table_narrative", "Counter"},
                                  {"order_type", "delivery"}},
                                 owner);
    ASSERT_EQ(bill.status, 201) << bill.body.toStdString();
    // The counterpart of the "kitchen" flow: the order is stored as "paid" without any status
    // request.
    EXPECT_EQ(bill.json()["order_flow"], "direct_to_paid");
    EXPECT_EQ(bill.json()["customer_phone"], "9000011111");
    // The order id is taken from the answer, so the check does not depend on the numbering.
    TestJson order = plainDoc(QStringLiteral("orders/demo/orders/%1").arg(bill.json()["order_id"].get<qint64>()));
    EXPECT_EQ(order["status"], "paid");
    EXPECT_EQ(order["order_type"], "delivery");
    // The narrative "Counter" belongs to no numbered table and is stored under this fixed text.
    EXPECT_EQ(order["table_number"], "OWNER");
    // No customer with this number was created in this test, so the phone number stands in for the
    // name.
    EXPECT_EQ(order["user_name"], "9000011111");
    // The dish costs 220 with tax, and the delivery charge is added on top.
    EXPECT_DOUBLE_EQ(order["final_amount"].get<double>(), 220.0 + 40.0);
}

TEST_F(BackendApiTest, RefusedQuickBillsChangeNothing)
{
    // field is the key under which the answer must list its messages.
    struct Case { const char *what; TestJson body; const char *field; };
    // Each body is valid but for one value. Leaving out the quantity is not among the mistakes:
    // other tests post such lines and get 201.
    const std::vector<Case> cases = {
        {"no items", {{"items", TestJson::array()}, {"walk_in", true}}, "items"},
        {"unknown variant", {{"items", {{{"product_id", 999}, {"quantity", 1}}}}, {"walk_in", true}}, "items"},
        {"text quantity", {{"items", {{{"product_id", 1}, {"quantity", "2"}}}}, {"walk_in", true}}, "items"},
        {"negative discount", {{"items", {{{"product_id", 1}}}}, {"discount", -5}, {"walk_in", true}}, "discount"},
        {"unknown table", {{"items", {{{"product_id", 1}}}}, {"walk_in", false}, {"table_narrative", "Table 99"}}, "table_narrative"},
        {"bad phone", {{"items", {{{"product_id", 1}}}}, {"walk_in", true}, {"customer_phone", "12"}}, "customer_phone"},
    };
    for (const Case &c : cases) {
        const HttpResult r = post(QStringLiteral("orders/quick_bill/"), c.body, owner);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_TRUE(r.json()[c.field].is_array()) << c.what << ": " << r.body.toStdString();
    }
    // Looks into Firestore first and then, through the report, into the orders the back end keeps
    // itself. A refusal must leave both untouched.
    EXPECT_TRUE(fs.list(QStringLiteral("orders/demo/orders")).empty());
    EXPECT_EQ(get(QStringLiteral("orders/report/"), owner).json()["orders"].size(), 0u);

    // An unavailable dish is a business refusal: 200 with success false.
    post(QStringLiteral("menu/bulk-update/"), {{"products", {{{"action", "update"}, {"id", 1}, {"data", {{"is_available", false}}}}}}}, owner);
    const HttpResult off = post(QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 1}}}}, {"walk_in", true}}, owner);
    // The request was well formed, so the status is no sign of failure here. A client has to look
    // at success to see that no order was made.
    EXPECT_EQ(off.status, 200);
    EXPECT_EQ(off.json()["success"], false);
    EXPECT_TRUE(off.json()["message"].is_string());
    EXPECT_TRUE(fs.list(QStringLiteral("orders/demo/orders")).empty());
}

TEST_F(BackendApiTest, StatusChangesAreWrittenThroughAndBadTransitionsRefused)
{
    // The order needs two lines, so that one can be served and the other cancelled. It is tied to
    // table 03 to see that paying frees the table.
    ASSERT_EQ(post(QStringLiteral("orders/quick_bill/"),
                   {{"items", {{{"product_id", 10}, {"quantity", 2}}, {{"product_id", 11}, {"quantity", 1}}}}, {"walk_in", false},
                    {"table_narrative", "Table 03"}, {"order_type", "pickup"}},
                   staff).status, 201);
    const auto items = fs.list(QStringLiteral("orders/demo/orders/101/items"));
    ASSERT_EQ(items.size(), 2u);
    // The item ids are read from the documents because the answer to the bill is not used for
    // them.
    const qint64 item1 = FirestoreRest::plain(items[0]["fields"])["id"];
    const qint64 item2 = FirestoreRest::plain(items[1]["fields"])["id"];

    ASSERT_EQ(post(QStringLiteral("orders/101/update_status/"), {{"status", "accepted"}}, staff).status, 200);
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101"))["status"], "accepted");
    // Accepting starts the kitchen: the placed items are being prepared, in
    // the database and in the order the back end answers with.
    for (const qint64 item : {item1, item2})
        EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101/items/%1").arg(item))["status"], "preparing") << item;
    // Asks the back end itself as well, since its own record and the Firestore documents could
    // differ.
    const auto answered = get(QStringLiteral("orders/101/"), staff).json();
    for (const auto &line : answered["items"])
        EXPECT_EQ(line["status"], "preparing");

    // An order cannot go back to an earlier status. The message names both ends of the refused
    // step, and the document must still say "accepted".
    const HttpResult back = post(QStringLiteral("orders/101/update_status/"), {{"status", "placed"}}, staff);
    EXPECT_EQ(back.status, 400);
    EXPECT_EQ(back.json()["message"], "Invalid status transition from accepted to placed");
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101"))["status"], "accepted");

    // A single line can be served while the order stays open. It goes from "preparing" straight to
    // "served".
    ASSERT_EQ(post(QStringLiteral("orders/101/items/%1/update_status/").arg(item1), {{"status", "served"}, {"auto_transition", false}}, staff).status, 200);
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101/items/%1").arg(item1))["status"], "served");
    const HttpResult again = post(QStringLiteral("orders/101/items/%1/update_status/").arg(item1), {{"status", "preparing"}}, staff);
    EXPECT_EQ(again.status, 400);
    // Just the common start of the message is compared, not the part that names the two statuses.
    EXPECT_NE(again.json()["message"].get<std::string>().find("Invalid status transition"), std::string::npos);

    // A cancelled line leaves the totals.
    const double before = plainDoc(QStringLiteral("orders/demo/orders/101"))["final_amount"];
    ASSERT_EQ(post(QStringLiteral("orders/101/items/%1/update_status/").arg(item2), {{"status", "cancelled"}, {"auto_transition", false}}, staff).status, 200);
    // The cancelled line was one piece at 25 with tax, so exactly that much leaves the amount.
    EXPECT_DOUBLE_EQ(plainDoc(QStringLiteral("orders/demo/orders/101"))["final_amount"].get<double>(), before - 25.0);

    // An unknown item in an existing order and an unknown order both give 404, which keeps them
    // apart from the 400 of a bad transition.
    EXPECT_EQ(post(QStringLiteral("orders/101/items/999/update_status/"), {{"status", "served"}}, staff).status, 404);
    EXPECT_EQ(post(QStringLiteral("orders/555/update_status/"), {{"status", "paid"}}, staff).status, 404);

    // The order goes from "accepted" directly to "paid".
    ASSERT_EQ(post(QStringLiteral("orders/101/update_status/"), {{"status", "paid"}}, staff).status, 200);
    // Paying serves what was still in the kitchen; a cancelled line stays cancelled.
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101/items/%1").arg(item1))["status"], "served");
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/101/items/%1").arg(item2))["status"], "cancelled");
    // With its order paid, the table is free again and the link to the order is null.
    TestJson table = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(tableId("03")));
    EXPECT_EQ(table["has_active_orders"], false);
    EXPECT_TRUE(table["active_order_id"].is_null());
}

TEST_F(BackendApiTest, OrdersReportPagesByDateInTheRestaurantZone)
{
    // Two orders on 10 March (IST) and one on 11 March just after midnight IST.
    const QTimeZone ist("Asia/Kolkata");
    for (const QDateTime &t : {QDateTime(QDate(2026, 3, 10), QTime(12, 0), ist), QDateTime(QDate(2026, 3, 10), QTime(23, 30), ist),
                               QDateTime(QDate(2026, 3, 11), QTime(0, 15), ist)}) {
        // The clock has to be set before each sale, because the back end stamps the order with its
        // own time.
        backend.setClock(t);
        ASSERT_EQ(post(QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 9}}}}, {"walk_in", true}}, owner).status, 201);
    }
    // One order per page turns the two orders of 10 March into two pages, so the paging fields can
    // be checked with little data.
    backend.setReportPageSize(1);
    const HttpResult p1 = get(QStringLiteral("orders/report/?start_date=2026-03-10&end_date=2026-03-10&page=1"), owner);
    ASSERT_EQ(p1.status, 200);
    TestJson r = p1.json();
    // Two and not three: the order from just after midnight must not count for 10 March.
    EXPECT_EQ(r["total_pages"], 2);
    EXPECT_EQ(r["has_next"], true);
    EXPECT_EQ(r["has_previous"], false);
    ASSERT_EQ(r["orders"].size(), 1u);
    // Of the day's orders 101 and 102, the one from 23:30 comes first.
    EXPECT_EQ(r["orders"][0]["id"], 102);  // newest first
    EXPECT_TRUE(r["orders"][0]["created_on"].is_string());
    // The report gives amounts as texts, unlike the doubles in the Firestore documents.
    EXPECT_TRUE(r["orders"][0]["items"][0]["unit_price"].is_string());
    // A page after the last one is an error and not an empty list.
    EXPECT_EQ(get(QStringLiteral("orders/report/?start_date=2026-03-10&end_date=2026-03-10&page=3"), owner).status, 404);
    // The third order appears under its local date.
    EXPECT_EQ(get(QStringLiteral("orders/report/?start_date=2026-03-11&end_date=2026-03-11&page=1"), owner).json()["orders"][0]["id"], 103);
}

TEST_F(BackendApiTest, CustomerCreationAndTheExistsAnswer)
{
    const HttpResult made = post(QStringLiteral("customer/create_customer/"), {{"phone_number", "9000022222"}, {"first_name", "Kiran"}}, staff);
    ASSERT_EQ(made.status, 201);
    // False means that the number was not known before this request.
    EXPECT_EQ(made.json()["customer_exists"], false);
    // The same request again is refused, and the client recognises the case by the words in the
    // nested details.
    const HttpResult again = post(QStringLiteral("customer/create_customer/"), {{"phone_number", "9000022222"}, {"first_name", "Kiran"}}, staff);
    EXPECT_EQ(again.status, 400);
    EXPECT_NE(again.json()["details"]["phone_number"][0].get<std::string>().find("already exists"), std::string::npos);
    // The known name is put on the order.
    const HttpResult bill = post(QStringLiteral("orders/quick_bill/"),
                                 {{"items", {{{"product_id", 9}}}}, {"walk_in", true}, {"customer_phone", "9000022222"}}, staff);
    // With a stored customer the order shows name and number, where an unknown number would appear
    // alone.
    EXPECT_EQ(plainDoc(QStringLiteral("orders/demo/orders/%1").arg(bill.json()["order_id"].get<qint64>()))["user_name"], "Kiran (9000022222)");
}

// ------------------------------------------------------------------ tables

TEST_F(BackendApiTest, TablesCreateAndEditForTheOwnerOnly)
{
    // The number carries a leading zero and must come back as the same text.
    const HttpResult made = post(QStringLiteral("tables/"), {{"table_number", "07"}, {"capacity", 4}}, owner);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json()["message"], "Table created successfully");
    const qint64 id = made.json()["table"]["id"];
    TestJson t = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(id));
    EXPECT_EQ(t["table_number"], "07");
    EXPECT_EQ(t["capacity"], 4);
    EXPECT_EQ(t["organization_id"], 1);
    // A new table gets an empty list and not a missing field, so a reader can go through it
    // without a special case.
    EXPECT_EQ(t["upcoming_reservations"], TestJson::array());
    // Read once more with types, since plainDoc does not tell a timestamp from a text.
    EXPECT_TRUE(doc(QStringLiteral("tables/demo/tables/%1").arg(id))["created_on"].contains("timestampValue"));

    const HttpResult dup = post(QStringLiteral("tables/"), {{"table_number", "07"}, {"capacity", 2}}, owner);
    EXPECT_EQ(dup.status, 400);
    EXPECT_EQ(dup.json()["message"], "Table 07 already exists");
    // This user may take orders and read tables, so the 403 is about the role and not about the
    // token.
    const HttpResult admin = post(QStringLiteral("tables/"), {{"table_number", "08"}, {"capacity", 2}}, staff);
    EXPECT_EQ(admin.status, 403);
    EXPECT_TRUE(admin.json()["detail"].is_string());

    // The table sends its own number "07" along. The check for duplicates must not count the table
    // against itself.
    ASSERT_EQ(backend.call("PATCH", QStringLiteral("tables/%1/").arg(id), {{"table_number", "07"}, {"capacity", 6}, {"table_info", "Patio"}}, owner).status, 200);
    EXPECT_EQ(plainDoc(QStringLiteral("tables/demo/tables/%1").arg(id))["table_info"], "Patio");
    // An empty text clears; an omitted key is left alone.
    ASSERT_EQ(backend.call("PATCH", QStringLiteral("tables/%1/").arg(id), {{"table_info", ""}}, owner).status, 200);
    // Read again, because t still holds the document from before both changes.
    t = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(id));
    EXPECT_TRUE(t["table_info"].is_null());
    EXPECT_EQ(t["capacity"], 6);

    // The token is a pointer to a member of the fixture, so a case can name who asks without
    // copying the string.
    struct Case { const char *what; TestJson body; const QString *token; int status; };
    // The first three bodies come from the owner and fail on their value. The last one holds a
    // valid capacity and fails on the role.
    const std::vector<Case> refused = {
        {"zero capacity", {{"capacity", 0}}, &owner, 400},
        {"text capacity", {{"capacity", "4"}}, &owner, 400},
        {"blank number", {{"table_number", " "}}, &owner, 400},
        {"admin", {{"capacity", 9}}, &staff, 403},
    };
    for (const Case &c : refused)
        EXPECT_EQ(backend.call("PATCH", QStringLiteral("tables/%1/").arg(id), c.body, *c.token).status, c.status) << c.what;
    // Still 6 from the first change, so none of the refused capacities 0, 4 and 9 was stored.
    EXPECT_EQ(plainDoc(QStringLiteral("tables/demo/tables/%1").arg(id))["capacity"], 6);
    // Sent by the owner with a valid body, so the unknown id is the one thing left to refuse.
    EXPECT_EQ(backend.call("PATCH", QStringLiteral("tables/99999/"), {{"capacity", 2}}, owner).status, 404);
}

TEST_F(BackendApiTest, ReservationsAppearOnTheirTable)
{
    const qint64 table = tableId("02");
    // Three hours from the real time keep the reservation in the future whenever the test runs. In
    // UTC the ISO text ends in "Z", so the zone is not left open.
    const QDateTime from = QDateTime::currentDateTimeUtc().addSecs(3 * 3600);
    const HttpResult made = post(QStringLiteral("reservations/"),
                                 {{"table_ids", {table}}, {"user", "Dev"}, {"customer_count", 2},
                                  {"reservation_from", from.toString(Qt::ISODate).toStdString()},
                                  {"reservation_till", from.addSecs(3600).toString(Qt::ISODate).toStdString()}},
                                 staff);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const qint64 id = made.json()["id"];
    // The times go in as texts and must be stored as timestamps, which the type wrapper shows.
    TestJson raw = doc(QStringLiteral("reservations/demo/reservations/%1").arg(id));
    EXPECT_TRUE(raw["reservation_from"].contains("timestampValue"));
    EXPECT_EQ(FirestoreRest::plain(raw)["table_ids"], TestJson::array({table}));
    bool listed = false;
    // The reservation is stored twice: as a document of its own and in the list on its table. Both
    // have to be written.
    const TestJson tableDoc = plainDoc(QStringLiteral("tables/demo/tables/%1").arg(table));
    // Looks for the id in the whole list, so other reservations on the table and their order do
    // not matter.
    for (const auto &r : tableDoc.value("upcoming_reservations", TestJson::array()))
        listed = listed || r["id"] == id;
    EXPECT_TRUE(listed);

    EXPECT_EQ(backend.call("DELETE", QStringLiteral("reservations/%1/").arg(id), nullptr, staff).status, 204);
    // The document is gone and not just marked as deleted.
    EXPECT_FALSE(fs.get(QStringLiteral("reservations/demo/reservations/%1").arg(id)).has_value());
    // The start time is a word and not a date, and the end time is left out.
    EXPECT_EQ(post(QStringLiteral("reservations/"), {{"table_ids", {table}}, {"user", "X"}, {"reservation_from", "soon"}}, staff).status, 400);
}

// ------------------------------------------------------------------ expenses

TEST_F(BackendApiTest, ExpensesItemsFiltersAndReport)
{
    // The search ignores case: "gas" finds the item called "Gas Cylinder". Its id serves for the
    // expenses below.
    const HttpResult items = get(QStringLiteral("expense/items/?search=gas"), staff);
    ASSERT_EQ(items.status, 200);
    ASSERT_EQ(items.json()["results"].size(), 1u);
    const qint64 gas = items.json()["results"][0]["id"];

    const HttpResult newItem = post(QStringLiteral("expense/items/"), {{"name", "Cooking Oil"}, {"measurement_unit", ""}}, staff);
    ASSERT_EQ(newItem.status, 201);
    // An empty unit is accepted and stored as "other".
    EXPECT_EQ(newItem.json()["item"]["measurement_unit"], "other");
    EXPECT_TRUE(newItem.json()["item"]["created_on"].is_string());

    // The report counts back from today, so the clock is fixed at 20 May 2026 in the restaurant's
    // zone. The expense dates below are chosen around that day.
    backend.setClock(QDateTime(QDate(2026, 5, 20), QTime(10, 0), QTimeZone("Asia/Kolkata")));
    // Posts an expense for the gas item. Date, amount and vendor are the parts that the filters
    // and totals below depend on.
    auto add = [&](const char *date, const char *amount, const char *vendor) {
        return post(QStringLiteral("expense/expenses/"),
                    {{"item", gas}, {"quantity", "1.00"}, {"amount", amount}, {"expense_date", date}, {"description", ""},
                     {"vendor", vendor}, {"payment_mode", "upi"}},
                    staff);
    };
    const HttpResult e1 = add("2026-05-20", "250.50", "Bharat Gas Agency");
    ASSERT_EQ(e1.status, 201) << e1.body.toStdString();
    EXPECT_EQ(e1.json()["expense"]["amount"], "250.50");
    EXPECT_EQ(e1.json()["expense"]["item_name"], "Gas Cylinder");
    // The back end adds a readable form of the mode that was sent as "upi".
    EXPECT_EQ(e1.json()["expense"]["payment_mode_display"], "UPI");
    ASSERT_EQ(add("2026-05-19", "100.00", "Local").status, 201);
    // Nineteen days before the set date: outside the last 7 days but inside the last 30.
    ASSERT_EQ(add("2026-05-01", "40.00", "Local").status, 201);

    // "+" in a query is a space.
    const HttpResult search = get(QStringLiteral("expense/expenses/?search=bharat+gas"), staff);
    ASSERT_EQ(search.json()["results"].size(), 1u);
    // Both ends of the range count: the expenses of 19 and 20 May are found, the one of 1 May is
    // not.
    const HttpResult range = get(QStringLiteral("expense/expenses/?start_date=2026-05-19&end_date=2026-05-20"), staff);
    EXPECT_EQ(range.json()["results"].size(), 2u);

    // The totals are worked out over more than the page: with two expenses per page, the 30-day
    // sum still holds all three, 250.50 + 100.00 + 40.00 = 390.50.
    TestJson report = get(QStringLiteral("expense/expenses/report/?start_date=2026-05-01&end_date=2026-05-31&page=1&page_size=2"), owner).json();
    EXPECT_EQ(report["today_total_expense"], "250.50");
    EXPECT_EQ(report["yesterday_total_expense"], "100.00");
    // The expenses of 20 and 19 May.
    EXPECT_EQ(report["last_7_days_expense_count"], 2);
    EXPECT_EQ(report["last_30_days_total_expense"], "390.50");
    EXPECT_EQ(report["expenses"].size(), 2u);

    // Refusals leave the list as it was.
    const std::vector<std::pair<TestJson, const char *>> refused = {
        {{{"item", 424242}, {"quantity", "1"}, {"amount", "5"}, {"expense_date", "2026-05-20"}}, "item"},
        {{{"item", gas}, {"quantity", "0"}, {"amount", "5"}, {"expense_date", "2026-05-20"}}, "quantity"},
        {{{"item", gas}, {"quantity", "1"}, {"amount", "-5"}, {"expense_date", "2026-05-20"}}, "amount"},
        {{{"item", gas}, {"quantity", "1"}, {"amount", "5"}, {"expense_date", "20/05/2026"}}, "expense_date"},
        {{{"item", gas}, {"quantity", "1"}, {"amount", "5"}, {"expense_date", "2026-05-20"}, {"payment_mode", "barter"}}, "payment_mode"},
    };
    // Each body is paired with the key that must carry the message. The cases cover an unknown
    // item, a zero quantity, a negative amount, a date in another format and an unknown payment
    // mode.
    for (const auto &[body, field] : refused) {
        const HttpResult r = post(QStringLiteral("expense/expenses/"), body, staff);
        EXPECT_EQ(r.status, 400) << field;
        EXPECT_TRUE(r.json()[field].is_array()) << field << ": " << r.body.toStdString();
    }
    // The three expenses added above and nothing from the refused bodies.
    EXPECT_EQ(get(QStringLiteral("expense/expenses/"), staff).json()["count"], 3);

    // PUT: an omitted key is kept, an empty receipt clears it.
    const qint64 id = e1.json()["expense"]["id"];
    // A receipt is stored first, so that there is something for the next request to clear.
    ASSERT_EQ(backend.call("PUT", QStringLiteral("expense/expenses/%1/").arg(id), {{"receipt_image", "http://r/1.jpg"}}, staff).status, 200);
    const HttpResult cleared = backend.call("PUT", QStringLiteral("expense/expenses/%1/").arg(id), {{"receipt_image", ""}, {"vendor", "Bharat"}}, staff);
    EXPECT_TRUE(cleared.json()["expense"]["receipt_image"].is_null());
    // Neither of the two PUT requests sent an amount, so the one from the creation must still be
    // there.
    EXPECT_EQ(cleared.json()["expense"]["amount"], "250.50");
}

// ------------------------------------------------------------------ staff and organization

TEST_F(BackendApiTest, StaffManagementIsTheOwners)
{
    // The same list is asked for with both tokens, so the role alone makes the difference.
    EXPECT_EQ(get(QStringLiteral("users/?staff=true"), staff).status, 403);
    const HttpResult list = get(QStringLiteral("users/?staff=true"), owner);
    ASSERT_EQ(list.status, 200);
    // The two users that SetUp signs in with: the owner counts as staff too.
    EXPECT_EQ(list.json()["results"].size(), 2u);

    const HttpResult made = post(QStringLiteral("users/"), {{"phone_number", "9555500000"}, {"first_name", "Sita"}, {"role", "admin"}, {"profile_picture", ""}}, owner);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json()["is_active"], true);
    const qint64 id = made.json()["id"];
    // The phone number identifies a user, so a second one with the same number is refused even
    // though the rest is valid.
    const HttpResult dup = post(QStringLiteral("users/"), {{"phone_number", "9555500000"}, {"first_name", "Sita"}, {"role", "admin"}}, owner);
    EXPECT_EQ(dup.status, 400);
    EXPECT_EQ(dup.json()["phone_number"][0], "user with this phone number already exists.");

    const HttpResult edited = backend.call("PUT", QStringLiteral("users/%1/").arg(id), {{"first_name", "Sita"}, {"last_name", "Das"}, {"role", "admin"}, {"profile_picture", ""}}, owner);
    EXPECT_EQ(edited.json()["last_name"], "Das");
    // The owner keeps the owner's role.
    EXPECT_EQ(backend.call("PUT", QStringLiteral("users/1/"), {{"first_name", "Asha"}, {"role", "admin"}}, owner).status, 400);

    // Signs in before the account is switched off, so that a token already handed out can be
    // tested.
    const QString sita = backend.signIn(QStringLiteral("9555500000"));
    ASSERT_FALSE(sita.isEmpty());
    const HttpResult off = post(QStringLiteral("users/%1/deactivate/").arg(id), TestJson::object(), owner);
    EXPECT_EQ(off.json()["is_active"], false);
    // Switching off the account takes effect on the existing token at once, not just at the next
    // sign-in.
    EXPECT_EQ(get(QStringLiteral("users/me/"), sita).status, 401);
    EXPECT_EQ(post(QStringLiteral("users/%1/activate/").arg(id), TestJson::object(), owner).json()["is_active"], true);
    // The same token works again, so it was suspended with the account and not deleted.
    EXPECT_EQ(get(QStringLiteral("users/me/"), sita).status, 200);
    EXPECT_EQ(backend.call("DELETE", QStringLiteral("users/%1/").arg(id), nullptr, owner).status, 204);
    // Deleting is not repeatable: the second request no longer finds the user.
    EXPECT_EQ(backend.call("DELETE", QStringLiteral("users/%1/").arg(id), nullptr, owner).status, 404);
    EXPECT_EQ(post(QStringLiteral("users/"), {{"phone_number", "9555500001"}, {"first_name", "X"}, {"role", "admin"}}, staff).status, 403);
}

TEST_F(BackendApiTest, OrganizationSettingsUpdate)
{
    // Reading the settings is open to staff, while changing them below is not.
    TestJson org = get(QStringLiteral("organization-crud/"), staff).json();
    EXPECT_EQ(org["slug"], "demo");
    // A copy of the stored configuration is changed and sent back, as a client that edits a few
    // settings would do.
    TestJson config = org["config"];
    config["upi_id"] = "new@upi";
    config["tax_included"] = false;
    config["bill_footer"] = "Come back soon";
    config["wallet_cashback_percentage"] = 2.5;
    // The key is missing from the request, yet the answer below must still hold "Counter".
    config.erase("owner_table_narrative");  // kept by the server
    // Empty texts and nulls are mixed on purpose: both are accepted for fields that may be blank.
    TestJson body = {{"organization_name", "Demo Kitchen"}, {"tagline", ""}, {"address", "1 Lake Rd"}, {"state", "Goa"},
                           {"country", "India"}, {"pincode", "403001"}, {"gst_number", ""}, {"pan_number", nullptr},
                           {"max_traffic", 80}, {"config", config}};
    // Both users send the same body, so the 403 cannot be caused by its content.
    EXPECT_EQ(backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), body, staff).status, 403);
    const HttpResult updated = backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), body, owner);
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    TestJson u = updated.json();
    EXPECT_EQ(u["organization_name"], "Demo Kitchen");
    EXPECT_EQ(u["max_traffic"], 80);
    EXPECT_EQ(u["config"]["upi_id"], "new@upi");
    EXPECT_EQ(u["config"]["tax_included"], false);
    EXPECT_EQ(u["config"]["owner_table_narrative"], "Counter");
    EXPECT_TRUE(u["config"]["gst_number"].is_null());
    // The answer to the change and a fresh read must be equal as a whole. This also makes u the
    // reference for the refusals below.
    EXPECT_EQ(get(QStringLiteral("organization-crud/"), owner).json(), u);

    struct Case { const char *what; TestJson body; const char *field; };
    // Each body holds just the bad key, so no other field can cause the refusal. The wrong tax
    // flag is reported under "config" and not under its own name.
    const std::vector<Case> refused = {
        {"pincode", {{"pincode", "12"}}, "pincode"},
        {"gst", {{"gst_number", "NOTAGST"}}, "gst_number"},
        {"blank name", {{"organization_name", " "}}, "organization_name"},
        {"tax flag as text", {{"config", {{"tax_included", "yes"}, {"owner_table_narrative", "Counter"}}}}, "config"},
        {"traffic", {{"max_traffic", "many"}}, "max_traffic"},
    };
    for (const Case &c : refused) {
        const HttpResult r = backend.call("PUT", QStringLiteral("organization-crud/update_organization/"), c.body, owner);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_TRUE(r.json()[c.field].is_array()) << c.what;
    }
    // Comparing the whole document catches any field that a refused request might have changed.
    EXPECT_EQ(get(QStringLiteral("organization-crud/"), owner).json(), u);
    // The next sign-in still reads a valid configuration.
    EXPECT_FALSE(backend.signIn().isEmpty());
}

// ------------------------------------------------------------------ uploads

TEST_F(BackendApiTest, ImageUploadThenDownloadWithoutToken)
{
    // The bytes start with the PNG signature and go on with filler, 3008 bytes in all. No real
    // picture is needed, since the test compares bytes and the content type.
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x42');
    QNetworkAccessManager net;
    // Sends the two parts as multipart form data and waits for the answer. The usual helpers send
    // JSON bodies, so this request is put together with Qt directly.
    auto upload = [&](const QString &token, const QString &path) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart type;
        type.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"type\""));
        type.setBody("product");
        QHttpPart image;
        image.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"image\"; filename=\"paneer_tikka_20261217101500.png\""));
        image.setBody(bytes);
        multi->append(type);
        multi->append(image);
        QNetworkRequest req(backend.apiUrl(QStringLiteral("demo"), path));
        // Without a token the header is left out altogether, which is the case that must give 401.
        if (!token.isEmpty()) req.setRawHeader("Authorization", "Token " + token.toUtf8());
        QNetworkReply *reply = net.post(req, multi);
        // Qt reads the parts while it is sending, so they have to live as long as the reply. As
        // its child they are deleted together with it.
        multi->setParent(reply);
        // A local event loop turns the asynchronous request into a waiting call. The finished
        // signal is delivered while it runs.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Status and body are copied out before the reply is deleted.
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        delete reply;
        return r;
    };
    const HttpResult up = upload(owner, QStringLiteral("upload-image/"));
    ASSERT_EQ(up.status, 201) << up.body.toStdString();
    EXPECT_EQ(up.json()["success"], true);
    const std::string url = up.json()["data"]["url"];
    // The address is given twice in the answer, at the top level and under data, and both must
    // agree.
    EXPECT_EQ(up.json()["url"], url);
    // rfind from position 0 finds the text just at the very start, so this checks that the address
    // begins with the media path.
    EXPECT_EQ(url.rfind(backend.baseUrl().toStdString() + "media/", 0), 0u);

    // Called without headers, so the image has to be served without a token.
    const HttpResult down = httpCall("GET", QUrl(QString::fromStdString(url)));
    ASSERT_EQ(down.status, 200);
    EXPECT_EQ(down.body, bytes);
    EXPECT_EQ(down.header("Content-Length"), QByteArray::number(bytes.size()));
    EXPECT_EQ(down.header("Content-Type"), "image/png");
    EXPECT_EQ(httpCall("GET", QUrl(backend.baseUrl() + QStringLiteral("media/nothing.png"))).status, 404);
    // "%2F" is an encoded slash. Decoded, the name would lead out of the media folder to a file
    // beside it, and the answer must be the same 404 as for a missing image.
    EXPECT_EQ(httpCall("GET", QUrl(backend.baseUrl() + QStringLiteral("media/..%2Fbackend.sqlite"))).status, 404);

    EXPECT_EQ(upload({}, QStringLiteral("upload-image/")).status, 401);
    // The same parts are sent to a route that expects other names, so the form itself is well made
    // and the names cause the refusal.
    const HttpResult menu = upload(owner, QStringLiteral("menu/upload-menu-images/"));
    EXPECT_EQ(menu.status, 400);  // the photos go in "images" parts
    // The last request in the log is this refused upload, so requests are logged whether or not
    // they succeed.
    TestJson logged = backend.requests().back();
    // A plain field is logged with its value and a file with its name.
    EXPECT_EQ(logged["parts"][0]["name"], "type");
    EXPECT_EQ(logged["parts"][0]["value"], "product");
    EXPECT_EQ(logged["parts"][1]["filename"], "paneer_tikka_20261217101500.png");
}

// ------------------------------------------------------------------ transport, faults, hooks

TEST_F(BackendApiTest, MalformedRequestsGetClearErrors)
{
    // Built by hand because the helper takes a JSON value and could not send a body that is not
    // JSON.
    const QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}, {"Authorization", "Token " + owner.toUtf8()}};
    const HttpResult notJson = httpCall("POST", backend.apiUrl(QStringLiteral("demo"), QStringLiteral("tables/")), "{not json", headers);
    EXPECT_EQ(notJson.status, 400);
    EXPECT_TRUE(notJson.json()["detail"].is_string());
    // Valid JSON, but a list where the route needs an object.
    const HttpResult list = httpCall("POST", backend.apiUrl(QStringLiteral("demo"), QStringLiteral("categories/")), "[1,2]", headers);
    EXPECT_EQ(list.status, 400);
    EXPECT_EQ(get(QStringLiteral("categories"), owner).status, 404);  // every path ends in "/"
    EXPECT_EQ(get(QStringLiteral("no-such-thing/"), owner).status, 404);
    // Numbers stand where texts belong, in temp_id and in product_name. The answer has to be a 400
    // and not a server error.
    const HttpResult wrongTypes = post(QStringLiteral("menu/bulk-update/"), {{"products", {{{"action", "create"}, {"temp_id", 5}, {"data", {{"product_name", 7}}}}}}}, owner);
    EXPECT_EQ(wrongTypes.status, 400);
    // The header announces the boundary "xyz", which does not occur in the body, so no part can be
    // found.
    const HttpResult badMultipart = httpCall("POST", backend.apiUrl(QStringLiteral("demo"), QStringLiteral("upload-image/")), "garbage",
                                             {{"Content-Type", "multipart/form-data; boundary=xyz"}, {"Authorization", "Token " + owner.toUtf8()}});
    EXPECT_EQ(badMultipart.status, 400);
    EXPECT_EQ(get(QStringLiteral("users/me/"), owner).status, 200);  // still serving
}

TEST_F(BackendApiTest, FaultsDelaysAndTheRequestLog)
{
    // Removes the sign-ins from SetUp, so that the first log entry below is the faulted request.
    backend.clearRequests();
    // The fault applies to one path and is used up after a single request.
    backend.addFault({{"path", "orders/101/update_status/"}, {"status", 500}, {"body", {{"detail", "boom"}}}, {"times", 1}});
    const HttpResult faulted = post(QStringLiteral("orders/101/update_status/"), {{"status", "accepted"}}, owner);
    EXPECT_EQ(faulted.status, 500);
    EXPECT_EQ(faulted.json()["detail"], "boom");
    // No order was made in this test, so 404 is the real answer. It shows that the fault answered
    // just once and hid the route for that one request.
    EXPECT_EQ(post(QStringLiteral("orders/101/update_status/"), {{"status", "accepted"}}, owner).status, 404);  // fault used up

    // Without a status the fault only delays: the request still gets its normal 200.
    backend.addFault({{"path", "users/me/"}, {"method", "GET"}, {"delay_ms", 300}, {"times", 1}});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(get(QStringLiteral("users/me/"), owner).status, 200);
    // The limit is 50 ms below the delay, to allow for coarse timers.
    EXPECT_GE(timer.elapsed(), 250);

    backend.addFault({{"path", "categories/"}, {"never_answer", true}, {"times", 1}});
    // The last argument limits the wait to 800 ms, without which this call could wait far longer
    // for an answer that does not come.
    const HttpResult silent = httpCall("GET", backend.apiUrl(QStringLiteral("demo"), QStringLiteral("categories/")), {},
                                       {{"Authorization", "Token " + owner.toUtf8()}}, 800);
    // Status 0 stands for no HTTP answer at all.
    EXPECT_EQ(silent.status, 0);

    get(QStringLiteral("expense/expenses/?search=a+b&item=3"), owner);
    TestJson log = backend.requests();
    ASSERT_GE(log.size(), 4u);
    // The faulted request is in the log too, with its method, path, body and headers.
    const TestJson &first = log[0];
    EXPECT_EQ(first["method"], "POST");
    EXPECT_EQ(first["path"], "orders/101/update_status/");
    EXPECT_EQ(first["json"]["status"], "accepted");
    // Header names are logged in lower case, whatever the client wrote.
    EXPECT_EQ(first["headers"]["authorization"], "Token " + owner.toStdString());
    const TestJson &last = log.back();
    // The query is logged as a list of pairs, which keeps its order. The plus sign is already
    // decoded to a blank, and the number stays a text.
    EXPECT_EQ(last["query"], TestJson::array({TestJson::array({"search", "a b"}), TestJson::array({"item", "3"})}));
}

TEST_F(BackendApiTest, AnswerBeforeWriteStillWrites)
{
    // In this mode the answer may come before the document is in Firestore, so a client can know
    // the order number before it can read the order.
    backend.setAnswerBeforeWrite(true);
    const HttpResult bill = post(QStringLiteral("orders/quick_bill/"), {{"items", {{{"product_id", 9}}}}, {"walk_in", true}}, owner);
    ASSERT_EQ(bill.status, 201);
    // The document may arrive a little later, so it is asked for every 20 ms for up to 10 seconds
    // instead of once.
    QElapsedTimer timer;
    timer.start();
    while (!fs.get(QStringLiteral("orders/demo/orders/101")) && timer.elapsed() < 10000) QThread::msleep(20);
    // Decides the test after the waiting: the loop also ends when the time is up, and then the
    // document is still missing.
    EXPECT_TRUE(fs.get(QStringLiteral("orders/demo/orders/101")).has_value());
}

}  // namespace

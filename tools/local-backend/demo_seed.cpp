// The demo restaurant created by --seed demo.
#include "backend_api.h"

#include <cstdio>

namespace quorvel::backend {

namespace {

// Used both for the user records and for the sign-in hint printed at the end, so the two cannot
// drift apart.
constexpr const char *kOwnerPhone = "9876543210";
constexpr const char *kStaffPhone = "9123456780";

}  // namespace

// Creates the demo restaurant once and prints how to sign in on every successful run. All records
// go between one begin() and one commit(), and a failed commit returns false without printing the
// hint. If an organization with the slug "demo" exists, nothing is added or refreshed, so edits to
// the lists below do not reach a store that was already seeded.
bool BackendApi::seedDemo()
{
    // The slug decides, not the display name, so a renamed demo restaurant is still found. Each
    // organization record must have a "slug", because the lookup is on a const object.
    const auto existing = m_store->list(QStringLiteral("organizations"), [](const Json &o) { return o["slug"] == "demo"; });
    if (existing.empty()) {
        m_store->begin();
        Json details = {{"address", "12 MG Road"}, {"state", "Karnataka"}, {"country", "India"}, {"pincode", "560001"},
                        {"gst_number", "29ABCDE1234F1Z5"}, {"pan_number", "ABCDE1234F"}};
        // Created inside the transaction. The fields set below change only this local copy until
        // the put() that follows.
        Json org = createOrganization(QStringLiteral("Demo"), details);
        org["organization_name"] = "Quorvel Demo Kitchen";
        org["tagline"] = "Fresh food, fast";
        org["config"]["upi_id"] = "demokitchen@upi";
        m_store->put(QStringLiteral("organizations"), org);
        const qint64 orgId = org["id"].get<qint64>();
        // Read once, so all the records below carry the same creation time.
        const QString now = nowText();

        const QString users = QStringLiteral("users");
        m_store->put(users, Json{{"id", m_store->nextId(users)}, {"organization", orgId}, {"phone_number", kOwnerPhone},
                                 {"first_name", "Asha"}, {"last_name", "Rao"}, {"role", "owner"}, {"is_active", true},
                                 {"profile_picture", ""}, {"created_on", str(now)}});
        // The account the printed hint calls staff has the role "admin".
        m_store->put(users, Json{{"id", m_store->nextId(users)}, {"organization", orgId}, {"phone_number", kStaffPhone},
                                 {"first_name", "Ravi"}, {"last_name", "Kumar"}, {"role", "admin"}, {"is_active", true},
                                 {"profile_picture", ""}, {"created_on", str(now)}});

        const QString categories = QStringLiteral("categories");
        // Keeps the new ids by name, so that the menu below can refer to categories by their text.
        std::map<std::string, qint64> categoryIds;
        int order = 10;
        for (const char *name : {"Starters", "Main Course", "Breads", "Beverages"}) {
            const qint64 id = m_store->nextId(categories);
            categoryIds[name] = id;
            m_store->put(categories, Json{{"id", id}, {"organization", orgId}, {"category_name", name}, {"order", order}, {"is_active", true}});
            order += 10;
        }

        struct Portion { const char *label; const char *type; double price; };
        // The category must be spelled exactly as in the list above. The id is looked up with
        // operator[], which would quietly add an unknown name with id 0 and file the product under
        // that.
        struct Item { const char *name; const char *category; const char *food; bool featured; std::vector<Portion> portions; };
        const std::vector<Item> menu = {
            {"Paneer Tikka", "Starters", "veg", true, {{"Half", "half", 160}, {"Full", "full", 280}}},
            {"Chicken 65", "Starters", "non_veg", false, {{"Half", "half", 180}, {"Full", "full", 320}}},
            {"Egg Bhurji", "Starters", "contains_egg", false, {{"regular", "full", 120}}},
            {"Dal Makhani", "Main Course", "veg", true, {{"regular", "full", 220}}},
            {"Butter Chicken", "Main Course", "non_veg", true, {{"Half", "half", 240}, {"Full", "full", 420}}},
            {"Veg Biryani", "Main Course", "veg", false, {{"regular", "full", 200}}},
            {"Butter Naan", "Breads", "veg", false, {{"regular", "full", 45}}},
            {"Tandoori Roti", "Breads", "veg", false, {{"regular", "full", 25}}},
            {"Masala Chai", "Beverages", "veg", false, {{"regular", "full", 30}}},
            {"Sweet Lassi", "Beverages", "veg", false, {{"regular", "full", 70}}},
        };
        const QString products = QStringLiteral("products");
        std::map<std::string, int> orderInCategory;
        for (const Item &item : menu) {
            // Variants are stored inside their product, with ids drawn from a counter of their
            // own. Their order restarts at 0 per product: for Paneer Tikka, Half is 0 and Full is
            // 1.
            Json variants = Json::array();
            int vOrder = 0;
            for (const Portion &p : item.portions)
                variants.push_back(Json{{"id", m_store->nextId(QStringLiteral("variants"))}, {"label", p.label}, {"price", p.price},
                                        {"discount_price", nullptr}, {"product_type", p.type}, {"is_available", true}, {"order", vOrder++}});
            // A category seen for the first time starts at 0, so the first product gets 10. Paneer
            // Tikka, Chicken 65 and Egg Bhurji get 10, 20 and 30; Dal Makhani, in the next
            // category, begins at 10 again.
            int &o = orderInCategory[item.category];
            o += 10;
            m_store->put(products, Json{{"id", m_store->nextId(products)}, {"organization", orgId}, {"product_name", item.name},
                                        {"description", ""}, {"food_type", item.food}, {"is_featured_product", item.featured},
                                        {"is_available", true}, {"order", o}, {"gst_percentage", 5.0},
                                        {"category_ids", Json::array({categoryIds[item.category]})}, {"variants", variants},
                                        {"images", Json::array()}, {"created_on", str(now)}});
        }

        const QString tables = QStringLiteral("tables");
        std::vector<qint64> tableIds;
        // One entry per table, read as capacities[n - 1], so the array and the loop bound of 6
        // must change together.
        const int capacities[] = {2, 4, 4, 6, 2, 8};
        for (int n = 1; n <= 6; ++n) {
            const qint64 id = m_store->nextId(tables);
            tableIds.push_back(id);
            // Padded to two digits: table 1 is "01", with the narrative "Table 01".
            const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            m_store->put(tables, Json{{"id", id}, {"organization", orgId}, {"table_number", str(number)},
                                      {"table_narrative", str(QStringLiteral("Table ") + number)}, {"capacity", capacities[n - 1]},
                                      {"table_info", n == 6 ? Json("Near the window") : Json(nullptr)}, {"table_image", nullptr},
                                      {"created_on", str(now)}, {"updated_on", str(now)}});
        }

        const QString reservations = QStringLiteral("reservations");
        // Bookings are placed relative to the back end's clock at seeding time, so they lie ahead
        // then but are not moved on later starts.
        const QDateTime t = m_clock.now();
        struct Booking { int table; int hoursAhead; const char *who; int guests; const char *requests; bool confirmed; };
        // The table is its number counted from 1, turned into an id through tableIds[table - 1].
        // The parties fit: 5 guests at table 4, which seats 6, and 3 at table 2, which seats 4.
        for (const Booking &bk : {Booking{4, 3, "Meera Iyer", 5, "Birthday cake at 9", true},
                                  Booking{2, 26, "Arjun Shah", 3, "", false}}) {
            // Each booking lasts 7200 seconds. Seeded at 10:00, the first runs from 13:00 to 15:00
            // the same day, the second from 12:00 to 14:00 the next day. Both ends are stored in
            // UTC.
            const QDateTime from = t.addSecs(bk.hoursAhead * 3600);
            m_store->put(reservations, Json{{"id", m_store->nextId(reservations)}, {"organization", orgId},
                                            {"table_ids", Json::array({tableIds[bk.table - 1]})}, {"user", bk.who},
                                            {"reservation_from", str(BackendClock::utcIso(from))},
                                            {"reservation_till", str(BackendClock::utcIso(from.addSecs(7200)))},
                                            {"customer_count", bk.guests},
                                            {"special_requests", *bk.requests ? Json(bk.requests) : Json(nullptr)},
                                            {"reservation_confirmed", bk.confirmed}, {"created_on", str(now)}, {"updated_on", str(now)}});
        }

        const QString items = QStringLiteral("expense_items");
        // These items start without a category, so the category and its name are both null.
        for (const auto &[name, unit] : std::vector<std::pair<const char *, const char *>>{
                 {"Vegetables", "kg"}, {"Milk", "litre"}, {"Gas Cylinder", "piece"}, {"Paneer", "kg"}}) {
            m_store->put(items, Json{{"id", m_store->nextId(items)}, {"organization", orgId}, {"name", name}, {"measurement_unit", unit},
                                     {"category", nullptr}, {"category_name", nullptr}, {"created_on", str(now)}, {"updated_on", str(now)}});
        }
        // Until this succeeds the restaurant does not count as created, which is why the success
        // line comes after it.
        if (!m_store->commit()) {
            std::fprintf(stderr, "❌ the demo restaurant could not be stored\n");
            return false;
        }
        std::printf("🔍 Debug: demo restaurant created\n");
    }
    std::printf("Demo restaurant \"Quorvel Demo Kitchen\" (slug demo):\n"
                "  sign in as the owner with phone %s, or as staff with %s;\n"
                "  the one-time code is printed here after \"One-time code for <phone>:\".\n",
                kOwnerPhone, kStaffPhone);
    // Output to a pipe or a file is held in a buffer, so without this the sign-in hint could stay
    // unseen while the server runs.
    std::fflush(stdout);
    return true;
}

}  // namespace quorvel::backend

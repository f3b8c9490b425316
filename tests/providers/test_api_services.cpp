// Every back-end service, exercised against the local back end over HTTP:
// what was sent (method, path, query, body) and how the answer is shaped.
#include "app/api/api_client.h"
#include "app/api/auth_service.h"
#include "app/api/category_service.h"
#include "app/api/customer_service.h"
#include "app/api/expense_service.h"
#include "app/api/image_picker.h"
#include "app/api/menu_service.h"
#include "app/api/menu_upload_service.h"
#include "app/api/order_service.h"
#include "app/api/organization_service.h"
#include "app/api/staff_service.h"
#include "app/api/table_management_service.h"
#include "app/api/user_service.h"
#include "app/utils/app_exception.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QImage>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Fixture for services that talk to the running back end. The back end is shared by the whole
// process, so the request log and the injected faults are emptied around each test, while records
// created by earlier tests may still be there.
class ApiServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no request is
        // tried against a back end that did not start.
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        // Cleared after signing in, so the log read by lastRequest starts with what the test body
        // itself sends.
        sharedBackend().clearRequests();
        sharedBackend().clearFaults();
    }
    void TearDown() override { sharedBackend().clearFaults(); }

    // Takes the newest matching entry, since a test may call the same path several times. With no
    // match it gives a null value, which is how a test tells "nothing was sent" from "an empty
    // body was sent".
    static TestJson lastRequest(const QString &path, const QByteArray &method = {})
    {
        const TestJson all = requestsTo(path, method);
        return all.empty() ? TestJson() : all.back();
    }
    // Keys come in the order in which the object holds them. The expected lists are not
    // alphabetical, so comparing against them checks both which fields are sent and the order in
    // which they are written.
    static std::vector<std::string> keysOf(const TestJson &object)
    {
        std::vector<std::string> keys;
        for (auto it = object.begin(); it != object.end(); ++it)
            keys.push_back(it.key());
        return keys;
    }
};

// Stands in for the file dialog: it returns the list it was built with, whole, so any limit on the
// number of images has to come from the code under test.
class FixedPicker : public ImagePicker {
public:
    explicit FixedPicker(QStringList files) : m_files(std::move(files)) {}
    QStringList pickImages() override { return m_files; }

private:
    QStringList m_files;
};

// Writes four leading bytes and lets resize set the exact length, so a size of 10 MB plus one byte
// is made without building that much data in memory. A size below 4 would cut the leading bytes.
QString writeFile(const QString &dir, const QString &name, qint64 size)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("\xFF\xD8\xFF\xE0", 4));
    f.resize(size);
    return path;
}

}  // namespace

TEST_F(ApiServices, AuthServiceSignsInAndHandsTheTokenToTheClient)
{
    // Starts without a token, so the one found in the client after the login can only have come
    // from the login.
    signOutClient();
    AuthService auth;
    const QString phone = QStringLiteral("9876543210");
    const Json sent = await(auth.sendOtpForNewOrganization(phone));
    ASSERT_TRUE(sent.contains("nonce"));
    // The code is read from the back end itself, which plays the part of the message sent to the
    // phone.
    const QString code = sharedBackend().latestCode(phone);
    ASSERT_FALSE(code.isEmpty());
    const Json verified = await(auth.verifyOtpForOrganization(toQString(sent["nonce"]), code, phone));
    ASSERT_TRUE(verified["user"].is_array());

    // The nonce is handed on step by step: the answer to sending gives the one for verifying, and
    // the answer to verifying gives the one for logging in. Passing the first nonce here would
    // skip the link this test follows.
    const Json login = await(auth.loginToOrganization(QStringLiteral("dev-1"), QStringLiteral("POS1"),
                                                      QStringLiteral("windows"), toQString(verified["nonce"]), 1, phone));
    ASSERT_TRUE(login["token"].is_string());
    EXPECT_EQ(globalApiClient().token(), toQString(login["token"]));
    const TestJson body = lastRequest(QStringLiteral("organizations/login/"))["json"];
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"phone_number", "organization_id", "nonce", "device_id",
                                                       "device_name", "device_type"}));
    EXPECT_TRUE(body["organization_id"].is_number_integer());
    // The login is sent with the slug "_" although the fixture chose "demo", as it comes before an
    // organization is in use. The slug is therefore set again before the next request.
    EXPECT_EQ(lastRequest(QStringLiteral("organizations/login/"))["slug"], "_");

    // The very next request carries the handed-over token.
    globalApiClient().setOrganizationSlug(QStringLiteral("demo"));
    await(UserService().getCurrentUser());
    EXPECT_EQ(lastRequest(QStringLiteral("users/me/"))["headers"]["authorization"],
              "Token " + login["token"].get<std::string>());

    await(auth.logout(QStringLiteral("dev-1")));
    EXPECT_EQ(lastRequest(QStringLiteral("organizations/logout/"))["json"], TestJson({{"device_id", "dev-1"}}));
}

// The request leaves several optional members unset, such as the last name. They must be missing
// from the body altogether, not sent as null or empty text, which is why the exact key list is
// compared.
TEST_F(ApiServices, AuthServiceOnboardsWithOnlyTheGivenOptionalValues)
{
    signOutClient();
    AuthService auth;
    const QString phone = QStringLiteral("9000000001");
    const Json sent = await(auth.sendOtpForNewOrganization(phone));
    const Json verified = await(auth.verifyOtpForOrganization(toQString(sent["nonce"]), sharedBackend().latestCode(phone), phone));
    AuthService::OnboardingRequest r;
    // The surrounding spaces are deliberate input: the body must hold the name exactly as typed,
    // so trimming is not the service's job.
    r.organizationName = QStringLiteral("  Chai Point ");
    r.phoneNumber = phone;
    r.nonce = toQString(verified["nonce"]);
    r.deviceId = QStringLiteral("dev-2");
    r.deviceName = QStringLiteral("POS2");
    r.deviceType = QStringLiteral("windows");
    r.firstName = QStringLiteral("Meena");
    r.country = QStringLiteral("India");
    const Json answer = await(auth.completeOrganizationRegistration(r));
    ASSERT_TRUE(answer["token"].is_string());
    EXPECT_EQ(globalApiClient().token(), toQString(answer["token"]));
    const TestJson body = lastRequest(QStringLiteral("organizations/onboard/"))["json"];
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"organization_name", "phone_number", "nonce", "first_name",
                                                       "country", "device_id", "device_name", "device_type"}));
    EXPECT_EQ(body["organization_name"], "  Chai Point ");
}

TEST_F(ApiServices, UserAndStaffServices)
{
    UserService users;
    const Json me = await(users.getCurrentUser());
    EXPECT_EQ(me["phone_number"], "9876543210");
    // An empty picture is a value of its own: it goes out as "" and the key stays in the body.
    await(users.updateCurrentUser(QStringLiteral("Asha"), QStringLiteral("R"), QString()));
    EXPECT_EQ(lastRequest(QStringLiteral("users/update_me/"), "PUT")["json"],
              TestJson({{"first_name", "Asha"}, {"last_name", "R"}, {"profile_picture", ""}}));

    StaffService staff;
    // The std::nullopt value leaves its field out, so last_name is missing from the expected keys.
    // The update further down passes empty text instead, and there last_name is present.
    const Json created = await(staff.createStaff(QStringLiteral("Kiran"), std::nullopt, QStringLiteral("9111111111"), QString()));
    EXPECT_EQ(keysOf(lastRequest(QStringLiteral("users/"), "POST")["json"]),
              (std::vector<std::string>{"phone_number", "first_name", "role", "profile_picture"}));
    const int64_t id = created["id"].get<int64_t>();
    const Json list = await(staff.getStaff());
    ASSERT_TRUE(list.is_array());
    // Looks for the new id instead of comparing the list's length, because the shared back end
    // also holds other staff.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [id](const Json &m) { return m["id"] == id; }));
    const TestJson getStaff = lastRequest(QStringLiteral("users/"), "GET");
    // The log keeps a query as a list of name and value pairs, so the flag appears as the text
    // "true" and not as a boolean.
    EXPECT_EQ(getStaff["query"], TestJson::parse(R"([["staff","true"]])"));

    await(staff.updateStaff(QStringLiteral("Kiran"), QString(), QString(), id));
    EXPECT_EQ(keysOf(lastRequest(QStringLiteral("users/%1/").arg(id), "PUT")["json"]),
              (std::vector<std::string>{"first_name", "last_name", "role", "profile_picture"}));
    await(staff.deactivateStaff(id));
    await(staff.activateStaff(id));
    // Activation has nothing to say beyond its path, yet an empty JSON object must be sent as the
    // body.
    EXPECT_EQ(lastRequest(QStringLiteral("users/%1/activate/").arg(id))["json"], TestJson::object());
    await(staff.deleteStaff(id));
    EXPECT_FALSE(lastRequest(QStringLiteral("users/%1/").arg(id), "DELETE").is_null());

    // {"results": null} is an empty staff list.
    sharedBackend().addFault({{"path", "users/"}, {"method", "GET"}, {"status", 200}, {"body", R"({"results": null})"}, {"times", 1}});
    EXPECT_TRUE(await(staff.getStaff()).empty());
}

// Covers both ways of reading the organization. The forced read adds a "_t" parameter and a
// no-cache header, the plain read has an empty query. Just the name of "_t" is compared, its value
// being left open.
TEST_F(ApiServices, OrganizationServiceForcedReadAndUpdateBody)
{
    OrganizationService orgs;
    const Json record = await(orgs.getOrganization(true));
    EXPECT_EQ(record["slug"], "demo");
    const TestJson get = lastRequest(QStringLiteral("organization-crud/"), "GET");
    ASSERT_EQ(get["query"].size(), 1u);
    EXPECT_EQ(get["query"][0][0], "_t");
    EXPECT_EQ(get["headers"]["cache-control"], "no-cache, no-store, must-revalidate");
    await(orgs.getOrganization(false));
    EXPECT_TRUE(lastRequest(QStringLiteral("organization-crud/"), "GET")["query"].empty());

    OrganizationService::Update u;
    u.organizationName = QStringLiteral("Quorvel Demo Kitchen");
    u.tagline = QStringLiteral("Fresh");
    // The configuration just read is sent back unchanged, so the update does not replace it with
    // something else.
    u.config = record["config"];
    await(orgs.updateOrganization(u));
    const TestJson body = lastRequest(QStringLiteral("organization-crud/update_organization/"))["json"];
    // Members left unset, such as the address, are still sent, as null. This differs from
    // onboarding, where unset values are dropped from the body.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"organization_name", "tagline", "address", "state", "country",
                                                       "pincode", "gst_number", "pan_number", "config"}));
    EXPECT_TRUE(body["address"].is_null());
}

TEST_F(ApiServices, OrderAndCustomerServices)
{
    const Json products = await(MenuService().getProducts());
    ASSERT_FALSE(products.empty());
    // A bill line is identified by the id of a variant, although the field that carries it is
    // called product_id. Using the product's own id here would name a different record.
    const Json variantId = products[0]["variants"][0]["id"];

    OrderService orders;
    OrderService::QuickBill bill;
    bill.items = Json::array({{{"product_id", variantId}, {"quantity", 2}, {"notes", ""}}});
    bill.walkIn = true;
    bill.tableNarrative = QStringLiteral("Counter");
    const Json answer = await(orders.generateQuickBill(bill));
    EXPECT_TRUE(answer.contains("order_id") || answer.contains("id")) << answer.dump();
    const TestJson body = lastRequest(QStringLiteral("orders/quick_bill/"))["json"];
    // The bill sets neither a discount nor an order type, yet both keys are expected, so the
    // service writes them on its own. Nothing about a customer is sent for this walk-in bill.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"items", "discount", "walk_in", "table_narrative", "order_type"}));

    const Json report = await(orders.getOrdersReport(QStringLiteral("2020-01-01"), QStringLiteral("2030-01-01"), 1));
    EXPECT_TRUE(report.is_object());
    // The page is passed as a number and arrives as the text "1", because query values are text.
    EXPECT_EQ(lastRequest(QStringLiteral("orders/report/"))["query"],
              TestJson::parse(R"([["start_date","2020-01-01"],["end_date","2030-01-01"],["page","1"]])"));

    CustomerService customers;
    // The same phone number is used twice. The second call must not throw: it answers with
    // customer_exists set to true, a message, and the first name given in that second call, "Guest
    // Again", not the "Guest One" stored first.
    await(customers.createCustomer(QStringLiteral("Guest One"), QStringLiteral("9222222222")));
    const Json again = await(customers.createCustomer(QStringLiteral("Guest Again"), QStringLiteral("9222222222")));
    EXPECT_EQ(again["customer_exists"], true);
    EXPECT_EQ(again["message"], "Customer already exists");
    EXPECT_EQ(again["first_name"], "Guest Again");
}

TEST_F(ApiServices, MenuAndCategoryServices)
{
    CategoryService categories;
    const Json created = await(categories.createCategory(QStringLiteral("Desserts")));
    // The creation body holds the name and the active flag and no order.
    EXPECT_EQ(lastRequest(QStringLiteral("categories/"), "POST")["json"],
              TestJson({{"category_name", "Desserts"}, {"is_active", true}}));
    const int64_t id = created["id"].get<int64_t>();
    await(categories.updateCategory(id, QStringLiteral("Sweets")));
    const Json list = await(categories.getCategories());
    // Matching on "Sweets" shows that the rename reached the back end, since the category was
    // created as "Desserts".
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const Json &c) { return c["category_name"] == "Sweets"; }));
    await(categories.deleteCategory(id));

    MenuService menu;
    const Json products = await(menu.getProducts());
    ASSERT_GE(products.size(), 2u);
    // The category list is empty and must be left out of the body, so "products" is the single key
    // expected. The order values are spaced and reversed: 20 for the first product, 10 for the
    // second.
    await(menu.bulkReorder(Json::array(), Json::array({{{"id", products[0]["id"]}, {"order", 20}},
                                                       {{"id", products[1]["id"]}, {"order", 10}}})));
    EXPECT_EQ(keysOf(lastRequest(QStringLiteral("menu/bulk-reorder/"))["json"]), (std::vector<std::string>{"products"}));

    // {"results": null} is no product list at all.
    sharedBackend().addFault({{"path", "products/"}, {"status", 200}, {"body", R"({"results": null})"}, {"times", 1}});
    // The same answer counts as an empty list for staff but as a failure for products, so the two
    // services must not share one rule for a null result list.
    EXPECT_ANY_THROW(await(menu.getProducts()));
}

TEST_F(ApiServices, MenuUploadServiceSendsOneMultipartPerBatch)
{
    const QString dir = makeScratchDir(QStringLiteral("menu-upload"));
    const QString a = writeFile(dir, QStringLiteral("a.jpg"), 2048);
    const QString b = writeFile(dir, QStringLiteral("b.jpg"), 1024);
    MenuService menu;
    // The paths are passed to the upload directly, so the picker is there just to satisfy the
    // constructor and has nothing to offer.
    FixedPicker picker({});
    MenuUploadService upload(menu, picker);
    await(upload.uploadMenuImages({a, b}, false, 5));
    const TestJson request = lastRequest(QStringLiteral("menu/upload-menu-images/"));
    ASSERT_FALSE(request.is_null());
    std::vector<std::string> names;
    // Form fields and files are logged together as parts. Names are collected for counting,
    // because the file part repeats: two photos in one request give two parts named "images",
    // while a setting such as create_categories appears once.
    for (const TestJson &part : request["parts"]) {
        names.push_back(part["name"]);
        if (part["name"] == "gst_percentage") {
            // The whole number 5 is written with a decimal place, following the rule of
            // MenuService::decimalText.
            EXPECT_EQ(part["value"], "5.0");
        }
        if (part["name"] == "tax_included") {
            EXPECT_EQ(part["value"], "false");
        }
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "images"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "create_categories"), 1);
}

// Uses a plain test without the fixture: validation, picking and number text need files on disk
// but no back end.
TEST(MenuUploadServiceRules, ValidationPickingAndDecimalText)
{
    const QString dir = makeScratchDir(QStringLiteral("menu-validate"));
    const QString ok = writeFile(dir, QStringLiteral("ok.jpg"), 100);
    // The limit is inclusive. 10 * 1024 * 1024 is 10485760 bytes and is accepted, while 10485761
    // bytes is refused.
    const QString exact = writeFile(dir, QStringLiteral("exact.jpg"), 10 * 1024 * 1024);
    const QString big = writeFile(dir, QStringLiteral("big.jpg"), 10 * 1024 * 1024 + 1);
    EXPECT_TRUE(MenuUploadService::validateImages({ok, exact}));
    // One unsuitable file refuses the whole selection, even when the other file is fine. A missing
    // file has the same effect, and so does an empty selection, which must not count as "nothing
    // wrong".
    EXPECT_FALSE(MenuUploadService::validateImages({ok, big}));
    EXPECT_FALSE(MenuUploadService::validateImages({ok, QDir(dir).filePath("missing.jpg")}));
    EXPECT_FALSE(MenuUploadService::validateImages({}));

    QStringList twelve;
    // Twelve files are offered, two more than are kept. They are real pictures written by QImage,
    // unlike the padded files above.
    for (int i = 0; i < 12; ++i) {
        twelve << QDir(dir).filePath(QStringLiteral("p%1.png").arg(i));
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(twelve.back()));
    }
    MenuService menu;
    FixedPicker picker(twelve);
    // The first ten are kept in their picked order and the surplus is dropped without an error.
    EXPECT_EQ(MenuUploadService(menu, picker).pickMultipleImages(), twelve.mid(0, 10));

    // The text must never use an exponent and must show at least one decimal: 18 becomes "18.0",
    // 5e-4 becomes "0.0005", and 1e22 is written out as a 1 with 22 zeros before ".0". A general
    // number format would switch to exponents for the last two.
    const std::pair<double, const char *> cases[] = {{5, "5.0"}, {12.5, "12.5"}, {18, "18.0"}, {0, "0.0"}, {0.1, "0.1"},
                                                     {100000, "100000.0"}, {2e5, "200000.0"}, {5e-4, "0.0005"}, {1e22, "10000000000000000000000.0"}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(MenuService::decimalText(value), QString::fromLatin1(text));
}

TEST_F(ApiServices, ExpenseServiceQueriesAndShapes)
{
    ExpenseService expenses(globalApiClient());
    // The empty first argument is the measurement unit. It is replaced by "other" before sending,
    // as the request body below shows, so the default does not depend on the back end.
    const ExpenseItem item = await(expenses.createExpenseItem(QString(), QStringLiteral("Tandoor charcoal")));
    EXPECT_EQ(item.measurementUnit, "other");
    EXPECT_EQ(lastRequest(QStringLiteral("expense/items/"), "POST")["json"],
              TestJson({{"name", "Tandoor charcoal"}, {"measurement_unit", "other"}}));
    const ExpenseItem renamed = await(expenses.updateExpenseItem(item.id, Json{{"name", "Charcoal sack"}}));
    EXPECT_EQ(renamed.name, "Charcoal sack");
    const QList<ExpenseItem> items = await(expenses.getExpenseItems(QStringLiteral("Charcoal")));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const ExpenseItem &i) { return i.id == item.id; }));
    EXPECT_EQ(lastRequest(QStringLiteral("expense/items/"), "GET")["query"], TestJson::parse(R"([["search","Charcoal"]])"));

    // Quantity and amount travel as decimal text and come back as numbers: "950.00" is read into
    // 950.0.
    const Json body = {{"item", item.id}, {"quantity", "1.00"}, {"amount", "950.00"}, {"expense_date", "2025-03-01"},
                       {"description", ""}, {"vendor", "HP Gas"}, {"payment_mode", "upi"}};
    const Expense created = await(expenses.createExpense(body));
    EXPECT_DOUBLE_EQ(created.amount, 950.0);
    // The update repeats every field of the expense and changes just the amount, from 950.00 to
    // 900.00.
    const Expense updated = await(expenses.updateExpense(created.id, Json{{"item", item.id}, {"quantity", "1.00"},
                                                                         {"amount", "900.00"}, {"expense_date", "2025-03-01"},
                                                                         {"description", ""}, {"vendor", "HP Gas"},
                                                                         {"payment_mode", "upi"}}));
    EXPECT_DOUBLE_EQ(updated.amount, 900.0);

    // No filters and an empty search: no query at all.
    await(expenses.getExpenses({}));
    EXPECT_TRUE(lastRequest(QStringLiteral("expense/expenses/"), "GET")["query"].empty());
    // A search that is present but empty must behave like no search, so no bare "search" parameter
    // is sent.
    ExpenseService::Filters empty;
    empty.search = QString();
    await(expenses.getExpenses(empty));
    EXPECT_TRUE(lastRequest(QStringLiteral("expense/expenses/"), "GET")["query"].empty());
    // The values are given by position: item, payment mode, start date, end date, search. The
    // query must keep this order, which the indexed checks below rely on.
    ExpenseService::Filters all{item.id, QStringLiteral("upi"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"),
                                QStringLiteral("HP Gas")};
    const QList<Expense> found = await(expenses.getExpenses(all));
    // The item was created in this test and has one expense, so filtering by its id gives exactly
    // one match even if other expenses exist.
    EXPECT_EQ(found.size(), 1);
    const TestJson query = lastRequest(QStringLiteral("expense/expenses/"), "GET")["query"];
    ASSERT_EQ(query.size(), 5u);
    EXPECT_EQ(query[0][0], "item");
    EXPECT_EQ(query[1][0], "payment_mode");
    EXPECT_EQ(query[2][0], "start_date");
    EXPECT_EQ(query[3][0], "end_date");
    EXPECT_EQ(query[4], TestJson::array({"search", "HP Gas"}));

    // The empty end date is dropped from the query, while page "1" is added although the call does
    // not pass it.
    const ExpenseReport report = await(expenses.getExpenseReport(QStringLiteral("2025-03-01"), QString(), 10));
    EXPECT_EQ(lastRequest(QStringLiteral("expense/expenses/report/"))["query"],
              TestJson::parse(R"([["start_date","2025-03-01"],["page","1"],["page_size","10"]])"));
    EXPECT_GE(report.expenses.size(), 1);

    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"status", 200}, {"body", "[]"}, {"times", 1}});
    // A successful status with the wrong shape must still fail. If the call returns, ADD_FAILURE
    // records that and the test goes on; an exception of another type is not caught here and fails
    // the test.
    try {
        await(expenses.getExpenseReport(QString(), QString(), 10));
        ADD_FAILURE() << "a list is not a report";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), "Invalid response format");
    }
}

TEST_F(ApiServices, TableManagementServiceNeverFails)
{
    TableManagementService tables(globalApiClient());
    // Here the outcome is reported in the answer's "success" member instead of by an exception.
    // The empty second argument adds no field to the body, so three keys are expected.
    const Json created = await(tables.createTable(4, QString(), QStringLiteral("Window"), QStringLiteral("41")));
    EXPECT_EQ(created["success"], true) << created.dump();
    EXPECT_TRUE(created["message"].is_string());
    EXPECT_EQ(keysOf(lastRequest(QStringLiteral("tables/"), "POST")["json"]),
              (std::vector<std::string>{"table_number", "capacity", "table_info"}));

    sharedBackend().addFault({{"path", "tables/"}, {"status", 400}, {"body", R"({"message": "Table 41 already exists"})"}, {"times", 1}});
    // The refusal with status 400 must not leave await as an exception. The server's own message
    // is handed over under "error", so a screen can show it as it is.
    const Json refused = await(tables.createTable(4, QString(), QString(), QStringLiteral("41")));
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(refused["error"], "Table 41 already exists");
}

TEST(TableManagementErrorText, FromTheFailureTextForm)
{
    // Taking the failure by its own type keeps that type inside the exception pointer. A parameter
    // of a base type would cut an AppException down to its base.
    auto text = [](auto failure) { return TableManagementService::errorTextFor(std::make_exception_ptr(failure)); };
    EXPECT_EQ(text(AppException(QStringLiteral("Table 5 already exists"))), "Table 5 already exists");
    // These cases are told apart by their text: a refused connection and a 403 each get a fixed
    // sentence, and text that fits no rule, such as "odd", comes back unchanged.
    EXPECT_EQ(text(std::runtime_error("Connection refused")), "Network error. Please check your internet connection.");
    EXPECT_EQ(text(std::runtime_error("status 403")), "You can only create tables in your organization.");
    EXPECT_EQ(text(std::runtime_error("odd")), "odd");
}

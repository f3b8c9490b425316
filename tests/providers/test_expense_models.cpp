/*
 * Checks how expenses, expense items and expense reports are read from JSON and, for the first
 * two, written back. Each test starts from a well-formed object, changes a field or two and looks
 * at either the typed result or a ModelError. The three readers differ in strictness: an expense
 * takes numbers as text and fills in missing fields, an item refuses both, and a report defaults
 * missing totals but passes on errors from the expenses inside it.
 */
#include "app/models/expense.h"
#include "app/models/model_error.h"
#include "app/models/expense_item.h"
#include "app/models/expense_report.h"
#include "app/utils/clock.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Built anew on each call, so a test can erase or overwrite keys without affecting the next one.
// The quantity is a whole number and the two timestamps use different offsets on purpose; the
// writing test relies on both.
Json baseExpense()
{
    return Json::parse(R"({"id": 7, "user": 2, "organization": 3, "item": 4, "item_name": "Onion",
        "item_measurement_unit": "kg", "quantity": 2, "amount": 120.5,
        "expense_date": "2025-03-01T10:30:00", "description": null, "vendor": "Mandi",
        "payment_mode": "upi", "payment_mode_display": "UPI", "receipt_image": null,
        "created_on": "2025-03-01T10:30:00.123456+05:30", "updated_on": "2025-03-01T05:00:00Z"})");
}

// One changed key of the base expense and its outcome. Since a null value removes the key, this
// table cannot express a key that is present but null.
struct FieldCase {
    const char *name;
    const char *key;
    Json value;      // null entry means "remove the key"
    bool rejected;
    // Not looked at when rejected is true.
    double expected; // amount / quantity / integer read as double
};

}  // namespace

TEST(ExpenseModel, ReadsNumbersAndIntegersByTheirRules)
{
    // Text must parse completely as the field's kind, so "12.0" fails for an integer, while a JSON
    // number is cut toward zero: 12.9 gives 12 and -12.9 gives -12. A value of an unsuitable JSON
    // type, or a number too large for the integer, gives 0 instead of an error.
    const FieldCase cases[] = {
        {"amount text", "amount", "250.50", false, 250.5},
        {"amount not a number", "amount", "abc", true, 0},
        {"amount missing", "amount", Json(), false, 0},
        {"amount bool gives 0", "amount", true, false, 0},
        {"amount text infinity", "amount", "inf", true, 0},
        {"item text integer", "item", "12", false, 12},
        {"item text fraction", "item", "12.5", true, 0},
        {"item text 12.0", "item", "12.0", true, 0},
        {"item number truncated", "item", 12.9, false, 12},
        {"item negative truncated", "item", -12.9, false, -12},
        {"item huge number gives 0", "item", 1e300, false, 0},
        {"item missing", "item", Json(), false, 0},
        {"item object gives 0", "item", Json::object(), false, 0},
        {"quantity text", "quantity", "1.25", false, 1.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json j = baseExpense();
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        if (c.rejected) {
            EXPECT_THROW(Expense::fromJson(j), ModelError);
            continue;
        }
        const Expense e = Expense::fromJson(j);
        const std::string key = c.key;
        // Any key other than amount and quantity is compared with the item, so a row for a new
        // field needs its own branch here.
        const double got = key == "amount" ? e.amount : key == "quantity" ? e.quantity : double(e.item);
        EXPECT_DOUBLE_EQ(got, c.expected);
    }
}

TEST(ExpenseModel, DefaultsAndTextRules)
{
    Json j = baseExpense();
    // The base holds upi and UPI, so the cash values below can only come from the defaults.
    j.erase("payment_mode");
    j["payment_mode_display"] = nullptr;
    j.erase("item_name");
    const Expense e = Expense::fromJson(j);
    EXPECT_EQ(e.paymentMode, "cash");
    EXPECT_EQ(e.paymentModeDisplay, "Cash");
    EXPECT_EQ(e.itemName, "");
    EXPECT_FALSE(e.description.has_value());
    EXPECT_EQ(e.vendor, QString("Mandi"));

    // Optional text may be absent or null, but a number is refused, not converted. Each case
    // starts from a fresh base so that only one field is wrong.
    Json bad = baseExpense();
    bad["vendor"] = 5;
    EXPECT_THROW(Expense::fromJson(bad), ModelError);
    bad = baseExpense();
    bad["expense_date"] = 20250301;
    EXPECT_THROW(Expense::fromJson(bad), ModelError);
    bad = baseExpense();
    bad["expense_date"] = "yesterday";
    EXPECT_THROW(Expense::fromJson(bad), ModelError);
    EXPECT_THROW(Expense::fromJson(Json::array()), ModelError);
}

TEST(ExpenseModel, MissingDateIsNowFromTheClock)
{
    ScopedTestClock clock(Timestamp::parseIso8601("2025-04-02T09:15:00+05:30").value());
    Json j = baseExpense();
    j.erase("expense_date");
    const Expense e = Expense::fromJson(j);
    // Exact equality works because the reader and this line both ask the test clock, so the clock
    // has to outlive the parsing.
    EXPECT_EQ(e.expenseDate.instant(), clock.clock().now());
    EXPECT_EQ(e.toJson()["expense_date"], "2025-04-02");
}

TEST(ExpenseModel, WritesSixteenKeysWithDateOnlyExpenseDate)
{
    // In the third row 02:00 at +05:30 is 20:30 UTC on the day before, hence 28 February.
    const Json cases[][2] = {
        {"2025-03-01T10:30:00", "2025-03-01"},
        {"2025-03-01T22:30:00Z", "2025-03-01"},             // UTC keeps its own date
        {"2025-03-01T02:00:00+05:30", "2025-02-28"},        // an offset is read as UTC
        {"2025-03-01", "2025-03-01"},
    };
    for (const auto &c : cases) {
        Json j = baseExpense();
        j["expense_date"] = c[0];
        const Json out = Expense::fromJson(j).toJson();
        EXPECT_EQ(out["expense_date"], c[1]) << c[0];
    }
    const Json out = Expense::fromJson(baseExpense()).toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user", "organization", "item", "item_name",
                                              "item_measurement_unit", "quantity", "amount", "expense_date",
                                              "description", "vendor", "payment_mode", "payment_mode_display",
                                              "receipt_image", "created_on", "updated_on"}));
    // The base gives the integer 2, yet it is written as a floating-point number.
    EXPECT_TRUE(out["quantity"].is_number_float());
    // 10:30 at +05:30 becomes 05:00 UTC. Microseconds are kept when there are some; otherwise
    // three digits are written, as in the next check.
    EXPECT_EQ(out["created_on"], "2025-03-01T05:00:00.123456Z");
    EXPECT_EQ(out["updated_on"], "2025-03-01T05:00:00.000Z");
    EXPECT_TRUE(out["description"].is_null());
    // What was written reads back to the same expense (dates aside).
    const Expense again = Expense::fromJson(out);
    EXPECT_EQ(again.amount, 120.5);
    // The two texts differ in offset but name the same instant.
    EXPECT_EQ(again.createdOn, Expense::fromJson(baseExpense()).createdOn);
}

TEST(ExpenseItemModel, StrictReader)
{
    const Json good = Json::parse(R"({"id": 1, "organization": 3, "name": "Onion", "measurement_unit": "kg",
        "category": null, "category_name": "Vegetables", "created_on": "2025-03-01T10:00:00Z",
        "updated_on": "2025-03-02T10:00:00Z"})");
    const ExpenseItem item = ExpenseItem::fromJson(good);
    EXPECT_EQ(item.name, "Onion");
    EXPECT_FALSE(item.category.has_value());
    EXPECT_EQ(item.categoryName, QString("Vegetables"));
    // Parsing and dumping the expected text removes its line breaks, leaving values, key order and
    // date format to compare.
    EXPECT_EQ(item.toJson().dump(), Json::parse(R"({"id":1,"organization":3,"name":"Onion","measurement_unit":"kg",
        "category":null,"category_name":"Vegetables","created_on":"2025-03-01T10:00:00.000Z",
        "updated_on":"2025-03-02T10:00:00.000Z"})").dump());

    // Null again means the key is removed. Unlike in an expense, "1" and 1.5 are refused as an id,
    // and category may be null but not text.
    const std::pair<const char *, Json> rejects[] = {
        {"created_on", nullptr}, {"id", "1"}, {"id", 1.5}, {"name", 3}, {"measurement_unit", nullptr},
        {"organization", nullptr}, {"category", "2"}, {"updated_on", "not a date"},
    };
    for (const auto &[key, value] : rejects) {
        Json j = good;
        if (value.is_null())
            j.erase(key);
        else
            j[key] = value;
        EXPECT_THROW(ExpenseItem::fromJson(j), ModelError) << key;
    }
}

TEST(ExpenseReportModel, TotalsCountsAndRangeTotal)
{
    // Totals and counts may arrive as text, a fractional count is cut from 9.7 to 9, and the
    // absent 30-day total reads as 0.
    Json j = Json::parse(R"({"today_total_expense": "100.5", "yesterday_total_expense": 20,
        "last_7_days_total_expense": 300, "today_expense_count": "2", "last_30_days_expense_count": 9.7})");
    ExpenseReport r = ExpenseReport::fromJson(j);
    EXPECT_DOUBLE_EQ(r.todayTotalExpense, 100.5);
    EXPECT_DOUBLE_EQ(r.last30DaysTotalExpense, 0);
    EXPECT_EQ(r.todayExpenseCount, 2);
    EXPECT_EQ(r.last30DaysExpenseCount, 9);
    EXPECT_TRUE(r.expenses.isEmpty());
    EXPECT_DOUBLE_EQ(r.selectedRangeTotalExpense(), 0);  // whatever the period totals say

    // 120.5 from the untouched expense plus 79.5 from the text amount makes 200.
    j["expenses"] = Json::array({baseExpense(), baseExpense()});
    j["expenses"][1]["amount"] = "79.5";
    r = ExpenseReport::fromJson(j);
    EXPECT_DOUBLE_EQ(r.selectedRangeTotalExpense(), 200.0);

    // A value that is not a list counts as no expenses, but a bad element inside a real list fails
    // the whole report.
    j["expenses"] = "not a list";
    EXPECT_TRUE(ExpenseReport::fromJson(j).expenses.isEmpty());
    j["expenses"] = Json::array({1});
    EXPECT_THROW(ExpenseReport::fromJson(j), ModelError);
    // The bad list has to go first, or it could cause the error expected from the total.
    j.erase("expenses");
    j["today_total_expense"] = "lots";
    EXPECT_THROW(ExpenseReport::fromJson(j), ModelError);
}

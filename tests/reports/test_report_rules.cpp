// The analytics screen's rules without a back end: the date range and its
// presets, reading a report page, sorting, the revenue chart's buckets and
// labels, and the chart widget drawn offscreen over ranges of 1 to 90 days.
#include "app/screens/reports/expense_report_tab.h"
#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/revenue_buckets.h"
#include "app/screens/reports/revenue_chart.h"
#include "app/models/model_error.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace quorvel;

namespace {

// The texts passed here carry no UTC offset, so Qt reads them as local time and date() gives back
// the day as written. A text that does not parse gives an invalid QDateTime rather than an error,
// so a typing slip shows up only in the comparisons that follow.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The total and the final amount are the same number, so a test that sorts by either key sees the
// same order. The id is 1 for each order made here; a test that must tell orders apart sets the
// ids itself. Without a customer the user name is left unset, which is how the sorting test gets
// its nameless order.
Order order(const char *created, double finalAmount, const char *status = "paid", const char *customer = nullptr)
{
    Order o;
    o.id = 1;
    o.status = QString::fromLatin1(status);
    o.finalAmount = finalAmount;
    o.totalAmount = finalAmount;
    o.createdOn = Timestamp::fromDateTime(at(created));
    o.updatedOn = o.createdOn;
    if (customer)
        o.userName = QString::fromLatin1(customer);
    return o;
}

// An order as the back end sends it, with no "items" key, so reading a page must accept orders
// without their lines. The times carry their own offset and name the same instant whatever zone
// the tests run in.
Json reportOrder(int id, const char *status)
{
    return Json{{"id", id}, {"order_number", id}, {"status", status}, {"total_amount", 100}, {"final_amount", 100},
                {"created_at", "2031-03-10T10:00:00+05:30"}, {"updated_at", "2031-03-10T10:00:00+05:30"},
                {"items_count", 2}};
}

}  // namespace

// The day count and the refusal are checked separately because they can disagree: 10:00 back to
// 09:00 on one day counts 0 days, yet the range is refused. The order of the two ends therefore
// has to be judged on the full times, not on the sign of the day count.
TEST(ReportRange, WholeDaysAndRefusals)
{
    struct Row {
        const char *start, *end;
        int64_t days;
        const char *refusal;  // nullptr: accepted
    } rows[] = {
        {"2031-01-01T00:00:00", "2031-01-31T00:00:00", 30, nullptr},           // the longest accepted range
        {"2031-01-01T00:00:00", "2031-02-01T00:00:00", 31, "Date range cannot exceed 30 days"},
        {"2031-01-01T00:00:00", "2031-01-31T23:00:00", 30, nullptr},           // 30 days and 23 hours count as 30
        {"2031-03-05T10:00:00", "2031-03-05T10:00:00", 0, nullptr},
        {"2031-03-06T00:00:00", "2031-03-05T00:00:00", -1, "Start date cannot be after end date"},
        {"2031-03-05T10:00:00", "2031-03-05T09:00:00", 0, "Start date cannot be after end date"},
        {"2031-05-01T00:00:00", "2031-03-01T00:00:00", -61, "Start date cannot be after end date"},
        {"2031-01-01T00:00:00", "2031-04-01T00:00:00", 90, "Date range cannot exceed 30 days"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.start) + " .. " + r.end);
        EXPECT_EQ(ReportRules::wholeDaysBetween(at(r.start), at(r.end)), r.days);
        const auto refusal = ReportRules::rangeRefusal(at(r.start), at(r.end));
        // The refusal is an optional text. A present one must match word for word, while an
        // accepted range must give no value at all, not an empty text.
        if (r.refusal)
            EXPECT_EQ(refusal, QString::fromLatin1(r.refusal));
        else
            EXPECT_FALSE(refusal.has_value());
    }
}

// With 1 March as today, each preset but "today" reaches into February. Both ends count as days,
// so seven days start 6 days back, on 23 February, and fourteen start 13 days back, on 16
// February.
TEST(ReportRange, PresetsFromTodayAndTheirSelection)
{
    const QDate today(2031, 3, 1);
    struct Row {
        const char *key, *start, *end;
    } rows[] = {
        {"today", "2031-03-01", "2031-03-01"},
        {"yesterday", "2031-02-28", "2031-02-28"},
        {"last7days", "2031-02-23", "2031-03-01"},
        {"last14days", "2031-02-16", "2031-03-01"},
    };
    // The rows are matched to the presets by position, so the order of the presets is part of what
    // is checked. The count must stop the test, since the loop indexes up to 3.
    ASSERT_EQ(ReportRules::presets().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto &preset = ReportRules::presets()[i];
        ASSERT_EQ(preset.key, QString::fromLatin1(rows[i].key));
        const auto [s, e] = ReportRules::presetRange(preset, today);
        // Both ends are midnight, the last day included: its end is the start of that day, not
        // 23:59. Code that uses the range must therefore work with whole days, or it would lose
        // the last day's orders.
        EXPECT_EQ(s, QDateTime(QDate::fromString(QString::fromLatin1(rows[i].start), Qt::ISODate), QTime(0, 0)));
        EXPECT_EQ(e, QDateTime(QDate::fromString(QString::fromLatin1(rows[i].end), Qt::ISODate), QTime(0, 0)));
        // Going from preset to range and back must select the same preset.
        EXPECT_TRUE(ReportRules::presetSelected(preset, s, e, today));
    }
    // The opening range (now - 6 days .. now, not at midnight) selects "Last 7 Days" only.
    const QDateTime now(today, QTime(15, 42));
    // Start and end are both at 15:42, so the selection has to compare dates and ignore the time
    // of day. Three presets end on 1 March, so only the start, 23 February, tells them apart.
    for (const auto &preset : ReportRules::presets())
        EXPECT_EQ(ReportRules::presetSelected(preset, now.addDays(-6), now, today), preset.key == QLatin1String("last7days"));
}

TEST(ReportPage, ReadsFlagsDropsPlacedAndRefusesBadOrders)
{
    // Page counts may arrive as fractions, and 3.9 is cut to 3, not rounded to 4. "has_previous"
    // is left out so that its default is checked. Of the five orders, ids 2, 3 and 5 are dropped
    // because "placed" is matched in any letter case; the cancelled one stays.
    const Json answer = {{"total_pages", 3.9}, {"current_page", 1}, {"has_next", true},
                         {"orders", {reportOrder(1, "paid"), reportOrder(2, "placed"), reportOrder(3, "PLACED"),
                                     reportOrder(4, "cancelled"), reportOrder(5, "Placed")}}};
    const auto page = ReportRules::readPage(answer);
    EXPECT_EQ(page.totalPages, 3);
    EXPECT_EQ(page.currentPage, 1);
    EXPECT_TRUE(page.hasNext);
    EXPECT_FALSE(page.hasPrevious);
    // This stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(page.orders.size(), 2u);
    EXPECT_EQ(page.orders[0].id, 1);
    EXPECT_EQ(page.orders[1].id, 4);

    // No "orders" key: an empty page with the defaults, no error.
    const auto none = ReportRules::readPage(Json{{"has_previous", true}});
    EXPECT_TRUE(none.orders.empty());
    EXPECT_EQ(none.totalPages, 1);
    EXPECT_TRUE(none.hasPrevious);

    // One unreadable order fails the whole page.
    Json bad = reportOrder(7, "paid");
    // The id is text that holds no number. A good order stands before the bad one in the list, so
    // the throw shows that no half-read page is returned.
    bad["id"] = "x";
    EXPECT_THROW(ReportRules::readPage(Json{{"orders", {reportOrder(6, "paid"), bad}}}), ModelError);
    // A missing key means an empty page, but a key that holds something other than a list is an
    // error.
    EXPECT_THROW(ReportRules::readPage(Json{{"orders", "none"}}), ModelError);
}

// The items' products are read, so a broken one still fails the page, but
// not kept: the report never shows them and a range holds thousands.
TEST(ReportPage, ItemsKeepTheirLinesButNotTheirProducts)
{
    // The price is text, as are the item's amounts below; the reader turns them into numbers, so
    // "60.00" is compared as 60.0.
    const Json product = {{"id", 9}, {"product_name", "Tea"}, {"description", ""}, {"food_type", "veg"},
                          {"is_featured_product", false}, {"is_available", true},
                          {"variants", {{{"id", 1}, {"label", "Cup"}, {"price", "20.00"}}}}};
    // The local variable named order hides the helper function of that name inside this lambda.
    auto withItem = [&](int id, const Json &itemProduct) {
        Json order = reportOrder(id, "paid");
        // The outer braces make the list, the next pair makes its single item, and the inner pairs
        // are that item's members. With one level fewer, "items" would be an object instead of a
        // list.
        order["items"] = {{{"id", 10 * id}, {"order_id", id}, {"product_id", 9}, {"product_name", "Tea"}, {"quantity", 3},
                           {"unit_price", "20.00"}, {"line_total", "60.00"}, {"created_at", "2031-03-10T10:00:00+05:30"},
                           {"updated_at", "2031-03-10T10:00:00+05:30"}, {"product", itemProduct}}};
        return order;
    };
    const auto page = ReportRules::readPage(Json{{"orders", {withItem(1, product)}}});
    ASSERT_EQ(page.orders.size(), 1u);
    ASSERT_EQ(page.orders[0].items.size(), 1u);
    const OrderItem &item = page.orders[0].items[0];
    EXPECT_EQ(item.productName, QStringLiteral("Tea"));
    EXPECT_EQ(item.quantity, 3);
    EXPECT_DOUBLE_EQ(item.lineTotal, 60.0);
    EXPECT_FALSE(item.product.has_value());

    // Only "food_type" is taken out of a product that was accepted above, so the throw can come
    // from nothing but reading the product, even though the result would not have kept it.
    Json broken = product;
    broken.erase("food_type");
    EXPECT_THROW(ReportRules::readPage(Json{{"orders", {withItem(2, broken)}}}), ModelError);
}

TEST(ReportSort, KeysDirectionsAndCodeUnitOrder)
{
    std::vector<Order> orders = {order("2031-03-02T10:00:00", 50, "accepted", "bob"),
                                 order("2031-03-01T10:00:00", 300, "Paid", nullptr),
                                 order("2031-03-03T10:00:00", 120, "cancelled", "Alice")};
    // The helper gives each order id 1, so they are numbered here; the ids are how the rows below
    // name the expected order.
    orders[0].id = 1;
    orders[1].id = 2;
    orders[2].id = 3;
    struct Row {
        const char *key;
        bool ascending;
        std::vector<int64_t> ids;
    } rows[] = {
        {"created_at", false, {3, 1, 2}},
        {"created_at", true, {2, 1, 3}},
        {"final_amount", false, {2, 3, 1}},
        {"total_amount", true, {1, 3, 2}},
        {"status", true, {2, 1, 3}},        // "Paid" before "accepted": capitals first
        {"user_name", true, {2, 3, 1}},     // no name counts as "", "Alice" before "bob"
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.key) + (r.ascending ? " up" : " down"));
        // Sorting works in place, so each row starts from a fresh copy. Otherwise one row's result
        // would depend on the row before it.
        std::vector<Order> sorted = orders;
        ReportRules::sortOrders(sorted, QString::fromLatin1(r.key), r.ascending);
        std::vector<int64_t> ids;
        for (const Order &o : sorted)
            ids.push_back(o.id);
        EXPECT_EQ(ids, r.ids);
    }
    // The cancelled order counts too: 50 + 300 + 120 = 470 over 3 orders. With no orders the
    // average must be 0 rather than the result of dividing by zero.
    const auto s = ReportRules::summarize(orders);
    EXPECT_DOUBLE_EQ(s.revenue, 470);
    EXPECT_EQ(s.orderCount, 3);
    EXPECT_NEAR(s.averageOrderValue, 470.0 / 3, 1e-9);
    EXPECT_EQ(ReportRules::summarize({}).averageOrderValue, 0);
    // Money shows two decimals and no thousands separator. The created text uses the 24-hour clock
    // with leading zeros, in local time.
    EXPECT_EQ(ReportRules::money(1234.5), QStringLiteral("₹1234.50"));
    EXPECT_EQ(ReportRules::createdText(Timestamp::fromDateTime(at("2025-03-05T09:07:00"))),
              QStringLiteral("Mar 05, 2025 • 09:07"));
}

TEST(RevenueBuckets, DaysGroupsAndLabels)
{
    // Two orders fall on 1 February, so that day's bar must add them up: 50 + 25 = 75.
    const std::vector<Order> orders = {order("2031-01-31T12:00:00", 100), order("2031-02-01T09:00:00", 50),
                                       order("2031-02-01T20:00:00", 25),
                                       order("2031-03-20T09:00:00", 999)};  // outside every range below
    // Here days counts both ends of the range, groups is the number of days in one bar, and bars
    // is days divided by groups, rounded up: 30 / 3 gives 10, and 31 / 2 gives 16 with a shorter
    // last bar.
    struct Row {
        const char *start, *end;
        int width;
        bool compact;
        int days, groups, bars;
        const char *firstLabel;
        const char *lastLabel;
    } rows[] = {
        {"2031-02-01T00:00:00", "2031-02-01T00:00:00", 700, false, 1, 1, 1, "1 Feb", "1 Feb"},
        {"2031-01-26T15:00:00", "2031-02-01T15:00:00", 700, false, 7, 1, 7, "26 Jan", "1 Feb"},
        // 31 days in a 700-wide area: F = floor(670 / 32) = 20, G = 2, N = 16, the last bar one day.
        {"2031-01-01T00:00:00", "2031-01-31T00:00:00", 700, false, 31, 2, 16, "1-2 Jan", "31 Jan"},
        {"2031-01-30T00:00:00", "2031-02-28T00:00:00", 300, true, 30, 3, 10, "30 Jan - 1 Feb", "26-28 Feb"},
        // Too narrow for one bar: one bar for the whole range.
        {"2031-01-30T00:00:00", "2031-02-05T00:00:00", 50, true, 7, 7, 1, "30 Jan - 5 Feb", "30 Jan - 5 Feb"},
        {"2031-01-30T00:00:00", "2031-02-05T00:00:00", 0, true, 7, 7, 1, "30 Jan - 5 Feb", "30 Jan - 5 Feb"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.start) + " w" + std::to_string(r.width));
        const auto b = RevenueBuckets::compute(orders, at(r.start), at(r.end), r.width, r.compact);
        EXPECT_EQ(b.days, r.days);
        EXPECT_EQ(b.groupSize, r.groups);
        // The labels below come from front() and back(), which need at least one bar, so a wrong
        // count ends the test here.
        ASSERT_EQ(static_cast<int>(b.bars.size()), r.bars);
        EXPECT_EQ(b.bars.front().label, QString::fromUtf8(r.firstLabel));
        EXPECT_EQ(b.bars.back().label, QString::fromUtf8(r.lastLabel));
        double sum = 0;
        int64_t count = 0;
        for (const auto &bar : b.bars) {
            sum += bar.revenue;
            count += bar.count;
        }
        // The bars hold exactly the orders of the range's days.
        double expected = 0;
        int64_t expectedCount = 0;
        for (const Order &o : orders) {
            const QDate d = o.createdOn.toDateTime().date();
            // The expected sum goes by calendar day and ignores the time. In the row ending on 1
            // February at 15:00, the order from 20:00 that evening still counts, which gives 100 +
            // 50 + 25 = 175.
            if (d >= at(r.start).date() && d <= at(r.start).date().addDays(r.days - 1)) {
                expected += o.finalAmount;
                ++expectedCount;
            }
        }
        EXPECT_DOUBLE_EQ(sum, expected);
        EXPECT_EQ(count, expectedCount);
    }
    // Bar 0 is 26 January, so 31 January is bar 5 and 1 February is bar 6. The maximum is the
    // highest bar as it is, without the headroom the chart adds, and a bar of one day repeats its
    // date in the key.
    const auto week = RevenueBuckets::compute(orders, at("2031-01-26T15:00:00"), at("2031-02-01T15:00:00"), 700, false);
    EXPECT_DOUBLE_EQ(week.bars[5].revenue, 100);
    EXPECT_DOUBLE_EQ(week.bars[6].revenue, 75);
    EXPECT_EQ(week.bars[6].count, 2);
    EXPECT_DOUBLE_EQ(week.max, 100);
    EXPECT_EQ(week.bars[6].key, QStringLiteral("2031-02-01-2031-02-01"));
}

TEST(RevenueBuckets, AxisLabelsAndTooltips)
{
    // From 1000 up the label is in whole thousands, with halves rounded up: 1500 gives 2K and 2500
    // gives 3K. Below 1000 it keeps one decimal, so 999 reads "1.0K" and 40 reads "0.0K". Zero
    // gives an empty label.
    struct Row {
        double value;
        const char *text;
    } rows[] = {{12000, "₹12K"}, {500, "₹0.5K"}, {1500, "₹2K"}, {2500, "₹3K"}, {999, "₹1.0K"}, {1000, "₹1K"},
                {0, ""}, {40, "₹0.0K"}};
    for (const Row &r : rows)
        EXPECT_EQ(RevenueBuckets::axisLabel(r.value), QString::fromUtf8(r.text)) << r.value;

    // A new bar starts at zero revenue and zero orders. Only a count of exactly 1 takes the
    // singular word.
    RevenueBuckets::Bar bar;
    EXPECT_EQ(RevenueBuckets::tooltip(bar), QStringLiteral("₹0.00\n0 orders"));
    bar.revenue = 250;
    bar.count = 1;
    EXPECT_EQ(RevenueBuckets::tooltip(bar), QStringLiteral("₹250.00\n1 order"));
    bar.count = 2;
    EXPECT_EQ(RevenueBuckets::tooltip(bar), QStringLiteral("₹250.00\n2 orders"));
}

TEST(RevenueChartWidget, RendersRangesOffscreen)
{
    // The number of bars follows from the width as well as the days: 90 days at 1300 wide become
    // 30 bars of three days, and 30 days at 500 wide become 15 bars of two.
    struct Row {
        int days;
        int width;
        bool zero;
        int bars;
    } rows[] = {
        {1, 1300, false, 1}, {7, 1300, false, 7}, {30, 1300, false, 30}, {90, 1300, false, 30},
        {7, 800, true, 7},   {30, 500, false, 15},
    };
    const QDateTime end = at("2031-03-31T18:00:00");
    for (const Row &r : rows) {
        SCOPED_TRACE("days " + std::to_string(r.days) + " width " + std::to_string(r.width));
        // The end day belongs to the range, so a range of 7 days starts 6 days before it.
        const QDateTime start = end.addDays(-(r.days - 1));
        std::vector<Order> orders;
        // Amounts run from 100 to 500 and start over, so the bars differ in height. The date given
        // here is only a filler: the next loop moves each order to its own day of the range.
        for (int d = 0; d < r.days; ++d)
            orders.push_back(order("2031-01-01T12:00:00", r.zero ? 0 : 100.0 * (d % 5 + 1)));
        for (int d = 0; d < r.days; ++d)
            orders[static_cast<size_t>(d)].createdOn = Timestamp::fromDateTime(start.addDays(d));
        RevenueChart chart;
        chart.resize(r.width, 400);
        chart.setData(orders, start, end);
        chart.show();
        // grab() paints the widget into a pixmap, so the drawing code runs without anyone looking
        // at a screen.
        const QImage image = chart.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(static_cast<int>(chart.buckets().bars.size()), r.bars);
        EXPECT_EQ(chart.chartHeight(), r.width < 600 ? 200 : 250);
        if (r.zero) {
            // With no revenue at all the bars still exist, one for each day, but they have no
            // height, and the axis has neither labels nor a maximum.
            EXPECT_TRUE(chart.axisLabels().isEmpty());
            EXPECT_EQ(chart.axisMax(), 0);
            for (int i = 0; i < r.bars; ++i)
                EXPECT_EQ(chart.barRect(i).height(), 0);
        } else {
            const QStringList labels = chart.axisLabels();
            ASSERT_EQ(labels.size(), 6);
            // The top label is the highest bar plus a fifth. For the 7-day row that is 500 * 1.2 =
            // 600, shown as "₹0.6K".
            EXPECT_EQ(labels.last(), RevenueBuckets::axisLabel(chart.buckets().max * 1.2));
            // The tallest bar reaches 1/1.2 of the plot; every bar stays inside the card.
            double tallest = 0;
            for (int i = 0; i < r.bars; ++i) {
                const QRectF rect = chart.barRect(i);
                EXPECT_TRUE(QRectF(chart.rect()).contains(rect)) << i;
                tallest = std::max(tallest, rect.height());
            }
            EXPECT_GT(tallest, 0);
        }
        // Every row has at least one bar, so bar 0 can be hovered, and the second grab runs the
        // drawing with a hovered bar.
        chart.setHoveredBar(0);
        EXPECT_FALSE(chart.grab().toImage().isNull());
        EXPECT_EQ(chart.hoveredBar(), 0);
    }
}

TEST(ExpenseReportTab, QuantityAndDateTexts)
{
    // A whole quantity still shows one decimal, while 2.25 keeps both of its own.
    EXPECT_EQ(ExpenseReportTab::quantityText(3, QStringLiteral("kg")), QStringLiteral("3.0 kg"));
    EXPECT_EQ(ExpenseReportTab::quantityText(1.5, QStringLiteral("kg")), QStringLiteral("1.5 kg"));
    EXPECT_EQ(ExpenseReportTab::quantityText(2.25, QStringLiteral("liter")), QStringLiteral("2.25 liter"));
    Expense e;
    // The parse result is dereferenced without a check, so the text has to be a valid date. A date
    // without a time is accepted.
    e.expenseDate = *IsoDateTime::parse(QStringLiteral("2025-03-05"));
    EXPECT_EQ(ExpenseReportTab::dateText(e), QStringLiteral("Mar 05, 2025"));
}

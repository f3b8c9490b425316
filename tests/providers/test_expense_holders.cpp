// The expense list and the expense report against the local back end, with
// the back end's clock moved across the report's period boundaries and the
// application's test clock driving the report cache.
#include "app/api/api_client.h"
#include "app/api/expense_service.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/utils/clock.h"
#include "tests/providers/provider_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class ExpenseHolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
    }
    void TearDown() override
    {
        sharedBackend().clearFaults();
        sharedBackend().resetClock();
    }

    static int64_t itemId()
    {
        static int64_t id = 0;
        if (!id)
            id = await(ExpenseService(globalApiClient()).createExpenseItem(QStringLiteral("kg"), QStringLiteral("Paneer block"))).id;
        return id;
    }
    static Expense addExpense(const char *date, const char *amount, const char *mode = "cash")
    {
        return await(ExpenseService(globalApiClient())
                         .createExpense(Json{{"item", itemId()}, {"quantity", "1.00"}, {"amount", amount},
                                             {"expense_date", date}, {"description", ""}, {"vendor", "Dairy"},
                                             {"payment_mode", mode}}));
    }
    static void setBackendTime(const char *iso)
    {
        sharedBackend().setClock(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
    }
    static size_t reportRequests() { return requestsTo(QStringLiteral("expense/expenses/report/")).size(); }
};

struct Changes {
    int count = 0;
    template <typename Holder>
    explicit Changes(Holder *holder)
    {
        QObject::connect(holder, &Holder::changed, [this] { ++count; });
    }
};

}  // namespace

TEST_F(ExpenseHolders, ReportPeriodsFollowTheBackEndsDay)
{
    addExpense("2031-05-10", "100.00");
    addExpense("2031-05-04", "40.50");
    ExpenseReportProvider report;

    struct Row {
        const char *now;
        double today, yesterday, week, month;
        int64_t todayCount;
    };
    const Row rows[] = {
        {"2031-05-10T12:00:00+05:30", 100, 0, 140.5, 140.5, 1},
        {"2031-05-10T23:59:00+05:30", 100, 0, 140.5, 140.5, 1},
        {"2031-05-11T00:01:00+05:30", 0, 100, 100, 140.5, 0},    // midnight in the restaurant's zone
        {"2031-05-17T09:00:00+05:30", 0, 0, 0, 140.5, 0},        // seven days later: out of the week
        {"2031-06-09T09:00:00+05:30", 0, 0, 0, 0, 0},            // thirty days later
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.now);
        setBackendTime(r.now);
        report.invalidateCache();
        await(report.loadExpenseReport(QStringLiteral("2031-05-01"), QStringLiteral("2031-05-31")));
        ASSERT_TRUE(report.report().has_value()) << report.error().value_or(QString()).toStdString();
        EXPECT_DOUBLE_EQ(report.report()->todayTotalExpense, r.today);
        EXPECT_DOUBLE_EQ(report.report()->yesterdayTotalExpense, r.yesterday);
        EXPECT_DOUBLE_EQ(report.report()->last7DaysTotalExpense, r.week);
        EXPECT_DOUBLE_EQ(report.report()->last30DaysTotalExpense, r.month);
        EXPECT_EQ(report.report()->todayExpenseCount, r.todayCount);
        // The range total sums the listed expenses, whatever the periods say.
        EXPECT_DOUBLE_EQ(report.report()->selectedRangeTotalExpense(), 140.5);
    }
}

TEST_F(ExpenseHolders, ReportCacheFollowsTheTestClock)
{
    ScopedTestClock clock(Timestamp::parseIso8601("2031-05-10T10:00:00+05:30").value());
    ExpenseReportProvider report;
    const QString a = QStringLiteral("2031-05-01"), b = QStringLiteral("2031-05-07"), c = QStringLiteral("2031-05-08");

    await(report.loadExpenseReport(a, b));
    EXPECT_EQ(reportRequests(), 1u);
    EXPECT_EQ(report.cacheKey(), QStringLiteral("expense_report:2031-05-01:2031-05-07:null:null:null:null:1:500"));
    Changes changes(&report);
    clock.clock().advanceMillis(299999);
    await(report.loadExpenseReport(a, b));
    EXPECT_EQ(reportRequests(), 1u);  // 299.999 s: still valid, and no notification
    EXPECT_EQ(changes.count, 0);
    clock.clock().advanceMillis(1);
    await(report.loadExpenseReport(a, b));
    EXPECT_EQ(reportRequests(), 2u);  // 300 s: fetched again
    report.invalidateCache();
    await(report.loadExpenseReport(a, b));
    EXPECT_EQ(reportRequests(), 3u);
    await(report.loadExpenseReport(a, c));
    await(report.loadExpenseReport(a, b));
    EXPECT_EQ(reportRequests(), 5u);
    // Another page size is another report: 10 rows never stand in for 500.
    await(report.loadExpenseReport(a, b, 10));
    EXPECT_EQ(reportRequests(), 6u);
    await(report.loadExpenseReport(a, b, 500));
    EXPECT_EQ(reportRequests(), 7u);
}

// Going back to a held range while another range is still loading shows the
// held report at once, ends the loading, and the slow reply of the other
// range never lands under the held range.
TEST_F(ExpenseHolders, ReportCacheHitEndsTheRunningLoad)
{
    ScopedTestClock clock(Timestamp::parseIso8601("2031-05-10T10:00:00+05:30").value());
    ExpenseReportProvider report;
    const QString a = QStringLiteral("2031-05-01"), b = QStringLiteral("2031-05-07"), c = QStringLiteral("2031-05-08");
    await(report.loadExpenseReport(a, b));
    ASSERT_TRUE(report.report().has_value());
    const QString heldKey = report.cacheKey().value_or(QString());
    const std::optional<ExpenseReport> held = report.report();

    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"delay_ms", 400}, {"times", 1}});
    auto slow = report.loadExpenseReport(a, c);
    EXPECT_TRUE(report.isLoading());
    await(report.loadExpenseReport(a, b));  // the held range again: no request
    EXPECT_FALSE(report.isLoading());
    EXPECT_EQ(reportRequests(), 2u);
    await(std::move(slow));
    EXPECT_FALSE(report.isLoading());
    EXPECT_EQ(report.cacheKey(), heldKey);
    ASSERT_TRUE(report.report().has_value());
    EXPECT_EQ(report.report()->expenses.size(), held->expenses.size());
    EXPECT_EQ(report.droppedReplies(), 1);
}

TEST_F(ExpenseHolders, ReportFailuresKeepTheOldReport)
{
    ExpenseReportProvider report;
    await(report.loadExpenseReport(QStringLiteral("2031-05-01"), QStringLiteral("2031-05-31")));
    ASSERT_TRUE(report.report().has_value());
    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"status", 200}, {"body", "[1, 2]"}, {"times", 1}});
    report.invalidateCache();
    await(report.loadExpenseReport(QStringLiteral("2031-05-01"), QStringLiteral("2031-05-31")));
    EXPECT_EQ(report.error(), QStringLiteral("Exception: Invalid response format"));
    EXPECT_TRUE(report.report().has_value());
    EXPECT_FALSE(report.isLoading());

    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
    await(report.loadExpenseReport(QStringLiteral("2031-05-01"), QStringLiteral("2031-05-31")));
    EXPECT_TRUE(report.error().has_value());
    EXPECT_TRUE(report.report().has_value());
}

TEST_F(ExpenseHolders, ExpenseListCacheAndLocalChanges)
{
    const Expense first = addExpense("2031-05-10", "100.00", "upi");
    addExpense("2031-05-12", "20.00");
    ExpenseProvider expenses;
    Changes changes(&expenses);
    ExpenseQuery query;
    query.paymentMode = QStringLiteral("upi");
    await(expenses.loadExpenses(query));
    EXPECT_EQ(changes.count, 2);
    ASSERT_EQ(expenses.expenses().size(), 1);
    EXPECT_TRUE(expenses.expensesLoaded());

    // Loaded and not empty: kept for the same filters only, so a filtered
    // list never stands in for the whole book.
    await(expenses.loadExpenses(query));
    EXPECT_EQ(requestsTo(QStringLiteral("expense/expenses/"), "GET").size(), 1u);
    await(expenses.loadExpenses({}));
    EXPECT_EQ(requestsTo(QStringLiteral("expense/expenses/"), "GET").size(), 2u);
    EXPECT_GE(expenses.expenses().size(), 2);
    EXPECT_FALSE(expenses.heldQuery()->paymentMode.has_value());
    query = {};
    query.forceRefresh = true;
    await(expenses.loadExpenses(query));
    EXPECT_GE(expenses.expenses().size(), 2);

    // A failed load keeps the list.
    const auto before = expenses.expenses().size();
    sharedBackend().addFault({{"path", "expense/expenses/"}, {"method", "GET"}, {"status", 500}, {"times", 1}});
    await(expenses.loadExpenses(query));
    EXPECT_EQ(expenses.expenses().size(), before);

    Expense fresh = first;
    fresh.id = 999999;
    expenses.addExpense(fresh);
    EXPECT_EQ(expenses.expenses().front().id, 999999);
    const int seen = changes.count;
    Expense unknown = first;
    unknown.id = 424242;
    expenses.updateExpense(unknown);
    EXPECT_EQ(changes.count, seen);  // not in the list: neither changed nor notified
    fresh.amount = 1;
    expenses.updateExpense(fresh);
    EXPECT_EQ(expenses.expenses().front().amount, 1);

    expenses.clearExpensesCache();
    EXPECT_TRUE(expenses.expenses().isEmpty());
    EXPECT_FALSE(expenses.expensesLoaded());
}

TEST_F(ExpenseHolders, ExpenseItemsAndTheirError)
{
    itemId();
    ExpenseProvider expenses;
    await(expenses.loadExpenseItems());
    EXPECT_TRUE(expenses.itemsLoaded());
    EXPECT_FALSE(expenses.itemsError().has_value());
    const auto count = expenses.expenseItems().size();
    ASSERT_GT(count, 0);

    sharedBackend().addFault({{"path", "expense/items/"}, {"status", 200}, {"body", R"({"results": {"id": 1}})"}, {"times", 1}});
    await(expenses.loadExpenseItems(true));
    EXPECT_TRUE(expenses.itemsError().has_value());
    EXPECT_EQ(expenses.expenseItems().size(), count);
    EXPECT_FALSE(expenses.isLoadingItems());
}

// A search in the expense items screen fills the shared list with what it
// found; the next reader that wants the whole list (the items screen opened
// again, the expense form) gets the whole list, not the search's.
TEST_F(ExpenseHolders, SearchedItemsNeverStandInForTheWholeList)
{
    itemId();
    await(ExpenseService(globalApiClient()).createExpenseItem(QStringLiteral("litre"), QStringLiteral("Fresh cream")));
    ExpenseProvider expenses;
    await(expenses.loadExpenseItems());
    const auto whole = expenses.expenseItems().size();
    ASSERT_GE(whole, 2);
    await(expenses.loadExpenseItems(true, QStringLiteral("Paneer")));
    ASSERT_LT(expenses.expenseItems().size(), whole);
    await(expenses.loadExpenseItems(false));
    EXPECT_EQ(expenses.expenseItems().size(), whole);
    // The same search again is served from the held list.
    const size_t asked = requestsTo(QStringLiteral("expense/items/"), "GET").size();
    await(expenses.loadExpenseItems(false));
    EXPECT_EQ(requestsTo(QStringLiteral("expense/items/"), "GET").size(), asked);
}

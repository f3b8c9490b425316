/*
 * Reads the back end's expense report and sums the amounts of its expenses. Totals and counts go
 * through Expense's readers, so a missing figure becomes 0, and list entries go through
 * Expense::fromJson, whose ModelError ends the whole read.
 */
#include "app/models/expense_report.h"

#include "app/models/model_error.h"

namespace quorvel {

ExpenseReport ExpenseReport::fromJson(const Json &json)
{
    if (!json.is_object())
        throw ModelError("expense report is not a JSON object");
    ExpenseReport r;
    r.todayTotalExpense = Expense::readNumber(json, "today_total_expense");
    r.yesterdayTotalExpense = Expense::readNumber(json, "yesterday_total_expense");
    r.last7DaysTotalExpense = Expense::readNumber(json, "last_7_days_total_expense");
    r.last30DaysTotalExpense = Expense::readNumber(json, "last_30_days_total_expense");
    r.todayExpenseCount = Expense::readInteger(json, "today_expense_count");
    r.yesterdayExpenseCount = Expense::readInteger(json, "yesterday_expense_count");
    r.last7DaysExpenseCount = Expense::readInteger(json, "last_7_days_expense_count");
    r.last30DaysExpenseCount = Expense::readInteger(json, "last_30_days_expense_count");
    // A missing, null or non-list "expenses" leaves the list empty; it is not an error.
    if (const auto it = json.find("expenses"); it != json.end() && it->is_array()) {
        for (const Json &entry : *it) {
            if (!entry.is_object())
                throw ModelError("an entry of \"expenses\" is not an object");
            r.expenses.append(Expense::fromJson(entry));
        }
    }
    return r;
}

double ExpenseReport::selectedRangeTotalExpense() const
{
    // The sum is computed anew at each call, so it follows changes to the list; an empty list
    // gives 0.
    double total = 0;
    for (const Expense &e : expenses)
        total += e.amount;
    return total;
}

}  // namespace quorvel

#pragma once

#include "app/models/expense.h"
#include "app/utils/json.h"

#include <QList>

namespace quorvel {

// The expense report of a date range: the back end's period totals and counts,
// and the expenses of the range (one page of them).
class ExpenseReport {
public:
    double todayTotalExpense = 0;
    double yesterdayTotalExpense = 0;
    double last7DaysTotalExpense = 0;
    double last30DaysTotalExpense = 0;
    int64_t todayExpenseCount = 0;
    int64_t yesterdayExpenseCount = 0;
    int64_t last7DaysExpenseCount = 0;
    int64_t last30DaysExpenseCount = 0;
    QList<Expense> expenses;

    // Throws ModelError when a total or count is unreadable text, an
    // entry of "expenses" is not an object, or an expense cannot be read.
    static ExpenseReport fromJson(const Json &json);

    // Sum of the amounts of the expenses held (only the returned page).
    double selectedRangeTotalExpense() const;
};

}  // namespace quorvel

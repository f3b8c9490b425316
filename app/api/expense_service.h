#pragma once

#include "app/models/expense.h"
#include "app/models/expense_item.h"
#include "app/models/expense_report.h"
#include "app/utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

class ApiClient;

// Expenses, expense items and the expense report. Stateless apart from the
// client it is given (always globalApiClient() in the application).
class ExpenseService {
public:
    struct Filters {
        std::optional<int64_t> itemId;
        std::optional<QString> paymentMode;
        std::optional<QString> startDate;  // "yyyy-MM-dd"
        std::optional<QString> endDate;
        std::optional<QString> search;
    };

    explicit ExpenseService(ApiClient &client) : m_client(client) {}

    // Query in this order, each only when given and not empty: item,
    // payment_mode, start_date, end_date, search.
    QCoro::Task<QList<Expense>> getExpenses(Filters filters);
    QCoro::Task<Expense> createExpense(Json body);
    QCoro::Task<Expense> updateExpense(int64_t id, Json body);
    QCoro::Task<QList<ExpenseItem>> getExpenseItems(QString search = {});
    // An empty unit is sent as "other".
    QCoro::Task<ExpenseItem> createExpenseItem(QString measurementUnit, QString name,
                                               std::optional<int64_t> category = std::nullopt);
    QCoro::Task<ExpenseItem> updateExpenseItem(int64_t id, Json body);
    // Always page 1; an answer that is not an object fails with
    // "Invalid response format".
    QCoro::Task<ExpenseReport> getExpenseReport(QString startDate, QString endDate, int pageSize);

private:
    ApiClient &m_client;
};

}  // namespace quorvel

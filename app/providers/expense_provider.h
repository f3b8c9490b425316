#pragma once

#include "app/api/expense_service.h"
#include "app/models/expense.h"
#include "app/models/expense_item.h"
#include "app/providers/load_generation.h"
#include "app/providers/session_bound.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvel {

// The filters of an expense list load.
struct ExpenseQuery {
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<int64_t> itemId;
    std::optional<QString> paymentMode;
    std::optional<QString> search;
    bool forceRefresh = false;

    // The same filters, whatever forceRefresh says.
    bool sameFilters(const ExpenseQuery &other) const
    {
        return startDate == other.startDate && endDate == other.endDate && itemId == other.itemId
               && paymentMode == other.paymentMode && search == other.search;
    }
};

// The restaurant's expenses and expense items, cached for the expenses
// screens. The screens create and update records on the back end themselves
// and then tell this holder through add/update, which never call the back end.
class ExpenseProvider : public QObject, public SessionBound {
    Q_OBJECT
public:
    // Bound to globalApiClient().
    explicit ExpenseProvider(QObject *parent = nullptr);
    ExpenseProvider(ApiClient &client, QObject *parent = nullptr);

    const QList<Expense> &expenses() const { return m_expenses; }
    bool expensesLoaded() const { return m_expensesLoaded; }
    // The filters of the held list (none before the first load).
    const std::optional<ExpenseQuery> &heldQuery() const { return m_heldQuery; }
    int droppedExpenseReplies() const { return m_droppedExpenseReplies; }
    const QList<ExpenseItem> &expenseItems() const { return m_items; }
    bool itemsLoaded() const { return m_itemsLoaded; }
    bool isLoadingItems() const { return m_isLoadingItems; }
    const std::optional<QString> &itemsError() const { return m_itemsError; }

    // A loaded, non-empty list is kept for a load with the same filters
    // unless forceRefresh. Only the latest load applies its answer. A failure
    // keeps the old list and is not reported.
    QCoro::Task<void> loadExpenses(ExpenseQuery query = {});
    QCoro::Task<void> loadExpenseItems(bool forceRefresh = false, QString search = {});

    void addExpense(const Expense &expense);
    void updateExpense(const Expense &expense);
    void addExpenseItem(const ExpenseItem &item);
    void updateExpenseItem(const ExpenseItem &item);
    void clearExpensesCache();

    // Sign-out: forgets expenses and items; loads still running are ignored.
    void clearSessionData() override;

signals:
    void changed();

private:
    ExpenseService m_service;
    LoadGeneration m_generation;
    QList<Expense> m_expenses;
    bool m_expensesLoaded = false;
    std::optional<ExpenseQuery> m_heldQuery;
    uint64_t m_expenseLoads = 0;
    uint64_t m_itemLoads = 0;
    int m_droppedExpenseReplies = 0;
    QList<ExpenseItem> m_items;
    // The search the held items were loaded with: a list found by a search
    // never stands in for the whole list another screen asks for.
    QString m_itemsSearch;
    bool m_itemsLoaded = false;
    bool m_isLoadingItems = false;
    std::optional<QString> m_itemsError;
};

}  // namespace quorvel

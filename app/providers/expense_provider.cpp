/*
 * Keeps the expense and expense item lists in memory and reloads them through m_service, emitting
 * changed() so screens read them again. A load returns early when the held list answers it.
 * Otherwise it takes a ticket and a sequence number, waits, and applies its answer only if both
 * still match. The ticket goes stale at sign-out, the sequence number when a later load of the
 * same list starts. The add and update methods edit the held lists directly.
 */
#include "app/providers/expense_provider.h"

#include "app/api/api_client.h"
#include "app/api/failure_text.h"
#include "app/utils/log.h"

#include <QPointer>

namespace quorvel {

ExpenseProvider::ExpenseProvider(QObject *parent) : ExpenseProvider(globalApiClient(), parent) {}

ExpenseProvider::ExpenseProvider(ApiClient &client, QObject *parent) : QObject(parent), m_service(client) {}

QCoro::Task<void> ExpenseProvider::loadExpenses(ExpenseQuery query)
{
    // The held list stands in only for a load with the same filters.
    if (m_expensesLoaded && !query.forceRefresh && !m_expenses.isEmpty() && m_heldQuery
        && m_heldQuery->sameFilters(query))
        co_return;
    emit changed();
    QPointer<ExpenseProvider> self(this);
    const auto ticket = m_generation.ticket();
    // Two loads started in a row get 1 and 2; whichever reply comes first, load 1 finds the
    // counter at 2 and is dropped.
    const uint64_t sequence = ++m_expenseLoads;
    // Positional initialization: the order here is that of Filters, which differs from the order
    // of the fields in ExpenseQuery.
    ExpenseService::Filters filters{query.itemId, query.paymentMode, query.startDate, query.endDate, query.search};
    std::optional<QList<Expense>> loaded;
    try {
        loaded = co_await m_service.getExpenses(filters);
    } catch (...) {
        log::error(QStringLiteral("Failed to load expenses: ") + failure_text::textOf(std::current_exception()));
    }
    // self is tested first, because after destruction during the wait even reading m_generation
    // would touch freed memory.
    if (!self || !m_generation.isCurrent(ticket))
        co_return;  // signed out meanwhile: the answer belongs to the previous session
    if (sequence != m_expenseLoads) {
        ++m_droppedExpenseReplies;  // a later load was asked for: its filters win
        co_return;
    }
    // No value means the request failed, so list, flag and query stay as they were. An empty list
    // is a real answer and replaces them, though the next load will ask again.
    if (loaded) {
        m_expenses = *loaded;
        m_expensesLoaded = true;
        m_heldQuery = query;
    }
    emit changed();
}

QCoro::Task<void> ExpenseProvider::loadExpenseItems(bool forceRefresh, QString search)
{
    if (m_itemsLoaded && !forceRefresh && !m_items.isEmpty() && m_itemsSearch == search)
        co_return;
    m_isLoadingItems = true;
    m_itemsError.reset();
    emit changed();
    QPointer<ExpenseProvider> self(this);
    const auto ticket = m_generation.ticket();
    const uint64_t sequence = ++m_itemLoads;
    std::optional<QList<ExpenseItem>> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await m_service.getExpenseItems(search);
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
    }
    if (!self || !m_generation.isCurrent(ticket))
        co_return;
    // m_isLoadingItems stays set here, since the later load clears it when it ends.
    if (sequence != m_itemLoads)
        co_return;  // a later search was asked for: its answer wins
    if (loaded) {
        m_items = *loaded;
        m_itemsSearch = search;
        m_itemsLoaded = true;
        m_itemsError.reset();
    } else {
        m_itemsError = failure;
    }
    m_isLoadingItems = false;
    emit changed();
}

void ExpenseProvider::addExpense(const Expense &expense)
{
    m_expenses.prepend(expense);
    emit changed();
}

// Replaces the first record with the same id; an unknown id changes nothing and emits nothing.
void ExpenseProvider::updateExpense(const Expense &expense)
{
    for (Expense &e : m_expenses) {
        if (e.id == expense.id) {
            e = expense;
            emit changed();
            return;
        }
    }
}

void ExpenseProvider::addExpenseItem(const ExpenseItem &item)
{
    m_items.append(item);
    emit changed();
}

void ExpenseProvider::updateExpenseItem(const ExpenseItem &item)
{
    for (ExpenseItem &i : m_items) {
        if (i.id == item.id) {
            i = item;
            emit changed();
            return;
        }
    }
}

void ExpenseProvider::clearExpensesCache()
{
    m_expenses.clear();
    m_expensesLoaded = false;
    m_heldQuery.reset();
    emit changed();
}

void ExpenseProvider::clearSessionData()
{
    m_generation.invalidate();
    m_expenses.clear();
    m_expensesLoaded = false;
    m_heldQuery.reset();
    m_items.clear();
    m_itemsSearch.clear();
    m_itemsLoaded = false;
    // A load dropped by its stale ticket returns before it resets this flag, so it has to be reset
    // here.
    m_isLoadingItems = false;
    m_itemsError.reset();
    emit changed();
}

}  // namespace quorvel

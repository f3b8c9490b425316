/*
 * Each call builds a query or a JSON body, awaits one request on the client and turns the answer
 * into model objects. Lists pass through list_rules::expenseEntries first, so fromJson gets
 * objects there; single records pass through expenseFrom or itemFrom, which unwrap an envelope.
 * Failures of the client or of the parsing are not caught here and reach the awaiting caller. The
 * client is held by reference and must outlive the service.
 */
#include "app/api/expense_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"
#include "app/utils/app_exception.h"

namespace quorvel {

namespace {

// `base` must bring its own closing slash, as none is added before the id: "expense/items/" and 7
// give "expense/items/7/".
QString idPath(const char *base, int64_t id)
{
    return QLatin1String(base) + QString::number(id) + QStringLiteral("/");
}

// Takes the object under "expense" when there is one, otherwise reads the whole answer as the
// record. {"expense": null} therefore goes to fromJson as it stands.
Expense expenseFrom(const Json &answer)
{
    if (answer.is_object() && answer.contains("expense") && answer.at("expense").is_object())
        return Expense::fromJson(answer.at("expense"));
    return Expense::fromJson(answer);
}

ExpenseItem itemFrom(const Json &answer)
{
    if (answer.is_object() && answer.contains("item") && answer.at("item").is_object())
        return ExpenseItem::fromJson(answer.at("item"));
    return ExpenseItem::fromJson(answer);
}

}  // namespace

QCoro::Task<QList<Expense>> ExpenseService::getExpenses(Filters f)
{
    ApiClient::QueryParams query;
    // Drops a filter that is absent or empty, and appends the others in the order of the calls
    // below.
    auto add = [&query](const char *key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            query.emplace_back(QLatin1String(key), *value);
    };
    // The id is tested for presence only, so a given 0 is still sent as item=0.
    if (f.itemId)
        query.emplace_back(QStringLiteral("item"), QString::number(*f.itemId));
    add("payment_mode", f.paymentMode);
    add("start_date", f.startDate);
    add("end_date", f.endDate);
    add("search", f.search);
    const Json answer = co_await m_client.get(QStringLiteral("expense/expenses/"), query);
    QList<Expense> expenses;
    for (const Json &entry : list_rules::expenseEntries(answer, QStringLiteral("expenses")))
        expenses.append(Expense::fromJson(entry));
    co_return expenses;
}

QCoro::Task<Expense> ExpenseService::createExpense(Json body)
{
    const Json answer = co_await m_client.post(QStringLiteral("expense/expenses/"), body);
    co_return expenseFrom(answer);
}

QCoro::Task<Expense> ExpenseService::updateExpense(int64_t id, Json body)
{
    const Json answer = co_await m_client.put(idPath("expense/expenses/", id), body);
    co_return expenseFrom(answer);
}

QCoro::Task<QList<ExpenseItem>> ExpenseService::getExpenseItems(QString search)
{
    ApiClient::QueryParams query;
    if (!search.isEmpty())
        query.emplace_back(QStringLiteral("search"), search);
    const Json answer = co_await m_client.get(QStringLiteral("expense/items/"), query);
    QList<ExpenseItem> items;
    for (const Json &entry : list_rules::expenseEntries(answer, QStringLiteral("expense items")))
        items.append(ExpenseItem::fromJson(entry));
    co_return items;
}

QCoro::Task<ExpenseItem> ExpenseService::createExpenseItem(QString measurementUnit, QString name,
                                                          std::optional<int64_t> category)
{
    Json body = Json::object();
    body["name"] = toStdString(name);
    body["measurement_unit"] = measurementUnit.isEmpty() ? std::string("other") : toStdString(measurementUnit);
    // Without a category the key is left out, not sent as null.
    if (category)
        body["category"] = *category;
    const Json answer = co_await m_client.post(QStringLiteral("expense/items/"), body);
    co_return itemFrom(answer);
}

QCoro::Task<ExpenseItem> ExpenseService::updateExpenseItem(int64_t id, Json body)
{
    const Json answer = co_await m_client.put(idPath("expense/items/", id), body);
    co_return itemFrom(answer);
}

QCoro::Task<ExpenseReport> ExpenseService::getExpenseReport(QString startDate, QString endDate, int pageSize)
{
    ApiClient::QueryParams query;
    // An empty date leaves that end of the period out of the query.
    if (!startDate.isEmpty())
        query.emplace_back(QStringLiteral("start_date"), startDate);
    if (!endDate.isEmpty())
        query.emplace_back(QStringLiteral("end_date"), endDate);
    query.emplace_back(QStringLiteral("page"), QStringLiteral("1"));
    query.emplace_back(QStringLiteral("page_size"), QString::number(pageSize));
    const Json answer = co_await m_client.get(QStringLiteral("expense/expenses/report/"), query);
    // This is an AppException, which failure_text reports as an exception; a wrong shape in the
    // lists above is a ModelError and counts there as an error in the data.
    if (!answer.is_object())
        throw AppException(QStringLiteral("Invalid response format"));
    co_return ExpenseReport::fromJson(answer);
}

}  // namespace quorvel

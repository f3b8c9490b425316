/*
 * Fetches one expense report at a time and answers repeated requests from the held copy while it
 * is fresh. The report, its cache key and its fetch time are set together on success, and the key
 * and time decide whether the next load needs a request. Each new request invalidates the
 * generation before taking its ticket, so only the newest reply is applied. Sign-out uses the same
 * counter to drop a reply still on its way.
 */
#include "app/providers/expense_report_provider.h"

#include "app/api/api_client.h"
#include "app/api/failure_text.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"

#include <QPointer>

namespace quorvel {

ExpenseReportProvider::ExpenseReportProvider(QObject *parent) : ExpenseReportProvider(globalApiClient(), parent) {}

ExpenseReportProvider::ExpenseReportProvider(ApiClient &client, QObject *parent)
    : QObject(parent), m_service(client)
{
}

QList<Expense> ExpenseReportProvider::expenses() const
{
    return m_report ? m_report->expenses : QList<Expense>();
}

// Empty start and end with page size 500 give "expense_report:::null:null:null:null:1:500".
QString ExpenseReportProvider::cacheKeyFor(const QString &startDate, const QString &endDate, int pageSize)
{
    return QStringLiteral("expense_report:%1:%2:null:null:null:null:1:%3").arg(startDate, endDate).arg(pageSize);
}

QCoro::Task<void> ExpenseReportProvider::loadExpenseReport(QString startDate, QString endDate, int pageSize)
{
    const QString key = cacheKeyFor(startDate, endDate, pageSize);
    const Timestamp now = Clock::current().now();
    // The limit is 300 * 1000000 microseconds: a report 299 s old is kept, one exactly 300 s old
    // is fetched again.
    const bool cacheValid = m_cacheKey == key && m_fetchedAt
                            && (now.micros() - m_fetchedAt->micros()) < kCacheSeconds * 1000000;
    if (cacheValid && m_report) {
        // The held report answers: a load of another range still running is
        // superseded, and its reply must not replace what is shown now.
        if (m_isLoading) {
            // The superseded load will return at its ticket check without touching m_isLoading, so
            // the flag is cleared here.
            m_generation.invalidate();
            m_isLoading = false;
            emit changed();
        }
        co_return;
    }

    m_isLoading = true;
    m_error.reset();
    emit changed();
    QPointer<ExpenseReportProvider> self(this);
    // Only the latest load is applied: a reply of a superseded range never
    // replaces the one asked for since.
    m_generation.invalidate();
    // Taken after invalidate(); a ticket taken before it would already be stale and this load
    // would drop its own answer.
    const auto ticket = m_generation.ticket();
    std::optional<ExpenseReport> loaded;
    QString failure;
    try {
        loaded = co_await m_service.getExpenseReport(startDate, endDate, pageSize);
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
        log::error(QStringLiteral("Failed to load the expense report: ") + failure);
    }
    if (!self)
        co_return;
    if (!m_generation.isCurrent(ticket)) {
        // m_isLoading is left alone, as it now belongs to whatever made the ticket stale.
        ++m_droppedReplies;
        co_return;
    }
    if (loaded) {
        m_report = std::move(*loaded);
        m_cacheKey = key;
        // Age counts from the arrival of the reply, not from the request.
        m_fetchedAt = Clock::current().now();
        m_error.reset();
    } else {
        // The old report keeps its key and time, so it can still answer a load of its own range.
        m_error = failure;
    }
    m_isLoading = false;
    emit changed();
}

// Without a fetch time no key match counts as valid, while the report itself stays readable until
// the next answer replaces it.
void ExpenseReportProvider::invalidateCache()
{
    m_fetchedAt.reset();
}

void ExpenseReportProvider::clearSessionData()
{
    m_generation.invalidate();
    m_report.reset();
    m_isLoading = false;
    m_error.reset();
    m_cacheKey.reset();
    m_fetchedAt.reset();
    emit changed();
}

}  // namespace quorvel

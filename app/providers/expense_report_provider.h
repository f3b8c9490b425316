#pragma once

#include "app/api/expense_service.h"
#include "app/models/expense_report.h"
#include "app/providers/load_generation.h"
#include "app/providers/session_bound.h"
#include "app/utils/timestamp.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvel {

// The expense report of a date range, kept for five minutes.
class ExpenseReportProvider : public QObject, public SessionBound {
    Q_OBJECT
public:
    static constexpr int64_t kCacheSeconds = 300;

    // Bound to globalApiClient().
    explicit ExpenseReportProvider(QObject *parent = nullptr);
    ExpenseReportProvider(ApiClient &client, QObject *parent = nullptr);

    const std::optional<ExpenseReport> &report() const { return m_report; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &cacheKey() const { return m_cacheKey; }
    const std::optional<Timestamp> &fetchedAt() const { return m_fetchedAt; }
    QList<Expense> expenses() const;
    // Answers of superseded loads that arrived and were dropped.
    int droppedReplies() const { return m_droppedReplies; }

    // Dates "yyyy-MM-dd" (possibly empty). A report of the same range and page
    // size fetched less than 300 s ago is kept without a request. Only the
    // latest load applies its answer.
    QCoro::Task<void> loadExpenseReport(QString startDate, QString endDate, int pageSize = 500);
    // The next load fetches again. Does not notify.
    void invalidateCache();

    // "expense_report:<start>:<end>:null:null:null:null:1", followed by
    // ":<page size>" so that reports of different page sizes never stand in
    // for each other.
    static QString cacheKeyFor(const QString &startDate, const QString &endDate, int pageSize);

    void clearSessionData() override;

signals:
    void changed();

private:
    ExpenseService m_service;
    LoadGeneration m_generation;
    std::optional<ExpenseReport> m_report;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_cacheKey;
    std::optional<Timestamp> m_fetchedAt;
    int m_droppedReplies = 0;
};

}  // namespace quorvel

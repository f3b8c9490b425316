#pragma once

#include "app/models/order.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace quorvel {

// The sales report of a date range as a PDF file in the user's Downloads
// folder (else Documents, else the temporary folder).
class PdfReportService {
public:
    PdfReportService() = delete;

    // How many orders each page lists: 15 on the first, 26 on each further one.
    static std::vector<int> pageRuns(int orderCount);
    // The six cells of an order's row ("#id", customer or "Walk-in", "MMM dd",
    // items, "Rs x.xx", STATUS); a row that cannot be formatted is written as
    // "N/A", "Error", "N/A", "0", "Rs 0.00", "ERROR".
    static QStringList rowCells(const Order &order);
    // "sales_report_yyyyMMdd_HHmmss.pdf" for `now`.
    static QString fileName(const QDateTime &now);

    // The document itself (no logo download, no file).
    static QByteArray renderReport(const std::vector<Order> &orders, const QString &organizationName,
                                   const std::optional<QImage> &logo, const QDate &start, const QDate &end,
                                   const QDateTime &generatedAt);

    // Fetches the logo (10 s at most, http/https only), renders and writes the
    // report, and returns the file's path; throws when it cannot be written.
    static QCoro::Task<QString> generateSalesReport(const std::vector<Order> &orders, const QString &organizationName,
                                                    const QDate &start, const QDate &end);
    // Opens a saved report with the desktop's viewer; failures are ignored.
    static void openPdf(const QString &path);
};

}  // namespace quorvel

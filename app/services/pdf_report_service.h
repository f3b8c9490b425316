#pragma once

#include "app/models/order.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <vector>

namespace quorvel {

// The sales report of a date range as a PDF file in the user's Downloads
// folder (else Documents, else the temporary folder).
class PdfReportService {
public:
    PdfReportService() = delete;

    // Writes the report and returns the file's path; throws when it cannot.
    static QCoro::Task<QString> generateSalesReport(const std::vector<Order> &orders, const QString &organizationName,
                                                    const QDate &start, const QDate &end);
    // Opens a saved report with the desktop's PDF viewer; failures are ignored.
    static void openPdf(const QString &path);
};

}  // namespace quorvel

#include "app/services/pdf_report_service.h"

#include <stdexcept>

namespace quorvel {

QCoro::Task<QString> PdfReportService::generateSalesReport(const std::vector<Order> &, const QString &, const QDate &,
                                                           const QDate &)
{
    throw std::runtime_error("the sales report is not available yet");
    co_return QString();
}

void PdfReportService::openPdf(const QString &)
{
}

}  // namespace quorvel

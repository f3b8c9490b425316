/*
 * Builds the sales report as an A4 PDF in memory and saves it under a time-stamped name.
 * generateSalesReport drives the work: it waits for the logo, takes one clock reading, has
 * renderReport draw the document and passes the bytes on to be saved. renderReport splits the
 * orders into pages with pageRuns and draws them through PdfComponents on one shared cursor. A
 * failed logo download costs only the logo, while a page or painter that fails ends the report
 * with an exception.
 */
#include "app/services/pdf_report_service.h"

#include "app/screens/reports/report_rules.h"
#include "app/services/pdf_components.h"
#include "app/services/desktop_opener.h"
#include "app/services/organization_logo_loader.h"
#include "app/utils/clock.h"
#include "app/utils/format_date_range.h"
#include "app/utils/log.h"
#include "app/utils/pdf_page.h"
#include "app/utils/storage_manager.h"
#include "app/utils/user_folders.h"

#include <QBuffer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace quorvel {

namespace {

// The network manager lives in this coroutine's frame, so the load is awaited here: handing its
// task straight to the caller would destroy the manager while the request still runs. A missing or
// empty address gives no logo and no request.
QCoro::Task<std::optional<QImage>> fetchLogo()
{
    const std::optional<QString> address = StorageManager::instance().getOrganizationLogo();
    if (!address || address->isEmpty())
        co_return std::nullopt;
    QNetworkAccessManager network;
    co_return co_await OrganizationLogoLoader::load(network, *address);
}

}  // namespace

std::vector<int> PdfReportService::pageRuns(int orderCount)
{
    std::vector<int> runs;
    int left = std::max(0, orderCount);
    // The first run is added even for zero orders, so an empty report still gets one page with its
    // header and summary. 50 orders give 15, 26 and 9; 15 orders give a single run.
    runs.push_back(std::min(left, 15));
    left -= runs.back();
    while (left > 0) {
        runs.push_back(std::min(left, 26));
        left -= runs.back();
    }
    return runs;
}

QStringList PdfReportService::rowCells(const Order &order)
{
    try {
        // The restaurant's date alone: a full conversion would read the zone
        // file again for every row.
        const QDate created = order.createdOn.localDate();
        // Throwing here leads to the catch below, so one bad order becomes an error row and the
        // rest of the report goes on.
        if (!created.isValid() || !std::isfinite(order.finalAmount))
            throw std::runtime_error("unformattable order");
        // Built once for all rows, and fixed to US English so that month names do not follow the
        // system's language.
        static const QLocale us(QLocale::English, QLocale::UnitedStates);
        return {QStringLiteral("#%1").arg(order.id), order.userName.value_or(QStringLiteral("Walk-in")),
                us.toString(created, QStringLiteral("MMM dd")), QString::number(order.itemsCount.value_or(0)),
                PdfComponents::rupees(order.finalAmount), order.status.toUpper()};
    } catch (const std::exception &) {
        return {QStringLiteral("N/A"), QStringLiteral("Error"), QStringLiteral("N/A"), QStringLiteral("0"),
                QStringLiteral("Rs 0.00"), QStringLiteral("ERROR")};
    }
}

QString PdfReportService::fileName(const QDateTime &now)
{
    return QStringLiteral("sales_report_") + QLocale(QLocale::English, QLocale::UnitedStates).toString(now, QStringLiteral("yyyyMMdd_HHmmss"))
        + QStringLiteral(".pdf");
}

QByteArray PdfReportService::renderReport(const std::vector<Order> &orders, const QString &organizationName,
                                          const std::optional<QImage> &logo, const QDate &start, const QDate &end,
                                          const QDateTime &generatedAt)
{
    // painter draws on writer, which writes to buffer, which fills bytes. Destruction runs in
    // reverse, so each target outlives the object that uses it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    pdf_page::prepareA4(writer, QStringLiteral("Sales Report"));
    QPainter painter(&writer);
    if (!painter.isActive())
        throw std::runtime_error("the PDF could not be started");
    painter.setRenderHint(QPainter::Antialiasing, true);
    PageCursor c(writer, painter);

    const ReportRules::Summary summary = ReportRules::summarize(orders);
    OrdersTable table(c, &writer);
    const QString range = formatDateRange(start.startOfDay(), end.startOfDay());
    const auto newPage = [&] {
        if (!writer.newPage())
            throw std::runtime_error("a PDF page could not be added");
        c.y = kPdfMargin;
    };
    const auto endPage = [&] {
        c.y += 20;
        PdfComponents::buildFooter(c, generatedAt);
    };

    size_t next = 0;
    const std::vector<int> runs = pageRuns(static_cast<int>(orders.size()));
    for (size_t page = 0; page < runs.size(); ++page) {
        if (page > 0)
            newPage();
        c.y = kPdfMargin;
        if (page == 0) {
            PdfComponents::buildHeader(c, organizationName, logo, range);
            c.y += 20;
            PdfComponents::buildSummarySection(c, summary);
            c.y += 20;
        }
        // The callback lets the table break inside a run: it closes the current page with its
        // footer and opens another one, so a run is not bound to a single sheet.
        PdfComponents::buildOrdersTable(c, table, orders, next, runs[page], page == 0, [&] {
            endPage();
            newPage();
        });
        endPage();
    }
    // Ending the painter completes the PDF, so bytes must not be read before this succeeds.
    if (!painter.end())
        throw std::runtime_error("the PDF could not be finished");
    return bytes;
}

// orders and organizationName are references that are read after the logo wait, so the caller must
// keep both alive until the task ends.
QCoro::Task<QString> PdfReportService::generateSalesReport(const std::vector<Order> &orders, const QString &organizationName,
                                                           const QDate &start, const QDate &end)
{
    std::optional<QImage> logo;
    try {
        logo = co_await fetchLogo();
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Sales report without logo: ") + QString::fromUtf8(e.what()));
    }
    // One reading serves both the footer and the file name, so the two agree.
    const QDateTime now = Clock::current().nowDateTime();
    const QByteArray pdf = renderReport(orders, organizationName, logo, start, end, now);
    co_return UserFolders::saveDocument(pdf, fileName(now));
}

void PdfReportService::openPdf(const QString &path)
{
    if (!DesktopOpener::instance().openFile(path))
        log::warning(QStringLiteral("Could not open ") + path);
}

}  // namespace quorvel

#include "app/services/pdf_report_service.h"

#include "app/screens/reports/report_rules.h"
#include "app/services/desktop_opener.h"
#include "app/services/organization_logo_loader.h"
#include "app/services/pdf_components.h"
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
#include <stdexcept>

namespace quorvel {

namespace {

const QColor kBlue = QColor::fromRgb(0x1565C0);

using pdf_page::pointFont;

const QStringList kHeadings{QStringLiteral("Order ID"), QStringLiteral("Customer"), QStringLiteral("Date"),
                            QStringLiteral("Items"), QStringLiteral("Amount"), QStringLiteral("Status")};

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
        const QDateTime created = order.createdOn.toDateTime();
        if (!created.isValid() || !std::isfinite(order.finalAmount))
            throw std::runtime_error("unformattable order");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        return {QStringLiteral("#%1").arg(order.id), order.userName.value_or(QStringLiteral("Walk-in")),
                us.toString(created.toLocalTime(), QStringLiteral("MMM dd")), QString::number(order.itemsCount.value_or(0)),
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    pdf_page::prepareA4(writer, QStringLiteral("Sales Report"));
    QPainter painter(&writer);
    if (!painter.isActive())
        throw std::runtime_error("the PDF could not be started");
    painter.setRenderHint(QPainter::Antialiasing, true);
    PdfComponents c(writer, painter);

    const ReportRules::Summary summary = ReportRules::summarize(orders);
    const std::vector<double> widths = PdfComponents::columnWidths(c.width());
    const QFont headFont = pointFont(10, true), cellFont = pointFont(9, false);
    const QString range = formatDateRange(start.startOfDay(), end.startOfDay());

    size_t next = 0;
    const std::vector<int> runs = pageRuns(static_cast<int>(orders.size()));
    for (size_t page = 0; page < runs.size(); ++page) {
        if (page > 0 && !writer.newPage())
            throw std::runtime_error("a PDF page could not be added");
        c.y = c.top();
        if (page == 0) {
            c.buildHeader(organizationName, logo, range);
            c.y += 20;
            c.buildSummarySection(summary);
            c.y += 20;
            const QFont titleFont = pointFont(16, true);
            const double h = c.textHeight(titleFont, QStringLiteral("Order Details"), c.width());
            c.text(QRectF(c.left(), c.y, c.width(), h), titleFont, kBlue, QStringLiteral("Order Details"), 0);
            c.y += h + 12;
        }
        c.buildTableRow(kHeadings, headFont, kBlue, widths, c.rowHeight(kHeadings, headFont, widths), QColor::fromRgb(0xEEEEEE));
        for (int i = 0; i < runs[page]; ++i, ++next) {
            const QStringList cells = rowCells(orders[next]);
            const double h = c.rowHeight(cells, cellFont, widths);
            // Long names can make rows taller than planned: a row that would
            // not fit on the page goes to a fresh page with its headings (the
            // footer may then use the bottom margin's room).
            if (c.y + h > c.bottom() - 20 && i > 0) {
                c.y += 20;
                c.buildFooter(generatedAt);
                if (!writer.newPage())
                    throw std::runtime_error("a PDF page could not be added");
                c.y = c.top();
                c.buildTableRow(kHeadings, headFont, kBlue, widths, c.rowHeight(kHeadings, headFont, widths),
                        QColor::fromRgb(0xEEEEEE));
            }
            c.buildTableRow(cells, cellFont, Qt::black, widths, h, std::nullopt);
        }
        c.y += 20;
        c.buildFooter(generatedAt);
    }
    if (!painter.end())
        throw std::runtime_error("the PDF could not be finished");
    return bytes;
}

QCoro::Task<QString> PdfReportService::generateSalesReport(const std::vector<Order> &orders, const QString &organizationName,
                                                           const QDate &start, const QDate &end)
{
    std::optional<QImage> logo;
    try {
        logo = co_await fetchLogo();
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Sales report without logo: ") + QString::fromUtf8(e.what()));
    }
    const QDateTime now = Clock::current().nowDateTime().toLocalTime();
    const QByteArray pdf = renderReport(orders, organizationName, logo, start, end, now);
    co_return UserFolders::saveDocument(pdf, fileName(now));
}

void PdfReportService::openPdf(const QString &path)
{
    if (!DesktopOpener::instance().openFile(path))
        log::warning(QStringLiteral("Could not open ") + path);
}

}  // namespace quorvel

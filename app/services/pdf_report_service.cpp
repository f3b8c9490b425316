#include "app/services/pdf_report_service.h"

#include "app/screens/reports/report_rules.h"
#include "app/services/desktop_opener.h"
#include "app/services/organization_logo_loader.h"
#include "app/utils/clock.h"
#include "app/utils/format_date_range.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/pdf_page.h"
#include "app/utils/storage_manager.h"
#include "app/utils/user_folders.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr double kMargin = 24;
constexpr double kCellPadding = 8;

const QColor kBlue = QColor::fromRgb(0x1565C0);
const QColor kDarkGrey = QColor::fromRgb(0x616161);
const QColor kGrey = QColor::fromRgb(0x757575);
const QColor kLine = QColor::fromRgb(0xE0E0E0);

using pdf_page::pointFont;

QString rs(double value)
{
    return QStringLiteral("Rs ") + Money::fixed(value, 2);
}

// Draws page parts top-down on a 72 dpi page (one unit is one point).
class PageCursor {
public:
    PageCursor(QPdfWriter &writer, QPainter &painter)
        : m_writer(writer)
        , m_p(painter)
    {
    }
    double width() const { return m_writer.width() - 2 * kMargin; }
    double left() const { return kMargin; }
    double bottom() const { return m_writer.height() - kMargin; }
    double y = kMargin;

    // Height of `text` wrapped to `width`. Metrics are made once per font, and
    // text that fits on one line takes the font's one-line height without a
    // layout (thousands of cells are measured for a month's report).
    double textHeight(const QFont &font, const QString &text, double width) const
    {
        const QString key = font.key();
        auto it = m_metrics.find(key);
        if (it == m_metrics.end()) {
            const QFontMetricsF fm(font, &m_writer);
            const double line = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::TextWordWrap, QStringLiteral("Xg")).height();
            it = m_metrics.emplace(key, std::make_pair(fm, line)).first;
        }
        const auto &[fm, line] = it->second;
        if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= width)
            return line;
        return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    }
    void text(const QRectF &r, const QFont &font, const QColor &color, const QString &text, int flags)
    {
        m_p.setFont(font);
        m_p.setPen(color);
        m_p.drawText(r, flags, text);
    }
    QPainter &painter() { return m_p; }

private:
    QPdfWriter &m_writer;
    QPainter &m_p;
    mutable std::map<QString, std::pair<QFontMetricsF, double>> m_metrics;
};

void drawHeader(PageCursor &c, const QString &organizationName, const std::optional<QImage> &logo, const QString &range)
{
    const QFont nameFont = pointFont(24, true), titleFont = pointFont(18, true), rangeFont = pointFont(12, false);
    const double inner = c.width() - 40 - (logo ? 96 : 0);
    const double nameH = c.textHeight(nameFont, organizationName, inner);
    const double titleH = c.textHeight(titleFont, QStringLiteral("Sales Report"), inner);
    const double rangeH = c.textHeight(rangeFont, range, inner);
    const double content = std::max(nameH + 8 + titleH + 4 + rangeH, logo ? 80.0 : 0.0);
    const QRectF box(c.left(), c.y, c.width(), content + 40);
    QPainter &p = c.painter();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0xF5F5F5));
    p.drawRoundedRect(box, 8, 8);
    double y = box.top() + 20 + (content - (nameH + 8 + titleH + 4 + rangeH)) / 2;
    c.text(QRectF(box.left() + 20, y, inner, nameH), nameFont, kBlue, organizationName, Qt::TextWordWrap);
    y += nameH + 8;
    c.text(QRectF(box.left() + 20, y, inner, titleH), titleFont, kDarkGrey, QStringLiteral("Sales Report"), 0);
    y += titleH + 4;
    c.text(QRectF(box.left() + 20, y, inner, rangeH), rangeFont, kGrey, range, 0);
    if (logo) {
        const QSizeF fitted = QSizeF(logo->size()).scaled(80, 80, Qt::KeepAspectRatio);
        const QRectF target(box.right() - 20 - fitted.width(), box.top() + 20 + (content - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        p.drawImage(target, *logo);
    }
    c.y = box.bottom();
}

// The figures over every order given (cancelled ones included), as the
// report screen shows them.
void drawSummary(PageCursor &c, const ReportRules::Summary &s)
{
    const QFont titleFont = pointFont(16, true), valueFont = pointFont(18, true), labelFont = pointFont(10, false);
    const QStringList values{rs(s.revenue), QString::number(s.orderCount), rs(s.averageOrderValue),
                             QString::number(s.itemCount)};
    const QStringList labels{QStringLiteral("Total Revenue"), QStringLiteral("Total Orders"), QStringLiteral("Avg Order Value"),
                             QStringLiteral("Total Items")};
    const double titleH = c.textHeight(titleFont, QStringLiteral("Summary"), c.width());
    const double valueH = c.textHeight(valueFont, values.first(), c.width());
    const double labelH = c.textHeight(labelFont, labels.first(), c.width());
    const QRectF box(c.left(), c.y, c.width(), 16 + titleH + 12 + valueH + 4 + labelH + 16);
    QPainter &p = c.painter();
    p.setPen(QPen(QColor::fromRgb(0x90CAF9), 1));
    p.setBrush(QColor::fromRgb(0xE3F2FD));
    p.drawRoundedRect(box, 8, 8);
    double y = box.top() + 16;
    c.text(QRectF(box.left() + 16, y, box.width() - 32, titleH), titleFont, kBlue, QStringLiteral("Summary"), 0);
    y += titleH + 12;
    // Four items with equal space around them.
    const double slot = (box.width() - 32) / 4;
    for (int i = 0; i < 4; ++i) {
        const double x = box.left() + 16 + i * slot;
        c.text(QRectF(x, y, slot, valueH), valueFont, kBlue, values[i], Qt::AlignHCenter);
        c.text(QRectF(x, y + valueH + 4, slot, labelH), labelFont, kGrey, labels[i], Qt::AlignHCenter);
    }
    c.y = box.bottom();
}

std::vector<double> columnWidths(double total)
{
    return {60, std::max(40.0, total - 360), 80, 60, 80, 80};
}

double rowHeight(PageCursor &c, const QStringList &cells, const QFont &font, const std::vector<double> &widths)
{
    double h = 0;
    for (int i = 0; i < cells.size(); ++i)
        h = std::max(h, c.textHeight(font, cells[i], widths[static_cast<size_t>(i)] - 2 * kCellPadding));
    return h + 2 * kCellPadding;
}

void drawRow(PageCursor &c, const QStringList &cells, const QFont &font, const QColor &color, const std::vector<double> &widths,
             double height, std::optional<QColor> fill)
{
    QPainter &p = c.painter();
    double x = c.left();
    for (int i = 0; i < cells.size(); ++i) {
        const QRectF cell(x, c.y, widths[static_cast<size_t>(i)], height);
        p.setPen(QPen(kLine, 1));
        p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        p.drawRect(cell);
        c.text(cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), font, color, cells[i],
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        x += widths[static_cast<size_t>(i)];
    }
    c.y += height;
}

double footerHeight(PageCursor &c)
{
    return 16 + c.textHeight(pointFont(10, false), QStringLiteral("Generated on"), c.width()) + 16;
}

void drawFooter(PageCursor &c, const QDateTime &generatedAt)
{
    const QFont font = pointFont(10, false);
    const double h = c.textHeight(font, QStringLiteral("Generated on"), c.width());
    const QRectF row(c.left() + 16, c.y + 16, c.width() - 32, h);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    c.text(row, font, kGrey, QStringLiteral("Generated on ") + us.toString(generatedAt, QStringLiteral("MMM dd, yyyy - HH:mm")),
           Qt::AlignLeft);
    c.text(row, font, kGrey, QStringLiteral("Quorvel - Restaurant Management System"), Qt::AlignRight);
    c.y += footerHeight(c);
}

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
                rs(order.finalAmount), order.status.toUpper()};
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
    PageCursor c(writer, painter);

    const ReportRules::Summary summary = ReportRules::summarize(orders);
    const std::vector<double> widths = columnWidths(c.width());
    const QFont headFont = pointFont(10, true), cellFont = pointFont(9, false);
    const QString range = formatDateRange(start.startOfDay(), end.startOfDay());

    size_t next = 0;
    const std::vector<int> runs = pageRuns(static_cast<int>(orders.size()));
    for (size_t page = 0; page < runs.size(); ++page) {
        if (page > 0 && !writer.newPage())
            throw std::runtime_error("a PDF page could not be added");
        c.y = kMargin;
        if (page == 0) {
            drawHeader(c, organizationName, logo, range);
            c.y += 20;
            drawSummary(c, summary);
            c.y += 20;
            const QFont titleFont = pointFont(16, true);
            const double h = c.textHeight(titleFont, QStringLiteral("Order Details"), c.width());
            c.text(QRectF(c.left(), c.y, c.width(), h), titleFont, kBlue, QStringLiteral("Order Details"), 0);
            c.y += h + 12;
        }
        drawRow(c, kHeadings, headFont, kBlue, widths, rowHeight(c, kHeadings, headFont, widths), QColor::fromRgb(0xEEEEEE));
        for (int i = 0; i < runs[page]; ++i, ++next) {
            const QStringList cells = rowCells(orders[next]);
            const double h = rowHeight(c, cells, cellFont, widths);
            // Long names can make rows taller than planned: a row that would
            // not fit on the page goes to a fresh page with its headings (the
            // footer may then use the bottom margin's room).
            if (c.y + h > c.bottom() - 20 && i > 0) {
                c.y += 20;
                drawFooter(c, generatedAt);
                if (!writer.newPage())
                    throw std::runtime_error("a PDF page could not be added");
                c.y = kMargin;
                drawRow(c, kHeadings, headFont, kBlue, widths, rowHeight(c, kHeadings, headFont, widths),
                        QColor::fromRgb(0xEEEEEE));
            }
            drawRow(c, cells, cellFont, Qt::black, widths, h, std::nullopt);
        }
        c.y += 20;
        drawFooter(c, generatedAt);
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

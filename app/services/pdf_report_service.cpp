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
#include <QHash>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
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

// A table cell's text laid out once for the cell's inner width, the way
// QPainter::drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
// text) lays it out: wrapped at words, a line break as a line separator, tabs
// and carriage returns as spaces, each line below the one before on a whole
// point. The same layout gives the cell's height and is drawn, so a text is
// shaped once, not once to measure and again to draw.
class LaidOutText {
public:
    // `oneLine` is the height a row plans for text that fits on one line.
    LaidOutText(const QString &text, const QFont &font, QPaintDevice *device, double width, double oneLine)
    {
        const QFontMetricsF fm(font, device);
        if (text.isEmpty()) {
            m_height = oneLine;
            return;
        }
        QString lines = text;
        for (QChar &ch : lines) {
            if (ch == QLatin1Char('\n'))
                ch = QChar::LineSeparator;
            else if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r'))
                ch = QLatin1Char(' ');
        }
        m_layout.emplace(lines, font, device);
        m_layout->setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        option.setAlignment(Qt::AlignLeft);
        option.setTextDirection(Qt::LeftToRight);
        m_layout->setTextOption(option);
        const double leading = fm.leading();
        double height = -leading;
        m_layout->beginLayout();
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLineWidth(std::max(0.0, width));
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();  // QTextLine::height() is rounded up
            m_bottoms.push_back(height);
        }
        m_layout->endLayout();
        m_height = height;
        // A text without line breaks that fits is planned at the one-line
        // height, also when a fallback font (Devanagari) makes its line taller.
        if (m_layout->lineCount() == 1 && m_height != oneLine && !text.contains(QLatin1Char('\n'))
            && fm.horizontalAdvance(text) <= width)
            m_height = oneLine;
    }

    double height() const { return m_height; }

    // Draws into `r` as QPainter::drawText would: only the lines that begin
    // above the rectangle's bottom, clipped to it when they reach outside.
    void draw(QPainter &p, const QRectF &r) const
    {
        if (!m_layout)
            return;
        int count = 0;
        double width = 0, height = 0;
        while (count < m_layout->lineCount()) {
            width = std::max(width, m_layout->lineAt(count).naturalTextWidth());
            height = m_bottoms[static_cast<size_t>(count)];
            ++count;
            if (height >= r.height())
                break;
        }
        const bool clip = !r.contains(QRectF(r.x(), r.y(), width, height));
        if (clip) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        for (int i = 0; i < count; ++i)
            m_layout->lineAt(i).draw(&p, r.topLeft());
        if (clip)
            p.restore();
    }

private:
    std::optional<QTextLayout> m_layout;
    std::vector<double> m_bottoms;  // each line's bottom below the first line's top
    double m_height = 0;
};

// One column of the orders table: its font and inner width, and the laid-out
// texts that repeat (statuses, dates, amounts, names), up to a bound so a
// month of distinct texts cannot make the report hold thousands of layouts.
class TableColumn {
public:
    TableColumn(const QFont &font, double innerWidth, double oneLine, QPaintDevice *device, bool repeats)
        : m_font(font)
        , m_width(innerWidth)
        , m_oneLine(oneLine)
        , m_device(device)
        , m_repeats(repeats)
    {
    }

    std::shared_ptr<const LaidOutText> text(const QString &text)
    {
        if (m_repeats) {
            if (const auto it = m_kept.constFind(text); it != m_kept.constEnd())
                return it.value();
        }
        auto laidOut = std::make_shared<const LaidOutText>(text, m_font, m_device, m_width, m_oneLine);
        if (m_repeats && m_kept.size() < kMaxKept)
            m_kept.insert(text, laidOut);
        return laidOut;
    }
    const QFont &font() const { return m_font; }

private:
    static constexpr qsizetype kMaxKept = 512;
    QFont m_font;
    double m_width;
    double m_oneLine;
    QPaintDevice *m_device;
    bool m_repeats;
    QHash<QString, std::shared_ptr<const LaidOutText>> m_kept;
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

// The six columns of the table in one font. Order ids never repeat, so
// only the other columns keep their laid-out texts.
std::vector<TableColumn> tableColumns(PageCursor &c, QPaintDevice *device, const QFont &font, const std::vector<double> &widths)
{
    const double oneLine = c.textHeight(font, QString(), 1e6);
    std::vector<TableColumn> columns;
    for (size_t i = 0; i < widths.size(); ++i)
        columns.emplace_back(font, widths[i] - 2 * kCellPadding, oneLine, device, i > 0);
    return columns;
}

// A row's cells laid out, and the row's height (the tallest cell and the
// cell padding).
struct TableRow {
    std::vector<std::shared_ptr<const LaidOutText>> cells;
    double height = 0;
};

TableRow layOutRow(std::vector<TableColumn> &columns, const QStringList &cells)
{
    TableRow row;
    double h = 0;
    for (int i = 0; i < cells.size(); ++i) {
        row.cells.push_back(columns[static_cast<size_t>(i)].text(cells[i]));
        h = std::max(h, row.cells.back()->height());
    }
    row.height = h + 2 * kCellPadding;
    return row;
}

void drawRow(PageCursor &c, const TableRow &row, const std::vector<TableColumn> &columns, const QColor &color,
             const std::vector<double> &widths, std::optional<QColor> fill)
{
    QPainter &p = c.painter();
    double x = c.left();
    for (size_t i = 0; i < row.cells.size(); ++i) {
        const QRectF cell(x, c.y, widths[i], row.height);
        p.setPen(QPen(kLine, 1));
        p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        p.drawRect(cell);
        p.setFont(columns[i].font());
        p.setPen(color);
        row.cells[i]->draw(p, cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding));
        x += widths[i];
    }
    c.y += row.height;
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
        // The local date alone: a full local time would read the zone file
        // again for every row.
        const QDate created = order.createdOn.localDate();
        if (!created.isValid() || !std::isfinite(order.finalAmount))
            throw std::runtime_error("unformattable order");
        static const QLocale us(QLocale::English, QLocale::UnitedStates);
        return {QStringLiteral("#%1").arg(order.id), order.userName.value_or(QStringLiteral("Walk-in")),
                us.toString(created, QStringLiteral("MMM dd")), QString::number(order.itemsCount.value_or(0)),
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
    std::vector<TableColumn> headColumns = tableColumns(c, &writer, headFont, widths);
    std::vector<TableColumn> cellColumns = tableColumns(c, &writer, cellFont, widths);
    const TableRow headings = layOutRow(headColumns, kHeadings);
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
        drawRow(c, headings, headColumns, kBlue, widths, QColor::fromRgb(0xEEEEEE));
        for (int i = 0; i < runs[page]; ++i, ++next) {
            const TableRow row = layOutRow(cellColumns, rowCells(orders[next]));
            const double h = row.height;
            // Long names can make rows taller than planned: a row that would
            // not fit on the page goes to a fresh page with its headings (the
            // footer may then use the bottom margin's room).
            if (c.y + h > c.bottom() - 20 && i > 0) {
                c.y += 20;
                drawFooter(c, generatedAt);
                if (!writer.newPage())
                    throw std::runtime_error("a PDF page could not be added");
                c.y = kMargin;
                drawRow(c, headings, headColumns, kBlue, widths, QColor::fromRgb(0xEEEEEE));
            }
            drawRow(c, row, cellColumns, Qt::black, widths, std::nullopt);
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

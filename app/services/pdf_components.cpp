/*
 * Draws the parts of a sales report: header box, summary figures, orders table and footer. Each
 * build function for a whole part starts at the cursor's y and moves it down by the height it
 * used, so the parts stack in the order they are called and any gap between them is up to the
 * caller. Heights are measured before drawing, because the boxes are painted first and the text
 * goes on top. For the table, cells are laid out once into rows, whose height then decides whether
 * a new page is needed.
 */
#include "app/services/pdf_components.h"

#include "app/services/pdf_report_service.h"
#include "app/utils/money.h"
#include "app/utils/pdf_page.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// fromRgb() ignores the alpha byte, so these six-digit values are opaque.
const QColor kBlue = QColor::fromRgb(0x1565C0);
const QColor kDarkGrey = QColor::fromRgb(0x616161);
const QColor kGrey = QColor::fromRgb(0x757575);
const QColor kLine = QColor::fromRgb(0xE0E0E0);

// The order must match columnWidths() and the cells from PdfReportService::rowCells(), since all
// three are paired by index.
const QStringList kHeadings{QStringLiteral("Order ID"), QStringLiteral("Customer"), QStringLiteral("Date"),
                            QStringLiteral("Items"), QStringLiteral("Amount"), QStringLiteral("Status")};

using pdf_page::pointFont;

// The five fixed columns take 360 and Customer gets the rest: a width of 547 leaves it 187. It
// never drops below 40, so under a width of 400 the table is wider than the page area.
std::vector<double> columnWidths(double total)
{
    return {60, std::max(40.0, total - 360), 80, 60, 80, 80};
}

// The six columns of the table in one font. Order ids never repeat, so
// only the other columns keep their laid-out texts.
std::vector<TableColumn> tableColumns(PageCursor &c, QPaintDevice *device, const QFont &font, const std::vector<double> &widths)
{
    // Text this short takes the font's one-line height, which every column then uses for cells
    // that fit on one line.
    const double oneLine = c.textHeight(font, QString(), 1e6);
    std::vector<TableColumn> columns;
    for (size_t i = 0; i < widths.size(); ++i)
        columns.emplace_back(font, widths[i] - 2 * kPdfCellPadding, oneLine, device, i > 0);
    return columns;
}

// Lays out each cell with the column of the same index, so there must be at least as many columns
// as cells. The tallest cell sets the row: heights of 12 and 24 give 24 + 16 = 40.
TableRow layOutRow(std::vector<TableColumn> &columns, const QStringList &cells)
{
    TableRow row;
    double h = 0;
    for (int i = 0; i < cells.size(); ++i) {
        row.cells.push_back(columns[static_cast<size_t>(i)].text(cells[i]));
        h = std::max(h, row.cells.back()->height());
    }
    row.height = h + 2 * kPdfCellPadding;
    return row;
}

}  // namespace

QString PdfComponents::rupees(double value)
{
    return QStringLiteral("Rs ") + Money::fixed(value, 2);
}

void PdfComponents::buildHeader(PageCursor &c, const QString &organizationName, const std::optional<QImage> &logo, const QString &range)
{
    const QFont nameFont = pointFont(24, true), titleFont = pointFont(18, true), rangeFont = pointFont(12, false);
    // 20 of padding on either side, and with a logo another 96: 80 for the image and 16 between it
    // and the text.
    const double inner = c.width() - 40 - (logo ? 96 : 0);
    const double nameH = c.textHeight(nameFont, organizationName, inner);
    const double titleH = c.textHeight(titleFont, QStringLiteral("Sales Report"), inner);
    const double rangeH = c.textHeight(rangeFont, range, inner);
    // The content is at least as tall as the logo's 80 square, even when the scaled logo is
    // flatter.
    const double content = std::max(nameH + 8 + titleH + 4 + rangeH, logo ? 80.0 : 0.0);
    const QRectF box(c.left(), c.y, c.width(), content + 40);
    QPainter &p = c.painter();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0xF5F5F5));
    p.drawRoundedRect(box, 8, 8);
    // Centres the three lines when the logo is taller: 62 of text in 80 of content starts 9 lower.
    double y = box.top() + 20 + (content - (nameH + 8 + titleH + 4 + rangeH)) / 2;
    c.text(QRectF(box.left() + 20, y, inner, nameH), nameFont, kBlue, organizationName, Qt::TextWordWrap);
    y += nameH + 8;
    c.text(QRectF(box.left() + 20, y, inner, titleH), titleFont, kDarkGrey, QStringLiteral("Sales Report"), 0);
    y += titleH + 4;
    c.text(QRectF(box.left() + 20, y, inner, rangeH), rangeFont, kGrey, range, 0);
    if (logo) {
        // Fits the logo into 80 by 80 without distortion, so 200x100 becomes 80x40; smaller logos
        // are enlarged the same way.
        const QSizeF fitted = QSizeF(logo->size()).scaled(80, 80, Qt::KeepAspectRatio);
        const QRectF target(box.right() - 20 - fitted.width(), box.top() + 20 + (content - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        p.drawImage(target, *logo);
    }
    c.y = box.bottom();
}

// The figures over every order given (cancelled ones included), as the
// report screen shows them.
void PdfComponents::buildSummarySection(PageCursor &c, const ReportRules::Summary &s)
{
    const QFont titleFont = pointFont(16, true), valueFont = pointFont(18, true), labelFont = pointFont(10, false);
    const QStringList values{rupees(s.revenue), QString::number(s.orderCount), rupees(s.averageOrderValue),
                             QString::number(s.itemCount)};
    const QStringList labels{QStringLiteral("Total Revenue"), QStringLiteral("Total Orders"), QStringLiteral("Avg Order Value"),
                             QStringLiteral("Total Items")};
    const double titleH = c.textHeight(titleFont, QStringLiteral("Summary"), c.width());
    // The first value and the first label stand for all four, since each is drawn on a single
    // line.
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
    // The box's inner width is split evenly: a box of 547 gives slots of (547 - 32) / 4 = 128.75.
    for (int i = 0; i < 4; ++i)
        buildSummaryItem(c, QRectF(box.left() + 16 + i * slot, y, slot, valueH + 4 + labelH), valueH, labelH, labels[i],
                         values[i]);
    c.y = box.bottom();
}

void PdfComponents::buildSummaryItem(PageCursor &c, const QRectF &slot, double valueHeight, double labelHeight,
                                     const QString &label, const QString &value)
{
    // These fonts must stay the same as in buildSummarySection(), which measured the heights
    // passed in here.
    const QFont valueFont = pointFont(18, true), labelFont = pointFont(10, false);
    c.text(QRectF(slot.x(), slot.y(), slot.width(), valueHeight), valueFont, kBlue, value, Qt::AlignHCenter);
    c.text(QRectF(slot.x(), slot.y() + valueHeight + 4, slot.width(), labelHeight), labelFont, kGrey, label,
           Qt::AlignHCenter);
}

void PdfComponents::buildTableCell(PageCursor &c, const QRectF &cell, const LaidOutText &text, const QFont &font,
                                   const QColor &color, std::optional<QColor> fill)
{
    QPainter &p = c.painter();
    p.setPen(QPen(kLine, 1));
    // Set for each cell, as the painter would otherwise keep the previous fill; without a fill
    // only the frame is drawn.
    p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    p.drawRect(cell);
    p.setFont(font);
    // The text colour comes after the frame, which needs the grey pen.
    p.setPen(color);
    // The padding removed here is the one tableColumns() took off the width, so the text is drawn
    // in the width it was wrapped to.
    text.draw(p, cell.adjusted(kPdfCellPadding, kPdfCellPadding, -kPdfCellPadding, -kPdfCellPadding));
}

namespace {

// Gives all cells the full row height so that their frames line up, then moves the cursor below
// the row. The columns are needed only for their fonts.
void drawRow(PageCursor &c, const TableRow &row, const std::vector<TableColumn> &columns, const QColor &color,
             const std::vector<double> &widths, std::optional<QColor> fill)
{
    double x = c.left();
    for (size_t i = 0; i < row.cells.size(); ++i) {
        PdfComponents::buildTableCell(c, QRectF(x, c.y, widths[i], row.height), *row.cells[i], columns[i].font(), color, fill);
        x += widths[i];
    }
    c.y += row.height;
}

}  // namespace

// Members are initialized in the order the struct declares them: the widths first, then the
// columns built from them, then the headings laid out by headColumns. Reordering the declarations
// would break this. The columns keep the device pointer, so the device must outlive the table.
OrdersTable::OrdersTable(PageCursor &c, QPaintDevice *device)
    : widths(columnWidths(c.width()))
    , headColumns(tableColumns(c, device, pointFont(10, true), widths))
    , cellColumns(tableColumns(c, device, pointFont(9, false), widths))
    , headings(layOutRow(headColumns, kHeadings))
{
}

// Draws `count` orders and moves `next` past them, so the caller can go on from there on the
// following page. `next + count` must not exceed the number of orders. Passing the same table for
// all pages lets them share its headings and kept layouts.
void PdfComponents::buildOrdersTable(PageCursor &c, OrdersTable &table, const std::vector<Order> &orders, size_t &next,
                                     int count, bool firstPage, const std::function<void()> &breakPage)
{
    if (firstPage) {
        const QFont titleFont = pointFont(16, true);
        const double h = c.textHeight(titleFont, QStringLiteral("Order Details"), c.width());
        c.text(QRectF(c.left(), c.y, c.width(), h), titleFont, kBlue, QStringLiteral("Order Details"), 0);
        c.y += h + 12;
    }
    const QColor headFill = QColor::fromRgb(0xEEEEEE);
    // The headings were laid out once in the constructor and are only drawn again here.
    drawRow(c, table.headings, table.headColumns, kBlue, table.widths, headFill);
    for (int i = 0; i < count; ++i, ++next) {
        const TableRow row = layOutRow(table.cellColumns, PdfReportService::rowCells(orders[next]));
        // Long names can make rows taller than planned: a row that would
        // not fit on the page goes to a fresh page with its headings (the
        // footer may then use the bottom margin's room).
        if (c.y + row.height > c.bottom() - 20 && i > 0) {
            // breakPage() has to leave the cursor at the top of the new page, because the headings
            // are drawn there next. The first row of a call never gets here, which avoids a page
            // with headings alone, and a row is not checked again after the break.
            breakPage();
            drawRow(c, table.headings, table.headColumns, kBlue, table.widths, headFill);
        }
        drawRow(c, row, table.cellColumns, Qt::black, table.widths, std::nullopt);
    }
}

// Lets a caller reserve room before drawing: a line of 12 needs 16 + 12 + 16 = 44. buildFooter()
// advances by this same value, so the two must change together.
double PdfComponents::footerHeight(PageCursor &c)
{
    return 16 + c.textHeight(pointFont(10, false), QStringLiteral("Generated on"), c.width()) + 16;
}

void PdfComponents::buildFooter(PageCursor &c, const QDateTime &generatedAt)
{
    const QFont font = pointFont(10, false);
    const double h = c.textHeight(font, QStringLiteral("Generated on"), c.width());
    const QRectF row(c.left() + 16, c.y + 16, c.width() - 32, h);
    // A fixed locale keeps the month names in English whatever the system language is.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    c.text(row, font, kGrey, QStringLiteral("Generated on ") + us.toString(generatedAt, QStringLiteral("MMM dd, yyyy - HH:mm")),
           Qt::AlignLeft);
    // Shares the rectangle with the date, one text at its left edge and the other at its right.
    c.text(row, font, kGrey, QStringLiteral("Quorvel - Restaurant Management System"), Qt::AlignRight);
    c.y += footerHeight(c);
}

}  // namespace quorvel

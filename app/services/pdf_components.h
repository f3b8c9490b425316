#pragma once

#include "app/models/order.h"
#include "app/screens/reports/report_rules.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

constexpr double kPdfMargin = 24;
constexpr double kPdfCellPadding = 8;

// Draws page parts top-down on a 72 dpi page (one unit is one point).
class PageCursor {
public:
    PageCursor(QPdfWriter &writer, QPainter &painter)
        : m_writer(writer)
        , m_p(painter)
    {
    }
    double width() const { return m_writer.width() - 2 * kPdfMargin; }
    double left() const { return kPdfMargin; }
    double bottom() const { return m_writer.height() - kPdfMargin; }
    double y = kPdfMargin;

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

// A row's cells laid out, and the row's height (the tallest cell and the
// cell padding).
struct TableRow {
    std::vector<std::shared_ptr<const LaidOutText>> cells;
    double height = 0;
};

// The orders table of the sales report: its column widths, the headings and
// the body's columns, each column keeping the texts it has laid out.
struct OrdersTable {
    OrdersTable(PageCursor &c, QPaintDevice *device);
    std::vector<double> widths;
    std::vector<TableColumn> headColumns;
    std::vector<TableColumn> cellColumns;
    TableRow headings;
};

// The parts of a sales report's pages, each drawn at the cursor, which then
// stands under it. No state of their own.
class PdfComponents {
public:
    PdfComponents() = delete;

    // The organization's name, "Sales Report" and the date range in a grey
    // box, with the logo at the right when there is one.
    static void buildHeader(PageCursor &c, const QString &organizationName, const std::optional<QImage> &logo,
                            const QString &range);
    // "Summary" and the four figures over every order given.
    static void buildSummarySection(PageCursor &c, const ReportRules::Summary &s);
    // One figure: its value over its label, centred in `slot`.
    static void buildSummaryItem(PageCursor &c, const QRectF &slot, double valueHeight, double labelHeight,
                                 const QString &label, const QString &value);
    // The orders `orders[next]`, ... (`count` of them) under the headings;
    // the first page has "Order Details" above. A row that would not fit goes
    // to a fresh page made by `breakPage`, under the headings again.
    static void buildOrdersTable(PageCursor &c, OrdersTable &table, const std::vector<Order> &orders, size_t &next,
                                 int count, bool firstPage, const std::function<void()> &breakPage);
    // One cell: its frame, its fill and its laid-out text.
    static void buildTableCell(PageCursor &c, const QRectF &cell, const LaidOutText &text, const QFont &font,
                               const QColor &color, std::optional<QColor> fill);
    // An amount as the report writes it: "Rs " and two decimals.
    static QString rupees(double value);
    // "Generated on …" and the program's name, and the room they take.
    static void buildFooter(PageCursor &c, const QDateTime &generatedAt);
    static double footerHeight(PageCursor &c);
};

}  // namespace quorvel

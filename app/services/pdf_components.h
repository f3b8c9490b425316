#pragma once

#include "app/screens/reports/report_rules.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QPainter;
class QPdfWriter;
class QRectF;

namespace quorvel {

// The parts of a sales report page (header, summary, table rows, footer),
// drawn top-down on a 72 dpi page (one unit is one point) from the cursor
// `y`, which each part moves below itself.
class PdfComponents {
public:
    PdfComponents(QPdfWriter &writer, QPainter &painter);

    double y = 0;
    double width() const;
    double top() const;
    double left() const;
    double bottom() const;

    // Organization name, "Sales Report", the date range and the logo when
    // there is one, in a grey box.
    void buildHeader(const QString &organizationName, const std::optional<QImage> &logo, const QString &range);
    // Revenue, order count, average order value and item count.
    void buildSummarySection(const ReportRules::Summary &summary);
    // One row of the orders table: a bordered cell per text, wrapped.
    void buildTableRow(const QStringList &cells, const QFont &font, const QColor &color, const std::vector<double> &widths,
                       double height, std::optional<QColor> fill);
    // "Generated on …" and the program's name.
    void buildFooter(const QDateTime &generatedAt);

    // "Rs 12.50".
    static QString rupees(double value);
    // The orders table's column widths for a page `total` wide.
    static std::vector<double> columnWidths(double total);
    double rowHeight(const QStringList &cells, const QFont &font, const std::vector<double> &widths) const;
    double footerHeight() const;

    // Height of `text` wrapped to `width`. Metrics are made once per font, and
    // text that fits on one line takes the font's one-line height without a
    // layout (thousands of cells are measured for a month's report).
    double textHeight(const QFont &font, const QString &text, double width) const;
    void text(const QRectF &r, const QFont &font, const QColor &color, const QString &text, int flags);

private:
    QPdfWriter &m_writer;
    QPainter &m_p;
    mutable std::map<QString, std::pair<QFontMetricsF, double>> m_metrics;
};

}  // namespace quorvel

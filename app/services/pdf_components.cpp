#include "app/services/pdf_components.h"

#include "app/utils/money.h"
#include "app/utils/pdf_page.h"

#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace quorvel {

namespace {

constexpr double kMargin = 24;
constexpr double kCellPadding = 8;

const QColor kBlue = QColor::fromRgb(0x1565C0);
const QColor kDarkGrey = QColor::fromRgb(0x616161);
const QColor kGrey = QColor::fromRgb(0x757575);
const QColor kLine = QColor::fromRgb(0xE0E0E0);

using pdf_page::pointFont;

}  // namespace

QString PdfComponents::rupees(double value)
{
    return QStringLiteral("Rs ") + Money::fixed(value, 2);
}

PdfComponents::PdfComponents(QPdfWriter &writer, QPainter &painter)
    : m_writer(writer)
    , m_p(painter)
{
}

double PdfComponents::width() const
{
    return m_writer.width() - 2 * kMargin;
}

double PdfComponents::top() const
{
    return kMargin;
}

double PdfComponents::left() const
{
    return kMargin;
}

double PdfComponents::bottom() const
{
    return m_writer.height() - kMargin;
}

double PdfComponents::textHeight(const QFont &font, const QString &text, double width) const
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

void PdfComponents::text(const QRectF &r, const QFont &font, const QColor &color, const QString &text, int flags)
{
    m_p.setFont(font);
    m_p.setPen(color);
    m_p.drawText(r, flags, text);
}

void PdfComponents::buildHeader(const QString &organizationName, const std::optional<QImage> &logo, const QString &range)
{
    const QFont nameFont = pointFont(24, true), titleFont = pointFont(18, true), rangeFont = pointFont(12, false);
    const double inner = width() - 40 - (logo ? 96 : 0);
    const double nameH = textHeight(nameFont, organizationName, inner);
    const double titleH = textHeight(titleFont, QStringLiteral("Sales Report"), inner);
    const double rangeH = textHeight(rangeFont, range, inner);
    const double content = std::max(nameH + 8 + titleH + 4 + rangeH, logo ? 80.0 : 0.0);
    const QRectF box(left(), y, width(), content + 40);
    QPainter &p = m_p;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(0xF5F5F5));
    p.drawRoundedRect(box, 8, 8);
    double row = box.top() + 20 + (content - (nameH + 8 + titleH + 4 + rangeH)) / 2;
    text(QRectF(box.left() + 20, row, inner, nameH), nameFont, kBlue, organizationName, Qt::TextWordWrap);
    row += nameH + 8;
    text(QRectF(box.left() + 20, row, inner, titleH), titleFont, kDarkGrey, QStringLiteral("Sales Report"), 0);
    row += titleH + 4;
    text(QRectF(box.left() + 20, row, inner, rangeH), rangeFont, kGrey, range, 0);
    if (logo) {
        const QSizeF fitted = QSizeF(logo->size()).scaled(80, 80, Qt::KeepAspectRatio);
        const QRectF target(box.right() - 20 - fitted.width(), box.top() + 20 + (content - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        p.drawImage(target, *logo);
    }
    y = box.bottom();
}

// The figures over every order given (cancelled ones included), as the
// report screen shows them.
void PdfComponents::buildSummarySection(const ReportRules::Summary &s)
{
    const QFont titleFont = pointFont(16, true), valueFont = pointFont(18, true), labelFont = pointFont(10, false);
    const QStringList values{rupees(s.revenue), QString::number(s.orderCount), rupees(s.averageOrderValue),
                             QString::number(s.itemCount)};
    const QStringList labels{QStringLiteral("Total Revenue"), QStringLiteral("Total Orders"), QStringLiteral("Avg Order Value"),
                             QStringLiteral("Total Items")};
    const double titleH = textHeight(titleFont, QStringLiteral("Summary"), width());
    const double valueH = textHeight(valueFont, values.first(), width());
    const double labelH = textHeight(labelFont, labels.first(), width());
    const QRectF box(left(), y, width(), 16 + titleH + 12 + valueH + 4 + labelH + 16);
    QPainter &p = m_p;
    p.setPen(QPen(QColor::fromRgb(0x90CAF9), 1));
    p.setBrush(QColor::fromRgb(0xE3F2FD));
    p.drawRoundedRect(box, 8, 8);
    double row = box.top() + 16;
    text(QRectF(box.left() + 16, row, box.width() - 32, titleH), titleFont, kBlue, QStringLiteral("Summary"), 0);
    row += titleH + 12;
    // Four items with equal space around them.
    const double slot = (box.width() - 32) / 4;
    for (int i = 0; i < 4; ++i) {
        const double x = box.left() + 16 + i * slot;
        text(QRectF(x, row, slot, valueH), valueFont, kBlue, values[i], Qt::AlignHCenter);
        text(QRectF(x, row + valueH + 4, slot, labelH), labelFont, kGrey, labels[i], Qt::AlignHCenter);
    }
    y = box.bottom();
}

std::vector<double> PdfComponents::columnWidths(double total)
{
    return {60, std::max(40.0, total - 360), 80, 60, 80, 80};
}

double PdfComponents::rowHeight(const QStringList &cells, const QFont &font, const std::vector<double> &widths) const
{
    double h = 0;
    for (int i = 0; i < cells.size(); ++i)
        h = std::max(h, textHeight(font, cells[i], widths[static_cast<size_t>(i)] - 2 * kCellPadding));
    return h + 2 * kCellPadding;
}

void PdfComponents::buildTableRow(const QStringList &cells, const QFont &font, const QColor &color,
                                  const std::vector<double> &widths, double height, std::optional<QColor> fill)
{
    QPainter &p = m_p;
    double x = left();
    for (int i = 0; i < cells.size(); ++i) {
        const QRectF cell(x, y, widths[static_cast<size_t>(i)], height);
        p.setPen(QPen(kLine, 1));
        p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        p.drawRect(cell);
        text(cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), font, color, cells[i],
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        x += widths[static_cast<size_t>(i)];
    }
    y += height;
}

double PdfComponents::footerHeight() const
{
    return 16 + textHeight(pointFont(10, false), QStringLiteral("Generated on"), width()) + 16;
}

void PdfComponents::buildFooter(const QDateTime &generatedAt)
{
    const QFont font = pointFont(10, false);
    const double h = textHeight(font, QStringLiteral("Generated on"), width());
    const QRectF row(left() + 16, y + 16, width() - 32, h);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    text(row, font, kGrey, QStringLiteral("Generated on ") + us.toString(generatedAt, QStringLiteral("MMM dd, yyyy - HH:mm")),
         Qt::AlignLeft);
    text(row, font, kGrey, QStringLiteral("Quorvel - Restaurant Management System"), Qt::AlignRight);
    y += footerHeight();
}

}  // namespace quorvel

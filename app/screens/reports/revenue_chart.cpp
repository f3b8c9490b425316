#include "app/screens/reports/revenue_chart.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {

namespace {
constexpr int kTitleGap = 4;
constexpr int kChartGap = 16;
constexpr int kTooltipWidth = 120;
}  // namespace

RevenueChart::RevenueChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("revenueChart"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RevenueChart::setData(const std::vector<Order> &orders, const QDateTime &start, const QDateTime &end)
{
    m_orders = orders;
    m_start = start;
    m_end = end;
    rebucket();
}

void RevenueChart::rebucket()
{
    m_buckets = RevenueBuckets::compute(m_orders, m_start, m_end, width() - 2 * kPadding, isCompact());
    m_hovered = -1;
    setFixedHeight(heightForWidth(width()));
    update();
}

int RevenueChart::headerHeight() const
{
    const bool compact = isCompact();
    return (compact ? 16 : 18) + 6 + kTitleGap + (compact ? 11 : 12) + 6;
}

int RevenueChart::heightForWidth(int w) const
{
    const bool compact = w < 600;
    const int header = (compact ? 16 : 18) + 6 + kTitleGap + (compact ? 11 : 12) + 6;
    return kPadding + header + kChartGap + (compact ? 200 : 250) + kPadding;
}

QSize RevenueChart::sizeHint() const
{
    return {700, heightForWidth(700)};
}

QSize RevenueChart::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

QRectF RevenueChart::plotRect() const
{
    const bool compact = isCompact();
    const double top = kPadding + headerHeight() + kChartGap;
    const double left = kPadding + m_buckets.labelBand;
    const double bottomBand = compact ? 40 : 50;
    const double right = width() - kPadding;
    return QRectF(QPointF(left, top + 8), QPointF(std::max(left, right), top + chartHeight() - bottomBand));
}

QStringList RevenueChart::axisLabels() const
{
    QStringList labels;
    if (m_buckets.max <= 0)
        return labels;
    for (int k = 1; k <= 6; ++k)
        labels << RevenueBuckets::axisLabel(m_buckets.max * k / 5.0);
    return labels;
}

QRectF RevenueChart::barRect(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_buckets.bars.size()))
        return {};
    const QRectF plot = plotRect();
    const double slot = plot.width() / static_cast<double>(m_buckets.bars.size());
    const double w = std::min<double>(m_buckets.barWidth, slot);
    const double cx = plot.left() + slot * (i + 0.5);
    // An all-zero chart keeps a notional 0..1000 axis so that nothing divides by zero.
    const double top = axisMax() > 0 ? axisMax() : 1000.0;
    const double h = plot.height() * std::clamp(m_buckets.bars[static_cast<size_t>(i)].revenue / top, 0.0, 1.0);
    return QRectF(cx - w / 2, plot.bottom() - h, w, h);
}

void RevenueChart::setHoveredBar(int i)
{
    if (i < -1 || i >= static_cast<int>(m_buckets.bars.size()))
        i = -1;
    if (i == m_hovered)
        return;
    m_hovered = i;
    update();
}

void RevenueChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebucket();
}

void RevenueChart::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF plot = plotRect();
    int hit = -1;
    if (!m_buckets.bars.empty() && plot.width() > 0 && event->position().y() >= plot.top()
        && event->position().y() <= plot.bottom()) {
        const double slot = plot.width() / static_cast<double>(m_buckets.bars.size());
        const int i = static_cast<int>(std::floor((event->position().x() - plot.left()) / slot));
        if (i >= 0 && i < static_cast<int>(m_buckets.bars.size()))
            hit = i;
    }
    setHoveredBar(hit);
}

void RevenueChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHoveredBar(-1);
}

void RevenueChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool compact = isCompact();

    // Card.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(AppColors::getGlassBorderColor(), 1));
    p.setBrush(AppColors::getSurfaceColor());
    p.drawRoundedRect(card, 12, 12);

    // Title and subtitle.
    const int titleSize = compact ? 16 : 18;
    const int subtitleSize = compact ? 11 : 12;
    p.setFont(AppTextStyles::heading3().withSize(titleSize).withWeight(700).font());
    p.setPen(AppColors::getTextPrimaryColor());
    const QRectF titleRect(kPadding, kPadding, width() - 2 * kPadding, titleSize + 6);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Daily Revenue"));
    p.setFont(AppTextStyles::caption().withSize(subtitleSize).font());
    p.setPen(AppColors::getTextSecondaryColor());
    p.drawText(QRectF(kPadding, titleRect.bottom() + kTitleGap, width() - 2 * kPadding, subtitleSize + 6),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Revenue by Day"));

    const QRectF plot = plotRect();
    const QFont axisFont = AppTextStyles::caption().withSize(compact ? 9 : 10).font();

    // Grid every M/5 with its labels (none at 0, none at all for an all-zero chart).
    const QColor border = AppColors::getGlassBorderColor();
    if (m_buckets.max > 0) {
        p.setFont(axisFont);
        const QStringList labels = axisLabels();
        for (int k = 1; k <= 6; ++k) {
            const double y = plot.bottom() - plot.height() * (k / 6.0);
            p.setPen(QPen(border, 1));
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            p.setPen(AppColors::getTextSecondaryColor());
            p.drawText(QRectF(kPadding - 4, y - 8, m_buckets.labelBand, 16), Qt::AlignRight | Qt::AlignVCenter,
                       labels.value(k - 1));
        }
    }
    // Frame lines on the left and bottom edges.
    p.setPen(QPen(border, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    // Bars with rounded top corners.
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::primary());
    const int n = static_cast<int>(m_buckets.bars.size());
    for (int i = 0; i < n; ++i) {
        const QRectF r = barRect(i);
        if (r.height() <= 0)
            continue;
        const double radius = std::min({4.0, r.height(), r.width() / 2});
        QPainterPath path;
        path.moveTo(r.bottomLeft());
        path.lineTo(r.left(), r.top() + radius);
        path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
        path.lineTo(r.right() - radius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
        path.lineTo(r.bottomRight());
        path.closeSubpath();
        p.drawPath(path);
    }

    // Bottom labels, turned about -45 degrees under each bar.
    p.setFont(axisFont);
    p.setPen(AppColors::getTextSecondaryColor());
    const double slot = n > 0 ? plot.width() / n : 0;
    const double offset = compact ? 4 : 8;
    for (int i = 0; i < n; ++i) {
        p.save();
        p.translate(plot.left() + slot * (i + 0.5), plot.bottom() + offset);
        p.rotate(-45.0);
        const QString text = m_buckets.bars[static_cast<size_t>(i)].label;
        const double w = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRectF(-w, -2, w, 14), Qt::AlignRight | Qt::AlignTop, text);
        p.restore();
    }

    // Tooltip over the hovered bar.
    if (m_hovered >= 0 && m_hovered < n) {
        const QString text = RevenueBuckets::tooltip(m_buckets.bars[static_cast<size_t>(m_hovered)]);
        QFont f = AppTextStyles::body().withSize(compact ? 11 : 12).withWeight(700).font();
        p.setFont(f);
        const QRectF bar = barRect(m_hovered);
        const QRectF box(bar.center().x() - kTooltipWidth / 2.0, std::max(plot.top(), bar.top() - 46), kTooltipWidth, 40);
        p.setPen(QPen(border, 1));
        p.setBrush(AppColors::getSurfaceColor());
        p.drawRoundedRect(box, 6, 6);
        p.setPen(AppColors::getTextPrimaryColor());
        p.drawText(box, Qt::AlignCenter, text);
    }
}

}  // namespace quorvel

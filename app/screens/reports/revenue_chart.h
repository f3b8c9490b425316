#pragma once

#include "app/screens/reports/revenue_buckets.h"

#include <QDateTime>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace quorvel {

// The "Daily Revenue" card of the analytics screen: a bar chart drawn with
// QPainter from the held orders and the range. The bars are bucketed again
// whenever the width or the data change; hovering a bar shows its revenue and
// order count. The card has a 16-pixel padding; the chart area is its width
// minus both paddings.
class RevenueChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;

    explicit RevenueChart(QWidget *parent = nullptr);

    void setData(const std::vector<Order> &orders, const QDateTime &start, const QDateTime &end);

    const RevenueBuckets &buckets() const { return m_buckets; }
    bool isCompact() const { return width() < 600; }
    int chartHeight() const { return isCompact() ? 200 : 250; }
    // The value axis maximum: 1.2 × the largest bar (0 when all bars are 0).
    double axisMax() const { return 1.2 * m_buckets.max; }
    // The left axis labels drawn, bottom up.
    QStringList axisLabels() const;
    // The rectangle of bar i in widget coordinates.
    QRectF barRect(int i) const;
    // The bar under the pointer, or -1.
    int hoveredBar() const { return m_hovered; }
    void setHoveredBar(int i);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebucket();
    QRectF plotRect() const;
    int headerHeight() const;

    std::vector<Order> m_orders;
    QDateTime m_start;
    QDateTime m_end;
    RevenueBuckets m_buckets;
    int m_hovered = -1;
};

}  // namespace quorvel

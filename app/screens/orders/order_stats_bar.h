#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace quorvel {

// The status counts under the order-type filter: All, Placed, Accepted,
// Paid, Cancelled, each a dot, its count and its label; a tap selects it.
class OrderStatsBar : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString label;
        QString value;
        QColor color;
        int64_t count = 0;
    };

    explicit OrderStatsBar(QWidget *parent = nullptr);

    // Counts: All = every order held; the rest from the per-status counts
    // (0 when absent). The type and table filters never change them.
    static std::vector<Item> items(size_t orderCount, const std::map<QString, int64_t> &counts);

    void setItems(std::vector<Item> items, const QString &selected);
    QRect itemRect(const QString &value) const;

signals:
    void selected(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::vector<Item> m_items;
    QString m_selected;
};

}  // namespace quorvel

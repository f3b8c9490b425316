#pragma once

#include "app/models/order.h"

#include <QFrame>

namespace quorvel {

// One order of the analytics list: number, customer, final amount, status
// chip, created time and item count; a click shows or hides its amounts.
class OrderReportRow : public QFrame {
    Q_OBJECT
public:
    explicit OrderReportRow(const Order &order, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_details = nullptr;
};

}  // namespace quorvel

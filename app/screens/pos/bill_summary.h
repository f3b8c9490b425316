#pragma once

#include "app/models/quick_bill_totals.h"

#include <QFrame>
#include <QList>
#include <QStringList>

#include <utility>

class QLabel;
class QVBoxLayout;

namespace quorvel {

// The totals card under the lines of the bill details: "Total Amount",
// "Tax" when it is added on top, "Discount" when there is one and "Final
// Amount", in bold.
class BillSummary : public QFrame {
    Q_OBJECT
public:
    explicit BillSummary(QWidget *parent = nullptr);

    // Shows the rows of `totals` with `discount`.
    void setTotals(const QuickBillTotals &totals, double discount);
    // "Label: value" of each row shown.
    const QStringList &texts() const { return m_texts; }

    // "Total Amount", "Tax" (only when added on top), "Discount" (only above
    // 0) and "Final Amount" with their values.
    static QList<std::pair<QString, QString>> rows(const QuickBillTotals &totals, double discount);

private:
    QVBoxLayout *m_rows = nullptr;
    QStringList m_labels;              // the label of each row shown
    QList<QLabel *> m_values;          // and its value
    QStringList m_texts;
};

}  // namespace quorvel

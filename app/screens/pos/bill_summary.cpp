#include "app/screens/pos/bill_summary.h"

#include "app/services/quick_bill_calculation_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/text_style.h"
#include "app/utils/money.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

BillSummary::BillSummary(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("billSummary"));
    setProperty("card", true);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(16, 10, 16, 10);
}

QList<std::pair<QString, QString>> BillSummary::rows(const QuickBillTotals &t, double discount)
{
    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("Total Amount"), QuickBillCalculationService::getSubtotalString(t)});
    if (!t.taxInclusive && t.tax > 0)
        rows.append({QStringLiteral("Tax"), QStringLiteral("+") + QuickBillCalculationService::getTaxString(t)});
    if (discount > 0)
        rows.append({QStringLiteral("Discount"), Money::minusRupees(discount)});
    rows.append({QStringLiteral("Final Amount"), QuickBillCalculationService::getFinalAmountRoundedString(t)});
    return rows;
}

void BillSummary::setTotals(const QuickBillTotals &totals, double discount)
{
    const QList<std::pair<QString, QString>> shown = rows(totals, discount);
    QStringList labels;
    m_texts.clear();
    for (const auto &[label, value] : shown) {
        labels << label;
        m_texts << label + QStringLiteral(": ") + value;
    }
    if (labels == m_labels) {
        // The same rows: only the figures change, so the card keeps its
        // height and the list above it does not move.
        for (qsizetype i = 0; i < shown.size(); ++i)
            m_values[i]->setText(shown[i].second);
        return;
    }
    // The old rows go once control is back in the event loop (a row may be
    // what is being painted or clicked now).
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_labels = labels;
    m_values.clear();
    for (const auto &[label, value] : shown) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        const bool final = label == QLatin1String("Final Amount");
        auto *l = new QLabel(label, row);
        auto *v = new QLabel(value, row);
        const TextStyle style = final ? AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700) : AppTextStyles::body().withThemeColor(ThemeTextRole::Primary);
        style.applyTo(l);
        style.applyTo(v);
        h->addWidget(l, 1);
        h->addWidget(v);
        m_rows->addWidget(row);
        // Shown now rather than on the next pass of the event loop, so the
        // card is never laid out for a moment without its rows.
        if (isVisible())
            row->show();
        m_values << v;
    }
}

}  // namespace quorvel

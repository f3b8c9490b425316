#include "app/screens/pos/bill_details_dialog.h"

#include "app/services/quick_bill_calculation_service.h"
#include "app/widgets/app_dialog.h"

namespace quorvel {

ModalOverlay *BillDetailsDialog::open(QWidget *anchor, Bill *bill, LineAction, LineAction, std::optional<int64_t>)
{
    // A plain summary of the bill until the line-by-line dialog is in place.
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Bill Details");
    if (bill) {
        QStringList rows;
        for (const BillLine &line : bill->lines())
            rows << QStringLiteral("%1 X %2").arg(line.quantity).arg(line.name);
        rows << QString() << QStringLiteral("Final Amount: %1")
                                 .arg(QuickBillCalculationService::getFinalAmountRoundedString(bill->totals()));
        spec.text = rows.join(QLatin1Char('\n'));
    }
    spec.buttons.push_back({QStringLiteral("Close"), QVariant(true), std::nullopt, false});
    return AppDialog::show(anchor, spec);
}

}  // namespace quorvel

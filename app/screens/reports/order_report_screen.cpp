#include "app/screens/reports/order_report_screen.h"

namespace quorvel {

OrderReportScreen::OrderReportScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Analytics & Reports"), parent)
{
    setObjectName(QStringLiteral("OrderReportScreen"));
}

}  // namespace quorvel

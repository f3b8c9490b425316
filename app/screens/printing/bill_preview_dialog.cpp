#include "app/screens/printing/bill_preview_dialog.h"

#include "app/screens/printing/preview_placeholder.h"

namespace quorvel {

ModalOverlay *BillPreviewDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &,
                                      std::function<void()> onClosed)
{
    return openPreviewPlaceholder(anchor, QStringLiteral("Bill Preview - Order #%1").arg(order.orderNumber),
                                  std::move(onClosed));
}

}  // namespace quorvel

#include "app/screens/printing/payment_qr_dialog.h"

#include "app/screens/printing/preview_placeholder.h"

namespace quorvel {

ModalOverlay *PaymentQrDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &)
{
    return openPreviewPlaceholder(anchor, QStringLiteral("Payment QR - Order #%1").arg(order.orderNumber), {});
}

}  // namespace quorvel

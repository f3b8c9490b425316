/*
 * Hands the opening over to the preview placeholder, giving it just a title with the order number
 * and the close callback; the item list goes unused.
 */
#include "app/screens/printing/kitchen_ticket_preview_dialog.h"

#include "app/screens/printing/preview_placeholder.h"

namespace quorvel {

ModalOverlay *KitchenTicketPreviewDialog::open(QWidget *anchor, const Order &order, const QList<OrderItem> &,
                                               std::function<void()> onClosed)
{
    return openPreviewPlaceholder(anchor, QStringLiteral("KOT Preview - Order #%1").arg(order.orderNumber),
                                  std::move(onClosed));
}

}  // namespace quorvel

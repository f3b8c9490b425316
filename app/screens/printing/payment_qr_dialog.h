#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QList>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The UPI payment QR code for one order's amount, shown as a dialog.
class PaymentQrDialog {
public:
    PaymentQrDialog() = delete;

    // `orderItems`: the order's cached items (empty while they are not loaded).
    static ModalOverlay *open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems);
};

}  // namespace quorvel

#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QList>
#include <functional>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The kitchen order ticket of one order shown on screen, with the button that
// prints it. Opened as a dialog that a tap outside closes.
class KitchenTicketPreviewDialog {
public:
    KitchenTicketPreviewDialog() = delete;

    static ModalOverlay *open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems,
                              std::function<void()> onClosed = {});
};

}  // namespace quorvel

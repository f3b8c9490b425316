#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <functional>
#include <vector>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The order card's dialogs: cancel the order, cancel one item, and
// "Mark Order as Paid" with its list of items still to serve.
class OrderCancelDialogs {
public:
    OrderCancelDialogs() = delete;

    static ModalOverlay *confirmOrderCancel(QWidget *anchor, const Order &order, std::function<void()> onConfirmed);
    static ModalOverlay *confirmItemCancel(QWidget *anchor, const OrderItem &item, std::function<void()> onConfirmed);
    // `onConfirmed` gets the ids of the items to serve first, in the cached
    // order. The dialog closes only through its buttons.
    static ModalOverlay *showServeAll(QWidget *anchor, const Order &order, const std::vector<OrderItem> &items,
                                      std::function<void(std::vector<int64_t>)> onConfirmed);
};

}  // namespace quorvel

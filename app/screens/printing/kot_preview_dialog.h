#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QList>
#include <QSize>
#include <functional>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The kitchen order ticket of one order shown on screen, with the button that
// prints it. Opened as a dialog that a tap outside closes.
class KotPreviewDialog {
public:
    KotPreviewDialog() = delete;

    static ModalOverlay *open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems,
                              std::function<void()> onClosed = {});

    // The dialog's size over a window: half its width kept within 400..600
    // from 900 px, else 0.9 of it; as tall as `contentHint`, within 300 and
    // 0.9 of the window's height.
    static QSize sizeFor(const QSize &window, const QSize &contentHint);
};

}  // namespace quorvel

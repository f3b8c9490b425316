#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QList>
#include <QSize>
#include <functional>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The bill of one order shown on screen like the printed receipt, with the
// button that prints it. Opened as a dialog that a tap outside closes.
class BillPreviewDialog {
public:
    BillPreviewDialog() = delete;

    // Shows the preview over the window of `anchor`. `onClosed` runs once when
    // the dialog closes, however it is closed (the point of sale clears its
    // bill there).
    static ModalOverlay *open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems,
                              std::function<void()> onClosed = {});

    // The dialog's size over a window: 0.55 of its width from 1400 px, 0.65
    // from 900 px, else 0.9; 0.9 of its height.
    static QSize sizeFor(const QSize &window, const QSize &contentHint);
};

}  // namespace quorvel

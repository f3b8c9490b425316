/*
 * Puts the bill panel into a modal overlay and supplies the action that cancels an order item. The
 * shorter open() takes the order provider from the current root view and passes on to the longer
 * one, which builds the panel and ties its close request to the overlay. The cancel action reports
 * back through its result: nothing for success, a text for a refusal.
 */
#include "app/screens/pos/bill_details_dialog.h"

#include "app/providers/order_provider.h"
#include "app/root_view.h"
#include "app/screens/pos/bill_details_panel.h"
#include "app/widgets/modal_overlay.h"

namespace quorvel {

ModalOverlay *BillDetailsDialog::open(QWidget *anchor, Bill *bill, LineAction onAdd, LineAction onRemove,
                                      std::optional<int64_t> orderId)
{
    // Without a root view the provider is null; the dialog still opens, and a cancellation then
    // answers "Orders are not available".
    OrderProvider *orders = RootView::current() ? &RootView::current()->scope().get<OrderProvider>() : nullptr;
    return open(anchor, bill, std::move(onAdd), std::move(onRemove), orderId, cancelThrough(orders));
}

ModalOverlay *BillDetailsDialog::open(QWidget *anchor, Bill *bill, LineAction onAdd, LineAction onRemove,
                                      std::optional<int64_t> orderId, CancelItem cancelItem)
{
    auto *panel = new BillDetailsPanel(bill, std::move(onAdd), std::move(onRemove), orderId, std::move(cancelItem));
    ModalOverlay::Options options;
    options.maxContentWidth = 100000;  // the panel sizes itself to the window
    ModalOverlay *overlay = ModalOverlay::open(anchor, panel, options);
    // The overlay is the connection's context, so the link ends when the overlay is destroyed.
    QObject::connect(panel, &BillDetailsPanel::closeRequested, overlay, [overlay] { overlay->close(); });
    return overlay;
}

BillDetailsDialog::CancelItem BillDetailsDialog::cancelThrough(OrderProvider *orders)
{
    QPointer<OrderProvider> holder(orders);
    return [holder](int64_t orderItemId, int64_t orderId) -> QCoro::Task<std::optional<QString>> {
        if (!holder)
            co_return QStringLiteral("Orders are not available");
        const bool accepted = co_await holder->updateOrderItemStatus(orderItemId, orderId, QStringLiteral("cancelled"), false);
        if (accepted)
            co_return std::nullopt;
        QString text = holder ? holder->error().value_or(QStringLiteral("the change was refused")) : QStringLiteral("the change was refused");
        // The panel puts its own "Failed to cancel item: " in front, so the provider's prefix is
        // cut off to avoid two in a row: "Failed to update item status: timeout" comes back as
        // "timeout".
        const QString prefix = QStringLiteral("Failed to update item status: ");
        if (text.startsWith(prefix))
            text = text.mid(prefix.size());
        // The dialog reports the refusal; the Orders tab must not open on it later.
        if (holder)
            holder->clearError();
        co_return text;
    };
}

}  // namespace quorvel

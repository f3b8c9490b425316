#pragma once

#include "app/models/bill.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

class ModalOverlay;
class OrderProvider;

// The bill being built, line by line, opened over the menu screen: add or
// take away single units, cancel a line of the order being continued, see the
// totals and preview the kitchen ticket of the unsaved bill. It reads the
// menu screen's own Bill (lines, discount) and follows its `changed` signal;
// it changes the bill only through the two callbacks, which the menu screen
// answers with its own add and remove (so its feedback and rules apply):
//   onAdd(line)     one more unit of that line's product and variant;
//   onRemove(line)  one unit less of that very line (line.uid).
// `orderId` is the order being continued, if any: only then are order lines
// offered for cancelling.
class BillDetailsDialog {
public:
    BillDetailsDialog() = delete;

    using LineAction = std::function<void(const BillLine &line)>;

    // Shows the dialog over the window of `anchor`; a tap outside closes it.
    // `bill` must outlive the dialog or be destroyed with the anchor's window.
    static ModalOverlay *open(QWidget *anchor, Bill *bill, LineAction onAdd, LineAction onRemove,
                              std::optional<int64_t> orderId);

    // Cancels an order item; answers the refusal's text, or nothing when the
    // back end accepted it.
    using CancelItem = std::function<QCoro::Task<std::optional<QString>>(int64_t orderItemId, int64_t orderId)>;
    // The same with the cancellation given (the open above cancels through
    // the session's OrderProvider).
    static ModalOverlay *open(QWidget *anchor, Bill *bill, LineAction onAdd, LineAction onRemove,
                              std::optional<int64_t> orderId, CancelItem cancelItem);
    // Cancellation through `orders`: a refusal comes back as its text and is
    // not left behind as the holder's error.
    static CancelItem cancelThrough(OrderProvider *orders);
};

}  // namespace quorvel

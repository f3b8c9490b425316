#pragma once

#include "app/models/bill.h"

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

class ModalOverlay;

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
};

}  // namespace quorvel

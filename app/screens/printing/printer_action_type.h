#pragma once

namespace quorvel {

// What a print action prints: the customer's bill or the kitchen order ticket.
enum class PrinterActionType { bill, kot };

}  // namespace quorvel

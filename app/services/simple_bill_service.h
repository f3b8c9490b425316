#pragma once

#include <QString>

namespace quorvel {

// Placeholder id of a saved bill whose save answer carried none.
class SimpleBillService {
public:
    // "ORD" and the digits of the clock's epoch milliseconds from the ninth on
    // (the last five while the count has thirteen digits): "ORD34567".
    static QString generateOrderId();
};

}  // namespace quorvel

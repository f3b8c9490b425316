#pragma once

#include "app/models/product.h"
#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// One line of an order. Item statuses: "placed" (the readers' default),
// "preparing", "ready", "served", "cancelled"; a line whose status,
// lower-cased, is "cancelled" no longer counts.
struct OrderItem {
    int64_t id = 0;
    int64_t orderId = 0;
    int64_t productId = 0;
    std::optional<QString> productName;  // always set by the document reader
    std::optional<QString> userId;
    std::optional<QString> user;
    QString status = QStringLiteral("placed");
    int64_t quantity = 1;
    double unitPrice = 0;
    double gst = 0;
    double lineTotal = 0;
    QString notes;
    Timestamp createdOn;
    Timestamp updatedOn;
    std::optional<Product> product;  // REST only

    bool isCancelled() const;

    // Strict reader of the back end's JSON; throws ModelError.
    static OrderItem fromJson(const Json &json);
    // Lenient reader of an item document (see firestore_value.h); throws
    // ModelError only when "id" or "order_id" is missing.
    static OrderItem fromFirestore(const Json &data);
    // Keys in a fixed order; "product" is left out; times as ISO 8601 UTC text.
    Json toJson() const;

    bool operator==(const OrderItem &) const = default;
};

}  // namespace quorvel

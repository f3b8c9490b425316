#pragma once

#include "app/models/order_item.h"
#include "app/utils/json.h"
#include "app/utils/timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// An order as the back end and the document database give it. Money in
// rupees. Statuses: "placed" (the document reader's default), "accepted",
// "paid", "completed", "cancelled"; the last three are terminal (compared
// lower-cased). Order types: "pickup", "table", "delivery".
struct Order {
    int64_t id = 0;
    int64_t orderNumber = 0;
    int64_t organizationId = 0;
    std::optional<QString> userName;
    std::optional<int64_t> tableId;
    std::optional<QString> tableNumber;
    QString status;
    double totalAmount = 0;
    double discount = 0;
    double taxAmount = 0;
    double deliveryCharge = 0;
    double finalAmount = 0;
    int64_t usedCredits = 0;
    int64_t earnedCredits = 0;
    Timestamp createdOn;
    Timestamp updatedOn;
    std::vector<OrderItem> items;  // REST only; documents keep them in a sub-collection
    std::optional<int64_t> itemsCount;
    std::optional<QString> orderType;

    // True for "paid", "completed" and "cancelled" in any case.
    bool isTerminal() const;

    // Strict reader of the back end's JSON (the orders report); throws
    // ModelError naming the offending key.
    static Order fromJson(const Json &json);
    // Lenient reader of an order document (see firestore_value.h); throws
    // ModelError only when the id or the organization id is missing.
    static Order fromFirestore(const Json &data);
    // Keys in a fixed order, without "table_number" and "items"; times as
    // ISO 8601 UTC text.
    Json toJson() const;

    bool operator==(const Order &) const = default;
};

// The user name to show on an order: hides the signed-in user's own phone
// number. "Asha (9876543210)" with that phone gives "Asha"; the phone alone
// gives "Customer"; any name that does not contain the phone is unchanged.
std::optional<QString> sanitizeUserName(const std::optional<QString> &userName,
                                        const std::optional<QString> &myPhone);

}  // namespace quorvel

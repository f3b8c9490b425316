#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvel {

// Saving a bill and the orders report. Stateless, through globalApiClient().
class OrderService {
public:
    struct QuickBill {
        Json items = Json::array();  // [{product_id (the variant's id), quantity, notes}]
        double discount = 0;
        bool walkIn = false;
        double deliveryCharge = 0;     // sent only when above 0
        QString customerPhone;         // sent only when not empty
        std::optional<QString> tableNarrative;  // sent when given
        QString orderType = QStringLiteral("pickup");
        // Sent as the Idempotency-Key header when not empty: the back end
        // makes one order per key, however often the same bill arrives.
        QString requestKey;
    };

    QCoro::Task<Json> generateQuickBill(QuickBill bill);
    // The JSON body the bill is sent as (without its key).
    static Json quickBillBody(const QuickBill &bill);
    // One page of the orders report; dates "yyyy-MM-dd".
    QCoro::Task<Json> getOrdersReport(QString startDate, QString endDate, int page = 1);
};

}  // namespace quorvel

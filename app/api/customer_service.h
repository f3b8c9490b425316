#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quorvel {

// Creating (or finding) the customer of a bill. Stateless, through
// globalApiClient().
class CustomerService {
public:
    // A customer that already exists is a success: {"success": true,
    // "message": "Customer already exists", "customer_exists": true,
    // "phone_number", "first_name"} with the values sent.
    QCoro::Task<Json> createCustomer(QString firstName, QString phoneNumber);
};

}  // namespace quorvel

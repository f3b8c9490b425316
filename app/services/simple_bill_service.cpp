/*
 * Derives a short bill id from the tail of the clock's epoch milliseconds.
 */
#include "app/services/simple_bill_service.h"

#include "app/utils/clock.h"

namespace quorvel {

QString SimpleBillService::generateOrderId()
{
    return QStringLiteral("ORD") + QString::number(Clock::current().now().millis()).mid(8);
}

}  // namespace quorvel

/*
 * Sends a finished bill and fetches pages of the orders report through the shared API client. A
 * bill first goes through quickBillBody, which only builds JSON, and is then posted with its
 * request key as a header, outside the body. A report is checked to be an object before the caller
 * gets it, while the answer to a bill is handed back as it came.
 */
#include "app/api/order_service.h"

#include "app/api/api_client.h"
#include "app/api/list_rules.h"

namespace quorvel {

Json OrderService::quickBillBody(const QuickBill &bill)
{
    Json body = Json::object();
    body["items"] = bill.items;
    body["discount"] = bill.discount;
    body["walk_in"] = bill.walkIn;
    if (bill.deliveryCharge > 0)
        body["delivery_charge"] = bill.deliveryCharge;
    if (!bill.customerPhone.isEmpty())
        body["customer_phone"] = toStdString(bill.customerPhone);
    // Tests presence, not content: a given but empty narrative is still sent, unlike an empty
    // phone number.
    if (bill.tableNarrative)
        body["table_narrative"] = toStdString(*bill.tableNarrative);
    body["order_type"] = toStdString(bill.orderType);
    return body;
}

QCoro::Task<Json> OrderService::generateQuickBill(QuickBill bill)
{
    Json body = quickBillBody(bill);
    ApiClient::Headers headers;
    // No key is made up here, so a retry counts as the same order only when the caller passes the
    // same key again.
    if (!bill.requestKey.isEmpty())
        headers.emplace_back(QByteArrayLiteral("Idempotency-Key"), bill.requestKey.toLatin1());
    co_return co_await globalApiClient().post(QStringLiteral("orders/quick_bill/"), body, std::move(headers));
}

QCoro::Task<Json> OrderService::getOrdersReport(QString startDate, QString endDate, int page)
{
    const ApiClient::QueryParams query{{QStringLiteral("start_date"), startDate},
                                       {QStringLiteral("end_date"), endDate},
                                       {QStringLiteral("page"), QString::number(page)}};
    Json answer = co_await globalApiClient().get(QStringLiteral("orders/report/"), query);
    list_rules::requireObject(answer, QStringLiteral("orders report"));
    co_return answer;
}

}  // namespace quorvel

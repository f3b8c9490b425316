/*
 * Sends a name and a phone number to the customer endpoint and turns an "already exists" answer
 * into a success built from the values sent; other answers go back unchanged.
 */
#include "app/api/customer_service.h"

#include "app/api/api_client.h"

namespace quorvel {

QCoro::Task<Json> CustomerService::createCustomer(QString firstName, QString phoneNumber)
{
    Json body = Json::object();
    body["phone_number"] = toStdString(phoneNumber);
    body["first_name"] = toStdString(firstName);
    Json answer = co_await globalApiClient().post(QStringLiteral("customer/create_customer/"), body);
    if (answer.is_object()) {
        const auto it = answer.find("customer_exists");
        // Only a JSON boolean true counts. The type test comes before get<bool>(), which throws on
        // a string or a null.
        if (it != answer.end() && it->is_boolean() && it->get<bool>()) {
            Json result = Json::object();
            result["success"] = true;
            result["message"] = "Customer already exists";
            result["customer_exists"] = true;
            result["phone_number"] = toStdString(phoneNumber);
            result["first_name"] = toStdString(firstName);
            co_return result;
        }
    }
    co_return answer;
}

}  // namespace quorvel

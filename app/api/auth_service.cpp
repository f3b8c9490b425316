/*
 * Builds the JSON bodies of the sign-in requests and posts them through the shared client. The
 * usual order is code, verification, then login or onboarding, with the nonce passed in by the
 * caller at the later steps. Login and onboarding store the token from the answer in the client,
 * so requests made afterwards are signed in; the organization slug is not set here. Failures of
 * the client pass through to the caller.
 */
#include "app/api/auth_service.h"

#include "app/api/api_client.h"
#include "app/models/model_error.h"

namespace quorvel {

QCoro::Task<Json> AuthService::sendOtpForNewOrganization(QString phoneNumber)
{
    Json body = Json::object();
    body["phone_number"] = toStdString(phoneNumber);
    co_return co_await globalApiClient().post(QStringLiteral("organizations/send_otp/"), body);
}

// All three parameters are QString, so swapped arguments still compile; note that the nonce comes
// first.
QCoro::Task<Json> AuthService::verifyOtpForOrganization(QString nonce, QString otpCode, QString phoneNumber)
{
    Json body = Json::object();
    body["phone_number"] = toStdString(phoneNumber);
    body["otp_code"] = toStdString(otpCode);
    body["nonce"] = toStdString(nonce);
    co_return co_await globalApiClient().post(QStringLiteral("organizations/verify_otp/"), body);
}

QCoro::Task<Json> AuthService::loginToOrganization(QString deviceId, QString deviceName, QString deviceType,
                                                   QString nonce, int64_t organizationId, QString phoneNumber)
{
    Json body = Json::object();
    body["phone_number"] = toStdString(phoneNumber);
    body["organization_id"] = organizationId;
    body["nonce"] = toStdString(nonce);
    body["device_id"] = toStdString(deviceId);
    body["device_name"] = toStdString(deviceName);
    body["device_type"] = toStdString(deviceType);
    Json answer = co_await globalApiClient().post(QStringLiteral("organizations/login/"), body);
    // Runs before the answer is returned, so a caller that resumes can send signed-in requests at
    // once.
    handOverToken(answer);
    co_return answer;
}

namespace {

// The onboarding request's body: the optional values only when given. Built
// outside the coroutine, so none of its locals lives in a coroutine's frame.
Json onboardingBody(const AuthService::OnboardingRequest &r)
{
    Json body = Json::object();
    body["organization_name"] = toStdString(r.organizationName);
    body["phone_number"] = toStdString(r.phoneNumber);
    body["nonce"] = toStdString(r.nonce);
    // Holds pointers into r, which outlives the loop. An absent value leaves its key out
    // altogether, while a present but empty text is still sent.
    const std::pair<const char *, const std::optional<QString> *> optional[] = {
        {"first_name", &r.firstName}, {"last_name", &r.lastName}, {"address", &r.address},
        {"state", &r.state},          {"country", &r.country},    {"pincode", &r.pincode},
        {"gst_number", &r.gstNumber}, {"pan_number", &r.panNumber},
    };
    for (const auto &[key, value] : optional) {
        if (value->has_value())
            body[key] = toStdString(**value);
    }
    body["device_id"] = toStdString(r.deviceId);
    body["device_name"] = toStdString(r.deviceName);
    body["device_type"] = toStdString(r.deviceType);
    return body;
}

}  // namespace

QCoro::Task<Json> AuthService::completeOrganizationRegistration(OnboardingRequest r)
{
    const Json body = onboardingBody(r);
    Json answer = co_await globalApiClient().post(QStringLiteral("organizations/onboard/"), body);
    handOverToken(answer);
    co_return answer;
}

// The client's token is left in place here; dropping it takes a separate ApiClient::clearToken().
QCoro::Task<Json> AuthService::logout(QString deviceId)
{
    Json body = Json::object();
    body["device_id"] = toStdString(deviceId);
    co_return co_await globalApiClient().post(QStringLiteral("organizations/logout/"), body);
}

void AuthService::handOverToken(const Json &answer)
{
    // An answer that is no object, or whose token is missing or null, leaves the client's current
    // token unchanged. A token of another type, such as a number, throws ModelError, so the login
    // fails for the caller.
    if (!answer.is_object())
        return;
    const auto it = answer.find("token");
    if (it == answer.end() || it->is_null())
        return;
    if (!it->is_string())
        throw ModelError(QStringLiteral("The sign-in answer's \"token\" is not text"));
    globalApiClient().setToken(toQString(it->get<std::string>()));
}

}  // namespace quorvel

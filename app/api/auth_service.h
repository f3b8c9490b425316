#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace quorvel {

// Sign-in requests: one-time code, verification, login, onboarding, logout.
// Stateless; every request goes through globalApiClient(). Login and
// onboarding hand the answer's "token" to the client before returning.
class AuthService {
public:
    struct OnboardingRequest {
        QString organizationName;
        QString phoneNumber;
        QString nonce;
        QString deviceId;
        QString deviceName;
        QString deviceType;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> address;
        std::optional<QString> state;
        std::optional<QString> country;
        std::optional<QString> pincode;
        std::optional<QString> gstNumber;
        std::optional<QString> panNumber;
    };

    QCoro::Task<Json> sendOtpForNewOrganization(QString phoneNumber);
    QCoro::Task<Json> verifyOtpForOrganization(QString nonce, QString otpCode, QString phoneNumber);
    QCoro::Task<Json> loginToOrganization(QString deviceId, QString deviceName, QString deviceType, QString nonce,
                                          int64_t organizationId, QString phoneNumber);
    QCoro::Task<Json> completeOrganizationRegistration(OnboardingRequest request);
    QCoro::Task<Json> logout(QString deviceId);

private:
    // A "token" in the answer must be text; it becomes the client's token.
    static void handOverToken(const Json &answer);
};

}  // namespace quorvel

#pragma once

#include "app/api/auth_service.h"
#include "app/models/user.h"
#include "app/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvel {

// The session: carries a phone number through the one-time-code exchange,
// signs in to one of the phone's organizations or onboards a new one, keeps
// the signed-in user and token, stores them in the preferences, restores them
// at the next start and signs out. Every operation notifies at its end (the
// sign-in steps also at their start); failures reach the caller as
// exceptions carrying the message the screens show.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    struct DeviceInfo {
        QString deviceId;
        QString deviceName;
        QString deviceType;  // sent lower-cased
    };
    using DeviceInfoSource = std::function<QCoro::Task<DeviceInfo>()>;

    struct Onboarding {
        QString address;
        QString country;
        QString firstName;
        QString gstNumber;
        QString lastName;
        QString panNumber;
        QString phoneNumber;
        QString pincode;
        QString organizationName;
        QString state;
    };

    explicit AuthProvider(QObject *parent = nullptr);

    // For tests and for the shell's device description.
    void setDeviceInfoSource(DeviceInfoSource source) { m_deviceInfo = std::move(source); }

    const std::optional<User> &user() const { return m_user; }
    const std::optional<QString> &token() const { return m_token; }
    bool isSignedIn() const { return m_user.has_value() && m_token.has_value(); }

    QCoro::Task<void> sendOtp(QString phoneNumber);
    // {"isNewUser": false, "organizations": [...], "nonce"} or
    // {"isNewUser": true, "nonce", "phoneNumber"}.
    QCoro::Task<Json> verifyOtp(QString phoneNumber, QString otpCode);
    QCoro::Task<void> loginWithOrganization(int64_t organizationId, QString phoneNumber);
    QCoro::Task<void> completeOnboarding(Onboarding details);
    // Restores the stored session. A token the server refuses (401) ends it
    // here, before any screen shows its data; no answer at all (offline)
    // keeps it.
    QCoro::Task<void> checkAuthStatus();
    // Never fails.
    QCoro::Task<void> logout();
    // Whether the last sign-out was recorded on this computer (false: the
    // preference folder could not be written).
    bool signOutStored() const { return m_signOutStored; }

    // The device description sent at sign-in (DeviceInfoUtil): an
    // application-specific identifier derived from the machine id (never the
    // machine id itself), the computer name and the device type.
    static QCoro::Task<DeviceInfo> defaultDeviceInfo();

signals:
    void changed();

private:
    QCoro::Task<DeviceInfo> getDeviceInfo();
    // Takes the answer's token and user into the session and the client.
    void adoptSession(const QString &token, const User &user, const QString &deviceId);

    AuthService m_service;
    DeviceInfoSource m_deviceInfo;
    std::optional<User> m_user;
    std::optional<QString> m_token;
    std::optional<QString> m_otpNonce;
    std::optional<QString> m_verificationNonce;
    bool m_verifiedOtp = false;  // only the fact that a code was verified is needed
    std::optional<QString> m_deviceId;
    bool m_signOutStored = true;
};

}  // namespace quorvel

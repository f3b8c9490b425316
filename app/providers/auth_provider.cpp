/*
 * Carries a session from the one-time code to sign-out and holds it in three places: the
 * provider's members, the global ApiClient and the preferences. sendOtp obtains a first nonce,
 * verifyOtp sends it with the code and receives a second, and loginWithOrganization or
 * completeOnboarding sends that second one, so the calls must come in this order. Both then adopt
 * the token, store it and start the notification services. checkAuthStatus rebuilds the session
 * from the preferences and asks the server about it.
 */
#include "app/providers/auth_provider.h"

#include "app/api/api_client.h"
#include "app/api/api_exception.h"
#include "app/services/error_handler_service.h"
#include "app/api/failure_text.h"
#include "app/models/model_error.h"
#include "app/services/fcm_service.h"
#include "app/services/notification_engine.h"
#include "app/utils/app_exception.h"
#include "app/services/app_icon_manager.h"
#include "app/utils/device_info_util.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

#include <QPointer>

namespace quorvel {

namespace {

// The answer's "nonce": text, or none when absent; any other value is a type
// failure.
std::optional<QString> nonceOf(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto it = answer.find("nonce");
    if (it == answer.end() || it->is_null())
        return std::nullopt;
    // Taking a wrong type for an absent nonce would surface later as a "Missing nonce" message,
    // far from the malformed answer.
    if (!it->is_string())
        throw ModelError(QStringLiteral("The answer's \"nonce\" is not text"));
    return toQString(it->get<std::string>());
}

// Treats an absent key, a null and an answer that is not an object alike, as nullptr. The result
// points into the answer, which must outlive it; the callers keep the answer as a local of the
// same block.
const Json *present(const Json &answer, const char *key)
{
    if (!answer.is_object())
        return nullptr;
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Makes "" count as absent. Nothing is trimmed, so a text of blanks is kept.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The organization values stored at sign-in. After a login the missing texts
// become "" and a missing tax mode false; the slug, logo and app icon are
// stored only when not empty (`skipEmptyAddresses`), after an onboarding
// whenever present.
StorageManager::OrganizationData signInOrganizationData(const Organization &org, bool skipEmptyAddresses)
{
    StorageManager::OrganizationData data;
    data.id = org.id;
    data.name = org.name;
    // For a slug of "" a login leaves the slug absent, while an onboarding keeps "".
    data.slug = skipEmptyAddresses ? nonEmpty(org.slug) : org.slug;
    data.logo = skipEmptyAddresses ? nonEmpty(org.logo) : org.logo;
    data.appIcon = skipEmptyAddresses ? nonEmpty(org.appIcon) : org.appIcon;
    const std::optional<Config> &config = org.config;
    data.ownerTableNarrative = config ? config->ownerTableNarrative : QString();
    data.gstNumber = config && config->gstNumber ? *config->gstNumber : QString();
    data.panNumber = config && config->panNumber ? *config->panNumber : QString();
    // The first taxIncluded tests whether a value is there and the starred one reads it, so an
    // absent mode and an explicit false both end as false.
    data.taxIncluded = config && config->taxIncluded ? *config->taxIncluded : false;
    return data;
}

// After a sign-in or an onboarding that started a session: the onboarding
// notifications and the push-message service, neither of which may fail it.
QCoro::Task<void> afterSessionStarted()
{
    // Each service has a try of its own, so the push service is started even when scheduling has
    // thrown. No provider member is used here, so the provider may be deleted while this runs; the
    // callers check for that afterwards.
    try {
        co_await NotificationEngine::instance().scheduleOnboardingNotifications();
    } catch (...) {
        log::warning(QStringLiteral("Scheduling the onboarding notifications failed: ")
                     + failure_text::textOf(std::current_exception()));
    }
    try {
        co_await FCMService::instance().initialize();
    } catch (...) {
    }
}

}  // namespace

AuthProvider::AuthProvider(QObject *parent) : QObject(parent), m_deviceInfo(&AuthProvider::defaultDeviceInfo) {}

QCoro::Task<AuthProvider::DeviceInfo> AuthProvider::defaultDeviceInfo()
{
    const Json basic = DeviceInfoUtil::getBasicDeviceInfo();
    // A missing key or a value that is not text gives "" and does not fail the sign-in.
    auto text = [&basic](const char *key) {
        const auto it = basic.find(key);
        return (it != basic.end() && it->is_string()) ? toQString(it->get<std::string>()) : QString();
    };
    co_return DeviceInfo{text("device_id"), text("device_name"), text("device_type")};
}

// Lower-cases the type whatever source supplied it: "Desktop" is sent as "desktop". Callers should
// use this method and not m_deviceInfo directly.
QCoro::Task<AuthProvider::DeviceInfo> AuthProvider::getDeviceInfo()
{
    DeviceInfo info = co_await m_deviceInfo();
    info.deviceType = info.deviceType.toLower();
    co_return info;
}

// Runs without suspending, so the members and the client change together. The device id is kept
// because logout has to name the device. An absent or empty slug is not passed to the client.
void AuthProvider::adoptSession(const QString &token, const User &user, const QString &deviceId)
{
    m_token = token;
    m_user = user;
    m_deviceId = deviceId;
    ApiClient &client = globalApiClient();
    client.setToken(token);
    if (user.organization && user.organization->slug && !user.organization->slug->isEmpty())
        client.setOrganizationSlug(*user.organization->slug);
}

QCoro::Task<void> AuthProvider::sendOtp(QString phoneNumber)
{
    // The provider can be deleted while the request is under way. The QPointer then turns null,
    // and the code after the wait checks it before touching a member.
    QPointer<AuthProvider> self(this);
    emit changed();
    try {
        const Json answer = co_await m_service.sendOtpForNewOrganization(phoneNumber);
        if (!self)
            co_return;
        m_otpNonce = nonceOf(answer);  // a new request replaces the earlier nonce
    } catch (...) {
        if (self)
            emit changed();
        throw;
    }
    emit changed();
}

// The answer decides the next screen: a non-empty list of organizations leads to
// loginWithOrganization, anything else to completeOnboarding. The second nonce is kept in a member
// as well as returned, and those two methods use the member.
QCoro::Task<Json> AuthProvider::verifyOtp(QString phoneNumber, QString otpCode)
{
    QPointer<AuthProvider> self(this);
    emit changed();
    Json result = Json::object();
    try {
        // Thrown inside the try, so the closing notification is sent for this failure too.
        if (!m_otpNonce)
            throw AppException(QStringLiteral("Missing nonce. Please resend OTP."));
        const Json answer = co_await m_service.verifyOtpForOrganization(*m_otpNonce, otpCode, phoneNumber);
        if (!self)
            co_return result;
        m_verificationNonce = nonceOf(answer);
        const Json nonce = m_verificationNonce ? Json(toStdString(*m_verificationNonce)) : Json(nullptr);
        // In this answer "user" holds the list of organizations; in the login and onboarding
        // answers the same key holds one person.
        const Json *organizations = present(answer, "user");
        // An empty list, a missing key and a value that is not a list all count as a new user:
        // "user": [] gives isNewUser true.
        if (organizations && organizations->is_array() && !organizations->empty()) {
            result["isNewUser"] = false;
            result["organizations"] = *organizations;
            result["nonce"] = nonce;
        } else {
            // Set only on the new-user path; completeOnboarding refuses to start without it.
            m_verifiedOtp = true;
            result["isNewUser"] = true;
            result["nonce"] = nonce;
            result["phoneNumber"] = toStdString(phoneNumber);
        }
    } catch (...) {
        if (self)
            emit changed();
        throw;
    }
    emit changed();
    co_return result;
}

// Exchanges the verified nonce for a token and a user, takes them into memory, then writes them to
// the preferences and sets the app icon. A failure in the request or while storing is rethrown
// after a closing notification.
QCoro::Task<void> AuthProvider::loginWithOrganization(int64_t organizationId, QString phoneNumber)
{
    // Checked before the first notification, so a call without a verified code changes nothing and
    // notifies nobody.
    if (!m_verificationNonce)
        throw AppException(QStringLiteral("Missing nonce. Please verify OTP again."));
    QPointer<AuthProvider> self(this);
    emit changed();
    const DeviceInfo device = co_await getDeviceInfo();
    if (!self)
        co_return;
    try {
        const Json answer = co_await m_service.loginToOrganization(device.deviceId, device.deviceName, device.deviceType,
                                                                   *m_verificationNonce, organizationId, phoneNumber);
        if (!self)
            co_return;
        const Json *token = present(answer, "token");
        const Json *userJson = present(answer, "user");
        if (!token || !userJson)
            throw AppException(QStringLiteral("Login failed. Please try again."));
        if (!token->is_string())
            throw ModelError(QStringLiteral("The login answer's \"token\" is not text"));
        // The user is parsed in full before adoptSession, so a malformed answer throws while the
        // session is still untouched.
        const User user = User::fromJson(*userJson);
        adoptSession(toQString(token->get<std::string>()), user, device.deviceId);

        StorageManager &store = StorageManager::instance();
        co_await store.initialize();
        co_await store.saveAuthData(user.phoneNumber, user.role, *m_token, user.id);
        co_await store.saveUserProfile(nonEmpty(user.firstName), nonEmpty(user.lastName));
        StorageManager::OrganizationData data;
        if (user.organization) {
            data = signInOrganizationData(*user.organization, true);
        } else {
            // An answer without an organization still has the chosen id stored, with blank texts
            // and tax mode false.
            data.id = organizationId;
            data.name = QString();
            data.ownerTableNarrative = QString();
            data.gstNumber = QString();
            data.panNumber = QString();
            data.taxIncluded = false;
        }
        co_await store.saveOrganizationData(data);
        if (!self)
            co_return;
        // Both stay absent when the answer has no organization or its texts are empty, and the
        // icon manager is called all the same.
        std::optional<QString> appIcon;
        std::optional<QString> logo;
        if (user.organization) {
            appIcon = nonEmpty(user.organization->appIcon);
            logo = nonEmpty(user.organization->logo);
        }
        co_await AppIconManager::instance().setIconFromOrganization(appIcon, logo);
    } catch (...) {
        if (self)
            emit changed();
        throw;
    }
    if (!self)
        co_return;
    // Outside the try, since the session already stands. The closing notification waits until both
    // services have been tried.
    co_await afterSessionStarted();
    if (self)
        emit changed();
}

// Registers a new organization for a verified phone and signs in with the answer's token. Unlike
// in loginWithOrganization, the precondition checks sit inside the try, so each failure is
// followed by a notification.
QCoro::Task<void> AuthProvider::completeOnboarding(Onboarding d)
{
    QPointer<AuthProvider> self(this);
    emit changed();
    try {
        // The first nonce only has to exist here; the one sent to the server is
        // m_verificationNonce.
        if (!m_verifiedOtp || !m_otpNonce)
            throw AppException(QStringLiteral("OTP verification data missing. Please resend OTP."));
        // Trimming serves the check alone: a name of blanks is refused, but " Cafe " goes out with
        // its blanks.
        if (d.organizationName.trimmed().isEmpty())
            throw AppException(QStringLiteral("Organization name cannot be blank."));
        const DeviceInfo device = co_await getDeviceInfo();
        if (!self)
            co_return;
        if (!m_verificationNonce)
            throw AppException(QStringLiteral("Verification data missing. Please verify OTP again."));

        AuthService::OnboardingRequest request;
        request.organizationName = d.organizationName;  // sent as entered
        request.phoneNumber = d.phoneNumber;
        request.nonce = *m_verificationNonce;
        request.deviceId = device.deviceId;
        request.deviceName = device.deviceName;
        request.deviceType = device.deviceType;
        // Optional details left empty on the form go into the request as absent, not as "".
        request.firstName = nonEmpty(d.firstName);
        request.lastName = nonEmpty(d.lastName);
        request.address = nonEmpty(d.address);
        request.state = nonEmpty(d.state);
        request.country = nonEmpty(d.country);
        request.pincode = nonEmpty(d.pincode);
        request.gstNumber = nonEmpty(d.gstNumber);
        request.panNumber = nonEmpty(d.panNumber);
        const Json answer = co_await m_service.completeOrganizationRegistration(request);
        if (!self)
            co_return;

        const Json *token = present(answer, "token");
        if (!token) {
            // The organization exists now, but this answer opened no session:
            // reporting success would show the main screen with nobody
            // signed in. The normal sign-in works for the new organization.
            throw AppException(QStringLiteral("Registration completed. Please sign in again."));
        }
        if (!token->is_string())
            throw ModelError(QStringLiteral("The onboarding answer's \"token\" is not text"));
        const Json *userJson = present(answer, "user");
        if (!userJson)
            throw AppException(QStringLiteral("Login failed. Please try again."));
        // As at login, parsing comes before adoptSession so that a malformed user leaves the
        // session as it was.
        const User user = User::fromJson(*userJson);
        adoptSession(toQString(token->get<std::string>()), user, device.deviceId);

        StorageManager &store = StorageManager::instance();
        co_await store.saveAuthData(user.phoneNumber, user.role, *m_token, user.id);
        co_await store.saveUserProfile(user.firstName, user.lastName);
        // Passing false keeps a present but empty slug, logo or app icon, which the login path
        // would drop.
        if (user.organization)
            co_await store.saveOrganizationData(signInOrganizationData(*user.organization, false));
    } catch (...) {
        if (self)
            emit changed();
        throw;
    }
    if (!self)
        co_return;
    co_await afterSessionStarted();
    if (self)
        emit changed();
}

// Works in three stages: rebuild the session from the preferences, ask the server whether the
// token still holds, and clear everything if it was refused or the restore threw. Nothing is
// rethrown from the first two stages; failures there are logged or kept as a flag.
QCoro::Task<void> AuthProvider::checkAuthStatus()
{
    QPointer<AuthProvider> self(this);
    StorageManager &store = StorageManager::instance();
    // The language forbids co_await inside a catch handler, so the handlers only set this flag and
    // the clearing, which has to wait for the store, comes after them.
    bool restoreFailed = false;
    try {
        co_await store.initialize();
        if (!self)
            co_return;
        if (store.isAuthenticated()) {
            const std::optional<QString> token = store.getToken();
            // An empty stored token counts as none. m_token then stays as it was, and without a
            // token isSignedIn is false even though a user is filled in below.
            if (token && !token->isEmpty()) {
                m_token = *token;
                globalApiClient().setToken(*token);
            }
            if (const auto slug = store.getOrganizationSlug(); slug && !slug->isEmpty())
                globalApiClient().setOrganizationSlug(*slug);
            User user;
            user.id = store.getUserId().value_or(0);
            user.phoneNumber = store.getPhoneNumber().value_or(QString());
            user.firstName = store.getFirstName().value_or(QString());
            user.lastName = store.getLastName().value_or(QString());
            user.role = store.getRole().value_or(QString());
            // Only the id and name are restored into the organization; its other fields keep their
            // defaults. The slug goes to the client above, not into this record.
            if (const auto orgId = store.getOrganizationId()) {
                Organization org;
                org.id = *orgId;
                org.name = store.getOrganizationName().value_or(QString());
                user.organization = org;
            }
            m_user = user;
        }
        if (m_token) {
            // Ask the server before anything shows the session's figures, on
            // a client of its own: the answer is handled here, so no
            // "session expired" notice (and its second sign-out) follows.
            bool rejected = false;
            try {
                ApiClient check(globalApiClient().baseUrl());
                check.setToken(globalApiClient().token());
                check.setOrganizationSlug(globalApiClient().organizationSlug());
                ErrorHandlerService quiet;  // no presenter: tells nobody
                check.setErrorHandler(&quiet);
                // Only success or failure matters. The answer is not copied into m_user, so name
                // and role remain those read from the preferences.
                const Json me = co_await check.get(QStringLiteral("users/me/"));
                Q_UNUSED(me);
            } catch (const ApiException &e) {
                // Only 401 ends the session. A 500 or 403 leaves rejected false, and the stored
                // session is kept as it is when offline.
                rejected = e.error().statusCode() == 401;
            } catch (...) {
                // No answer: an offline start keeps the stored session.
            }
            if (!self)
                co_return;
            if (rejected) {
                log::warning(QStringLiteral("The stored session was refused by the server; signing in again"));
                restoreFailed = true;
            }
        }
    } catch (...) {
        log::error(QStringLiteral("Restoring the saved sign-in failed: ") + failure_text::textOf(std::current_exception()));
        restoreFailed = true;
    }
    // Memory is cleared before the wait for the store below, so code running meanwhile no longer
    // finds the refused session signed in.
    if (restoreFailed) {
        globalApiClient().clearToken();
        m_user.reset();
        m_token.reset();
    }
    // A refused session, or a store that cannot be read back, is cleared as
    // a sign-out would clear it, so the next start begins signed out instead
    // of failing again. The till's default printers stay, as they do at
    // sign-out: they belong to this computer, not to the session.
    if (restoreFailed) {
        const bool cleared = co_await store.clearSessionData();
        if (!cleared)
            log::error(QStringLiteral("The refused session could not be cleared from the preferences"));
    }
    if (self)
        emit changed();
}

// Signs out in three steps: tell the server, clear the preferences, then drop the session from
// memory. A failure in either of the first two does not stop the steps after it.
QCoro::Task<void> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    // After a 401 the client has already dropped the token: a logout request
    // without it would only be refused again (and start a second
    // session-expired notice).
    if (m_deviceId && globalApiClient().token()) {
        // The request needs the token, which is why clearToken comes only later. A failure is just
        // logged, so signing out also works offline.
        try {
            co_await m_service.logout(*m_deviceId);
        } catch (...) {
            log::warning(QStringLiteral("Logout request failed: ") + failure_text::textOf(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    // Stays false both when clearing reports failure and when it throws, so signOutStored covers
    // the two cases alike.
    bool stored = false;
    try {
        const bool cleared = co_await StorageManager::instance().clearSessionData();
        stored = cleared;
    } catch (...) {
    }
    if (!self)
        co_return;
    m_signOutStored = stored;
    if (!stored)
        log::error(QStringLiteral("The sign-out could not be stored in the preferences"));
    globalApiClient().clearToken();
    m_user.reset();
    m_token.reset();
    // The nonces and the verified flag go too, so the next sign-in has to begin with sendOtp
    // again.
    m_otpNonce.reset();
    m_verificationNonce.reset();
    m_verifiedOtp = false;
    m_deviceId.reset();
    emit changed();
}

}  // namespace quorvel

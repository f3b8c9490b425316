/*
 * Answers whether the app is under maintenance or must be updated, from remotely held values with
 * built-in ones behind them. initialize() obtains the client that forceFetch() and
 * getRemoteConfig() then share; it has to run first, since without a client a fetch ends in a log
 * line and a read gives the failure response. Both yes/no checks combine the installed version and
 * platform with a new getRemoteConfig() and pick the values of that platform. Exceptions are
 * caught, logged and replaced by built-in answers.
 */
#include "app/services/remote_config_service.h"

#include "app/build_config.h"
#include "app/utils/log.h"
#include "app/utils/version_compare.h"
#include "quorvel/product_info.h"

#include <exception>

namespace quorvel {

namespace {
const QString kMaintenanceMessage = QStringLiteral("We are currently performing maintenance. Please try again later.");
const QString kMaintenanceTitle = QStringLiteral("Under Maintenance");
const QString kUpdateMessage = QStringLiteral("A new version is available. Please update to continue.");

// Rethrows the stored exception to get its type back. The pointer must not be null, which holds
// for callers passing what a catch block captured.
QString describe(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void say(const QString &text)
{
    log::plain(QStringLiteral("RemoteConfigService: ") + text);
}

// Treats an empty remote string as not set: "" gives the fallback, "1.2.0" stays as it is.
QString orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

// Creating this client succeeds; its calls are what throw. With it as both primary and fallback,
// initialize() fails at setDefaults(), then keeps the second one, so hasClient() is true while
// reads still fail.
std::unique_ptr<RemoteConfigClient> unavailable()
{
    return std::make_unique<UnavailableRemoteConfigClient>();
}
}  // namespace

// Used twice: as the default handed to the client and as the replacement when a read gives an
// empty address.
const QString RemoteConfigService::kAndroidStoreUrl = QString::fromUtf8(build_config::kAndroidStoreUrl);
const QString RemoteConfigService::kIosStoreUrl = QString::fromUtf8(build_config::kIosStoreUrl);

RemoteConfigService &RemoteConfigService::instance()
{
    // Built on the first call and shared afterwards. This does not run initialize(); the caller
    // has to.
    static RemoteConfigService service(unavailable, unavailable, [] {
        // The desktop is neither of the phone platforms.
        return AppVersionInfo{versionPart(QString::fromUtf8(kProductVersion)), QStringLiteral("unknown")};
    });
    return service;
}

// The factories are kept here, not called, so m_client stays null until initialize().
RemoteConfigService::RemoteConfigService(ClientFactory primary, ClientFactory fallback, VersionSource version)
    : m_primary(std::move(primary)), m_fallback(std::move(fallback)), m_version(std::move(version))
{
}

QVariantMap RemoteConfigService::defaults()
{
    return {
        {QStringLiteral("is_maintaince_mode_android"), false},
        {QStringLiteral("is_maintaince_mode_ios"), false},
        {QStringLiteral("min_android_app_version"), QStringLiteral("1.0.0")},
        {QStringLiteral("min_ios_app_version"), QStringLiteral("1.0.0")},
        {QStringLiteral("maintenance_message"), kMaintenanceMessage},
        {QStringLiteral("maintenance_title"), kMaintenanceTitle},
        {QStringLiteral("update_message"), kUpdateMessage},
        {QStringLiteral("force_update_enabled"), true},
        {QStringLiteral("android_store_url"), kAndroidStoreUrl},
        {QStringLiteral("ios_store_url"), kIosStoreUrl},
    };
}

QString RemoteConfigService::versionPart(const QString &productVersion)
{
    // Takes the text before the first '+'; a version without one comes back whole.
    return productVersion.section(QLatin1Char('+'), 0, 0);
}

// Needs a non-null m_client, which both callers see to. Nothing is caught here: a throw from the
// fetch, or from the status reads for the log, reaches the caller and counts as a failed fetch.
QCoro::Task<void> RemoteConfigService::fetchAndActivate()
{
    const bool activated = co_await m_client->fetchAndActivate();
    say(QStringLiteral("Firebase Remote Config initialized successfully"));
    say(QStringLiteral("Config activated: %1, last fetch: %2, status: %3")
            .arg(activated ? QStringLiteral("true") : QStringLiteral("false"),
                 m_client->lastFetchTime().toString(Qt::ISODate), m_client->lastFetchStatus()));
}

QCoro::Task<void> RemoteConfigService::initialize()
{
    // Holds the exception so that the fallback runs after the handler has ended, with its own try
    // block.
    std::exception_ptr failure;
    try {
        m_client = m_primary();
        // Defaults go in before the fetch, so keys the service does not supply have a value to
        // read.
        m_client->setDefaults(defaults());
        // A fetch may take 10 seconds, and with a minimum interval of 0 no waiting time is asked
        // for between fetches.
        m_client->setFetchSettings(10, 0);
        co_await fetchAndActivate();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    say(QStringLiteral("Error initializing Firebase Remote Config: ") + describe(failure));
    try {
        // Replaces the client whose set-up failed. The new one gets neither defaults nor a fetch,
        // so empty strings read from it are filled in by getRemoteConfig().
        m_client = m_fallback();
        say(QStringLiteral("Initialized without defaults"));
    } catch (...) {
        // When the fallback factory throws, m_client may still hold the primary client that
        // failed. Dropping it makes later reads take the failure path.
        m_client.reset();
        say(QStringLiteral("Error initializing: ") + describe(std::current_exception()));
    }
}

// Unlike initialize(), a failure here keeps the current client and does not turn to the fallback.
QCoro::Task<void> RemoteConfigService::forceFetch()
{
    std::exception_ptr failure;
    try {
        // Thrown so that a missing client takes the same logging path as a failed fetch.
        if (!m_client)
            throw std::runtime_error("remote configuration is not initialised");
        co_await fetchAndActivate();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    say(QStringLiteral("Error force fetching: ") + describe(failure));
}

// Reads everything before building the answer. One throwing read, even of a value meant only for
// the log, gives the complete failure response, never a mix of remote and built-in values.
RemoteConfigResponse RemoteConfigService::getRemoteConfig() const
{
    try {
        if (!m_client)
            throw std::runtime_error("remote configuration is not initialised");
        const RemoteConfigClient &c = *m_client;
        const bool maintenanceAndroid = c.getBool(QStringLiteral("is_maintaince_mode_android"));
        const bool maintenanceIos = c.getBool(QStringLiteral("is_maintaince_mode_ios"));
        const QString minAndroid = c.getString(QStringLiteral("min_android_app_version"));
        const QString minIos = c.getString(QStringLiteral("min_ios_app_version"));
        const QString maintenanceMessage = c.getString(QStringLiteral("maintenance_message"));
        const QString maintenanceTitle = c.getString(QStringLiteral("maintenance_title"));
        const QString updateMessage = c.getString(QStringLiteral("update_message"));
        const bool forceUpdate = c.getBool(QStringLiteral("force_update_enabled"));
        const QString androidStore = c.getString(QStringLiteral("android_store_url"));
        const QString iosStore = c.getString(QStringLiteral("ios_store_url"));

        log::plain(QStringLiteral("=== Remote Config Debug Info ==="));
        log::plain(QStringLiteral("Last fetch time: ") + c.lastFetchTime().toString(Qt::ISODate));
        log::plain(QStringLiteral("Last fetch status: ") + c.lastFetchStatus());
        log::plain(QStringLiteral("Maintenance android: %1, ios: %2").arg(maintenanceAndroid).arg(maintenanceIos));
        log::plain(QStringLiteral("Min version android: %1, ios: %2").arg(minAndroid, minIos));
        log::plain(QStringLiteral("Force update enabled: %1").arg(forceUpdate));
        log::plain(QStringLiteral("Maintenance android source: %1, ios source: %2")
                       .arg(c.valueSource(QStringLiteral("is_maintaince_mode_android")),
                            c.valueSource(QStringLiteral("is_maintaince_mode_ios"))));
        log::plain(QStringLiteral("================================"));

        RemoteConfigResponse r;
        r.success = true;
        r.message = QStringLiteral("Remote config loaded successfully");
        VersionConfig &v = r.data.versionConfig;
        v.androidMinVersion = orDefault(minAndroid, QStringLiteral("1.0.0"));
        v.iosMinVersion = orDefault(minIos, QStringLiteral("1.0.0"));
        // Fixed values, not the installed version; isUpdateRequired() takes that from
        // getCurrentAppVersion().
        v.androidCurrentVersion = QStringLiteral("1.0.0");
        v.iosCurrentVersion = QStringLiteral("1.0.0");
        v.forceUpdateEnabled = forceUpdate;
        v.updateMessage = orDefault(updateMessage, kUpdateMessage);
        v.androidStoreUrl = orDefault(androidStore, kAndroidStoreUrl);
        v.iosStoreUrl = orDefault(iosStore, kIosStoreUrl);
        MaintenanceConfig &m = r.data.maintenanceConfig;
        m.maintenanceEnabledAndroid = maintenanceAndroid;
        m.maintenanceEnabledIos = maintenanceIos;
        m.maintenanceMessage = orDefault(maintenanceMessage, kMaintenanceMessage);
        m.maintenanceTitle = orDefault(maintenanceTitle, kMaintenanceTitle);
        return r;
    } catch (...) {
        say(QStringLiteral("Error getting remote config: ") + describe(std::current_exception()));
    }
    RemoteConfigResponse r;
    r.success = false;
    r.message = QStringLiteral("Error loading remote config");
    VersionConfig &v = r.data.versionConfig;
    v.androidMinVersion = v.iosMinVersion = v.androidCurrentVersion = v.iosCurrentVersion = QStringLiteral("1.0.0");
    // Off here although defaults() has it on: a configuration that could not be read must not
    // force an update.
    v.forceUpdateEnabled = false;
    v.updateMessage = kUpdateMessage;
    v.androidStoreUrl = kAndroidStoreUrl;
    v.iosStoreUrl = kIosStoreUrl;
    MaintenanceConfig &m = r.data.maintenanceConfig;
    m.maintenanceMessage = kMaintenanceMessage;
    m.maintenanceTitle = kMaintenanceTitle;
    return r;
}

QCoro::Task<AppVersionInfo> RemoteConfigService::getCurrentAppVersion() const
{
    try {
        // An unset source throws std::bad_function_call, which ends in the handler like any other
        // failure.
        co_return m_version();
    } catch (...) {
        say(QStringLiteral("Error getting app version: ") + describe(std::current_exception()));
    }
    // The platform "unknown" matches neither phone platform, so both checks answer false after a
    // failure here.
    co_return AppVersionInfo{QStringLiteral("1.0.0"), QStringLiteral("unknown")};
}

QCoro::Task<bool> RemoteConfigService::isMaintenanceModeEnabled() const
{
    std::exception_ptr failure;
    try {
        const AppVersionInfo info = co_await getCurrentAppVersion();
        // Read anew on each call, so a value activated by forceFetch() counts from the next check
        // on.
        const RemoteConfigData data = getRemoteConfig().data;
        if (info.platform == QLatin1String("android"))
            co_return data.maintenanceConfig.maintenanceEnabledAndroid;
        if (info.platform == QLatin1String("ios"))
            co_return data.maintenanceConfig.maintenanceEnabledIos;
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    say(QStringLiteral("Error checking maintenance mode: ") + describe(failure));
    co_return false;
}

QCoro::Task<bool> RemoteConfigService::isUpdateRequired() const
{
    std::exception_ptr failure;
    try {
        const AppVersionInfo info = co_await getCurrentAppVersion();
        const VersionConfig v = getRemoteConfig().data.versionConfig;
        // The switch comes before the versions: while it is off, even an installed version below
        // the minimum requires no update.
        if (!v.forceUpdateEnabled)
            co_return false;
        // With "1.0.18" installed and a minimum of "1.2.0" the answer is true; with equal versions
        // it is false.
        if (info.platform == QLatin1String("android"))
            co_return isVersionLower(info.version, v.androidMinVersion);
        if (info.platform == QLatin1String("ios"))
            co_return isVersionLower(info.version, v.iosMinVersion);
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    say(QStringLiteral("Error checking update requirement: ") + describe(failure));
    co_return false;
}

bool RemoteConfigService::isVersionLower(const QString &installed, const QString &minimum)
{
    const std::optional<int> c = compareVersions(installed, minimum);
    // No result means the versions could not be compared. "1.0" against "1.2.0" is logged and
    // counts as not lower, so a malformed version does not force an update.
    if (!c) {
        say(QStringLiteral("Error comparing versions: a version needs three parts (%1, %2)").arg(installed, minimum));
        return false;
    }
    // Strictly lower: "1.0.9" is below "1.0.18" because parts compare as numbers, and an equal
    // version passes.
    return *c < 0;
}

}  // namespace quorvel

/*
 * Runs two checks as coroutines: one for maintenance mode and required updates, the other for
 * notification permission. Both reach the platform only through the functions in Services and the
 * user only through the dialog presenter. Maintenance leads to a dialog, a fresh fetch and the
 * same check again; an update leads to a dialog whose callback runs updateNow. The object may be
 * destroyed while a coroutine is suspended, so the coroutines work on a copy of the services and
 * test a QPointer before they use members again.
 */
#include "app/screens/dashboard/dashboard_startup_checks.h"

#include "app/services/remote_config_service.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QTimer>

#include <chrono>
#include <exception>

namespace quorvel {

namespace {

// Read by hasUserDecided and written by recordUserDecided. With another key, answers already
// stored would read as undecided.
const QString kDecidedKey = QStringLiteral("has_user_decided_on_notifications");

// An exception_ptr gives no direct access to its exception, so it is rethrown and caught here. `e`
// must not be null.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The timer lives in the coroutine frame, so it survives the suspension. It needs a running event
// loop to fire.
QCoro::Task<void> sleepMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(ms));
    co_await timer;
}

}  // namespace

// With these services checkAndShowNotificationPermission returns at its first test, so it shows no
// dialog.
DashboardStartupChecks::Services DashboardStartupChecks::platformServices()
{
    Services s;
    s.initializeRemoteConfig = [] { return RemoteConfigService::instance().initialize(); };
    s.forceFetch = [] { return RemoteConfigService::instance().forceFetch(); };
    s.isMaintenanceModeEnabled = [] { return RemoteConfigService::instance().isMaintenanceModeEnabled(); };
    s.isUpdateRequired = [] { return RemoteConfigService::instance().isUpdateRequired(); };
    s.remoteConfig = [] { return RemoteConfigService::instance().getRemoteConfig(); };
    s.currentAppVersion = [] { return RemoteConfigService::instance().getCurrentAppVersion(); };
    // Desktop notifications need no permission: they are always enabled.
    s.areNotificationsEnabled = []() -> QCoro::Task<bool> { co_return true; };
    s.requestPermissions = []() -> QCoro::Task<bool> { co_return true; };
    // There is no settings page of the application's own to open here.
    s.openAppSettings = []() -> QCoro::Task<bool> { co_return false; };
    s.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    s.hasUserDecided = [] { return StorageManager::instance().getBool(kDecidedKey).value_or(false); };
    s.recordUserDecided = [] {
        auto task = StorageManager::instance().saveBool(kDecidedKey, true);
        Q_UNUSED(task);
    };
    s.wait = sleepMs;
    return s;
}

DashboardStartupChecks::DashboardStartupChecks(Services services, StartupDialogPresenter *dialogs, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_dialogs(dialogs)
{
}

DashboardStartupChecks::~DashboardStartupChecks() = default;

// Any platform other than "android" or "ios" leaves the link empty and gives nullopt.
std::optional<QUrl> DashboardStartupChecks::storeLinkFor(const QString &platform, const VersionConfig &config)
{
    QString link;
    if (platform == QStringLiteral("android"))
        link = config.androidStoreUrl;
    else if (platform == QStringLiteral("ios"))
        link = config.iosStoreUrl;
    if (link.isEmpty())
        return std::nullopt;
    // The link comes from remote configuration: open nothing but a web page.
    const QUrl url(link, QUrl::StrictMode);
    // Strict parsing makes a malformed link invalid instead of correcting it. A plain http link,
    // or an https one without a host, is refused as well.
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Configuration is initialized before either flag is read. Maintenance wins: the update flag is
// then not even queried. If any step throws, the check ends with a log line and no dialog.
QCoro::Task<void> DashboardStartupChecks::checkAppStatus()
{
    QPointer<DashboardStartupChecks> self(this);
    const Services services = m_services;  // stays valid if the Dashboard goes
    std::exception_ptr failure;
    bool maintenance = false;
    bool update = false;
    try {
        co_await services.initializeRemoteConfig();
        maintenance = co_await services.isMaintenanceModeEnabled();
        if (!maintenance)
            update = co_await services.isUpdateRequired();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log::debug(QStringLiteral("App status check failed: ") + describe(failure));
        co_return;
    }
    if (!self)
        co_return;
    if (maintenance)
        co_await self->showMaintenanceDialog();
    else if (update)
        self->showUpdateDialog();
}

// Awaits checkAppStatus at its end, which comes back here while maintenance is still on, so the
// dialog returns until the flag clears or the object is gone.
QCoro::Task<void> DashboardStartupChecks::showMaintenanceDialog()
{
    QPointer<DashboardStartupChecks> self(this);
    const Services services = m_services;
    const MaintenanceConfig config = services.remoteConfig().data.maintenanceConfig;
    co_await m_dialogs->maintenance(config.maintenanceTitle, config.maintenanceMessage);
    if (!self)
        co_return;
    try {
        // Fetched before the new check so that it can see a changed flag. A failure is only
        // logged, and the check still runs.
        co_await services.forceFetch();
    } catch (const std::exception &e) {
        log::debug(QStringLiteral("Remote configuration fetch failed: ") + QString::fromUtf8(e.what()));
    }
    if (self)
        co_await self->checkAppStatus();
}

void DashboardStartupChecks::showUpdateDialog()
{
    QPointer<DashboardStartupChecks> self(this);
    const QString message = m_services.remoteConfig().data.versionConfig.updateMessage;
    // The callback may run after this object is gone; the QPointer then turns it into a no-op.
    m_dialogs->update(message, m_services.currentAppVersion, [self] {
        if (!self)
            return;
        auto task = self->updateNow();
        Q_UNUSED(task);
    });
}

QCoro::Task<void> DashboardStartupChecks::updateNow()
{
    const Services services = m_services;
    try {
        const AppVersionInfo info = co_await services.currentAppVersion();
        const auto link = storeLinkFor(info.platform, services.remoteConfig().data.versionConfig);
        // Returns only if the link was accepted and openUrl reported success. A refused link and a
        // failed opening both end at the log line below.
        if (link && services.openUrl(*link))
            co_return;
        log::debug(QStringLiteral("No store link to open for platform ") + info.platform);
    } catch (const std::exception &e) {
        log::debug(QStringLiteral("Opening the store failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> DashboardStartupChecks::checkAndShowNotificationPermission()
{
    QPointer<DashboardStartupChecks> self(this);
    const Services services = m_services;
    StartupDialogPresenter *dialogs = m_dialogs;
    try {
        // Asks until notifications are enabled or the Dashboard is gone.
        while (self) {
            if (co_await services.areNotificationsEnabled())
                co_return;
            co_await services.wait(500);
            if (!self)
                co_return;
            bool toSettings = false;
            // Once a grant is recorded the question is skipped, and a round goes straight to the
            // settings instructions.
            if (!services.hasUserDecided()) {
                const std::optional<bool> answer = co_await dialogs->permissionQuestion();
                if (!self)
                    co_return;
                // An empty answer doesn't equal true, so it is handled like a no: the warning,
                // then the settings page without the instructions.
                if (answer == true) {
                    bool granted = false;
                    // Caught here so that a failed request counts as not granted and goes on to
                    // the instructions; the outer handler would end the whole check.
                    try {
                        granted = co_await services.requestPermissions();
                    } catch (const std::exception &e) {
                        log::debug(QStringLiteral("Permission request failed: ") + QString::fromUtf8(e.what()));
                    }
                    if (!self)
                        co_return;
                    if (granted) {
                        // Stored only after a grant, so a user who refused is asked again in the
                        // next round.
                        services.recordUserDecided();
                        dialogs->notificationsEnabledSnack();
                        co_return;
                    }
                } else {
                    co_await dialogs->requiredPermissionWarning();
                    if (!self)
                        co_return;
                    toSettings = true;
                }
            }
            if (!toSettings) {
                const auto choice = co_await dialogs->settingsInstructions();
                if (!self || choice == StartupDialogPresenter::SettingsChoice::Dismissed)
                    co_return;
                // The user says it is done: wait a second, then let the loop test the real state
                // instead of opening the settings.
                if (choice == StartupDialogPresenter::SettingsChoice::Enabled) {
                    co_await services.wait(1000);
                    continue;
                }
            }
            // Open the settings page, then check again.
            bool opened = false;
            try {
                opened = co_await services.openAppSettings();
            } catch (const std::exception &e) {
                log::debug(QStringLiteral("Opening the settings failed: ") + QString::fromUtf8(e.what()));
            }
            // `self` needs no test after this wait, because the loop condition makes it before the
            // next round.
            if (opened)
                co_await services.wait(2000);
            else
                log::debug(QStringLiteral("Could not open the notification settings"));
        }
    } catch (const std::exception &e) {
        log::debug(QStringLiteral("Notification permission check failed: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace quorvel

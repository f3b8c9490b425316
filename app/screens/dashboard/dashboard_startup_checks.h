#pragma once

#include "app/models/remote_config_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorvel {

// The dialogs the start-up checks show. Each returns once the user has
// answered; the maintenance dialog, the update dialog and the warning cannot
// be dismissed otherwise.
class StartupDialogPresenter {
public:
    virtual ~StartupDialogPresenter() = default;
    // Returns when "Check Again" is pressed (the dialog is then closed).
    virtual QCoro::Task<void> maintenance(QString title, QString message) = 0;
    // Stays open; `currentVersion` fills in "Current Version: " when it
    // answers, `onUpdateNow` runs for each press of "Update Now".
    virtual void update(QString message, std::function<QCoro::Task<AppVersionInfo>()> currentVersion,
                        std::function<void()> onUpdateNow) = 0;
    // The "Stay Updated" question (true: allow).
    virtual QCoro::Task<std::optional<bool>> permissionQuestion() = 0;
    enum class SettingsChoice { OpenSettings, Enabled, Dismissed };
    virtual QCoro::Task<SettingsChoice> settingsInstructions() = 0;
    // Returns when "Enable Notifications" is pressed.
    virtual QCoro::Task<void> requiredPermissionWarning() = 0;
    virtual void notificationsEnabledSnack() = 0;
};

// The two checks the Dashboard runs after its first frame: the maintenance and
// forced-update gate of the remote configuration, and the chain of dialogs
// that asks until notifications are enabled. Both end silently where their
// services say they do not apply (the desktop: platform "unknown",
// notifications enabled). Owned by the Dashboard: once it is gone, no step
// shows anything more.
class DashboardStartupChecks : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<void>()> initializeRemoteConfig;
        std::function<QCoro::Task<void>()> forceFetch;
        std::function<QCoro::Task<bool>()> isMaintenanceModeEnabled;
        std::function<QCoro::Task<bool>()> isUpdateRequired;
        std::function<RemoteConfigResponse()> remoteConfig;
        std::function<QCoro::Task<AppVersionInfo>()> currentAppVersion;
        std::function<QCoro::Task<bool>()> areNotificationsEnabled;
        std::function<QCoro::Task<bool>()> requestPermissions;
        // Opens the application's notification settings; false when it cannot.
        std::function<QCoro::Task<bool>()> openAppSettings;
        std::function<bool(const QUrl &)> openUrl;
        std::function<bool()> hasUserDecided;
        std::function<void()> recordUserDecided;
        std::function<QCoro::Task<void>(int ms)> wait;
    };
    // The services of this platform (remote configuration, desktop
    // notifications, the stored preference).
    static Services platformServices();

    DashboardStartupChecks(Services services, StartupDialogPresenter *dialogs, QObject *parent = nullptr);
    ~DashboardStartupChecks() override;

    QCoro::Task<void> checkAppStatus();
    QCoro::Task<void> checkAndShowNotificationPermission();

    // The store link for a platform, when it may be opened: only https links.
    static std::optional<QUrl> storeLinkFor(const QString &platform, const VersionConfig &config);

private:
    QCoro::Task<void> showMaintenanceDialog();
    void showUpdateDialog();
    QCoro::Task<void> updateNow();

    Services m_services;
    StartupDialogPresenter *m_dialogs;
};

}  // namespace quorvel

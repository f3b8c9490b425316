#pragma once

#include "app/screens/dashboard/dashboard_startup_checks.h"

#include <QList>
#include <QPointer>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The start-up checks' dialogs as modal overlays over the window of the
// Dashboard. Destroying it (with the Dashboard) closes what it still shows.
class StartupDialogs : public StartupDialogPresenter {
public:
    explicit StartupDialogs(QWidget *context);
    ~StartupDialogs() override;

    QCoro::Task<void> maintenance(QString title, QString message) override;
    void update(QString message, std::function<QCoro::Task<AppVersionInfo>()> currentVersion,
                std::function<void()> onUpdateNow) override;
    QCoro::Task<std::optional<bool>> permissionQuestion() override;
    QCoro::Task<SettingsChoice> settingsInstructions() override;
    QCoro::Task<void> requiredPermissionWarning() override;
    void notificationsEnabledSnack() override;

    static QString settingsInstructionText();

private:
    ModalOverlay *track(ModalOverlay *overlay);

    QPointer<QWidget> m_context;
    QList<QPointer<ModalOverlay>> m_open;
};

}  // namespace quorvel

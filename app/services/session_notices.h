#pragma once

#include "app/utils/storage_manager.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

namespace quorvel {

class Navigator;

// The user-interface side of failed back-end calls: the session-expiry
// notice with its sign-out, and the "Invalid Data" message. It acts on the
// navigator of the mounted root view.
//
// While one session-expiry sign-out is pending, further unauthorized answers
// (requests that were in flight at the same time, or the back-end logout of
// the sign-out itself) show nothing more: one notice, one sign-out.
class SessionNotices : public QObject {
    Q_OBJECT
public:
    using NavigatorSource = std::function<Navigator *()>;
    using SignOut = std::function<QCoro::Task<void>()>;

    SessionNotices(NavigatorSource navigator, SignOut signOut, QObject *parent = nullptr);

    // A screen is mounted that notices can be shown on.
    bool hasMountedContext() const;
    // Shows "Session expired. Redirecting to login..." and signs out 2 s
    // later, or at once on "Login Now".
    void showSessionExpired();
    // Shows the floating "Invalid Data" message with the validation text.
    void showInvalidData(const QString &userFriendlyMessage);
    // Shows the floating "Something went wrong" message for a failure no
    // screen handled.
    void showUnexpectedError(const QString &description);
    // Tells that a preference write could not be kept on this computer: the
    // sign-in ("Sign-in not saved") or a setting ("Setting not saved"), with
    // the reason. One operation writes several keys, so while such a notice
    // is on screen a further failure shows nothing more, unless it concerns
    // the sign-in and the notice on screen does not. Sign-out failures are
    // told by the sign-out itself and show nothing here.
    void showNotSaved(const StorageManager::WriteFailure &failure);

    bool isSignOutPending() const { return m_pending; }
    int noticesShown() const { return m_notices; }
    int signOutsStarted() const { return m_signOuts; }

    static constexpr int notSavedDurationMs = 8000;

    static constexpr int signOutDelayMs = 2000;

signals:
    void signOutFinished();

private:
    void startSignOut(int notice);

    NavigatorSource m_navigator;
    SignOut m_signOut;
    bool m_pending = false;
    int m_notices = 0;
    int m_signOuts = 0;
    int m_signedOutNotice = 0;
    QElapsedTimer m_notSavedShown;
    bool m_notSavedWasSession = false;
};

}  // namespace quorvel

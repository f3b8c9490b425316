#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <cstdint>
#include <optional>

namespace quorvel {

// What the splash screen needs of the session and the live data. The root
// view fills these from its state holders; tests give their own.
struct SplashHooks {
    // Reloads a stored session into the session holder and the client.
    std::function<QCoro::Task<void>()> restoreSession;
    // The session holder has both a token and a user.
    std::function<bool()> isSignedIn;
    // Starts the push-message service (nothing on the desktop).
    std::function<QCoro::Task<void>()> startPushMessages;
    // Opens the preference store and reads the stored organization id.
    std::function<QCoro::Task<std::optional<int64_t>>()> storedOrganizationId;
    // Starts the live orders of that organization.
    std::function<QCoro::Task<void>(int64_t)> startLiveOrders;
    std::function<QWidget *()> makeMainScreen;
    std::function<QWidget *()> makeSignInScreen;
    int delayMs = 2000;
};

// The brand screen shown first: after 2 s it reloads a stored session and,
// for a signed-in user, starts the organization's live orders; then it
// replaces itself with the main screen or the sign-in screen.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(SplashHooks hooks, QWidget *parent = nullptr);

    // The session check, started when the screen's wait (the hooks'
    // delayMs from creation) ends; exposed for tests.
    QCoro::Task<void> checkAuthStatus();
    bool isFinished() const { return m_finished; }

signals:
    void finished();

private:
    SplashHooks m_hooks;
    bool m_finished = false;
};

}  // namespace quorvel

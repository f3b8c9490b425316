#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace quorvel {

// A failure of the desktop notifier. Its text contains "must be initialized
// before use" when a notification was asked for before initialize succeeded.
class NotifierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop's notification area as the notification services use it.
// Ids are the application's own: showing again with an id replaces the
// notification shown under it while that is still on screen.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Connects to the desktop. Once it has succeeded, further calls change
    // nothing. Throws NotifierError when there is no desktop to talk to.
    virtual QCoro::Task<void> initialize() = 0;
    virtual bool isInitialized() const = 0;
    // Throws NotifierError (e.g. no notification server answered).
    virtual QCoro::Task<void> show(int id, QString title, QString body, QString payload) = 0;
    // Closes every notification this run has shown.
    virtual QCoro::Task<void> cancelAll() = 0;
    // Shows the notification at `due` (kept across restarts). Throws when
    // `due` is not in the future.
    virtual QCoro::Task<void> schedule(int id, QString title, QString body, QDateTime due) = 0;
};

}  // namespace quorvel

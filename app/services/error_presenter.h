#pragma once

#include <QString>

namespace quorvel {

class ApiError;

// The user-interface side of the global error handling, installed by the
// application shell. Without one (tests, start-up before the root view is
// mounted) failures are described but nothing is shown.
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    // True once a screen is mounted that notices can be shown on.
    virtual bool hasMountedContext() const = 0;
    // The session has ended (401): the token is already cleared; show the
    // session-expiry notice and sign out.
    virtual void showSessionExpired() = 0;
    // The back end refused the input (400): show the "Invalid Data" message
    // with error.userFriendlyMessage().
    virtual void showInvalidData(const ApiError &error) = 0;
    // Something failed that no screen handled (an exception that reached the
    // event loop): tell the user the action did not complete.
    virtual void showUnexpectedError(const QString &description) { (void)description; }
};

}  // namespace quorvel

#pragma once

#include <QString>

class QWidget;

namespace quorvel {

// The floating snack bars of the sign-in screens: red for failures, green for
// successes, both with rounded corners.
class SignInFeedback {
public:
    SignInFeedback() = delete;

    static void error(QWidget *screen, const QString &message);
    static void success(QWidget *screen, const QString &message);
    // Takes back the bar on screen when it says `message` (what it asked
    // for has been done meanwhile); any other bar stays.
    static void withdraw(QWidget *screen, const QString &message);
};

}  // namespace quorvel

#pragma once

#include "app/providers/auth_provider.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace quorvel {

class AppScope;

// What the sign-in screens need from the view tree: the session holder they
// drive and a way to build the main screen that replaces them after a
// successful sign-in.
struct SignInContext {
    QPointer<AuthProvider> auth;
    std::function<QWidget *()> makeMainScreen;

    // The session holder of `scope` and the root view's main screen.
    static SignInContext fromScope(AppScope &scope);
};

}  // namespace quorvel

/*
 * Gathers what the sign-in screens need from a scope; the root view is looked up only when the
 * main screen is built, and may be absent.
 */
#include "app/screens/sign_in/sign_in_context.h"

#include "app/app_scope.h"
#include "app/providers/auth_provider.h"
#include "app/root_view.h"

namespace quorvel {

SignInContext SignInContext::fromScope(AppScope &scope)
{
    SignInContext context;
    context.auth = &scope.get<AuthProvider>();
    context.makeMainScreen = []() -> QWidget * {
        RootView *root = RootView::current();
        return root ? root->makeMainScreen() : nullptr;
    };
    return context;
}

}  // namespace quorvel

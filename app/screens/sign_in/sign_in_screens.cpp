/*
 * Registers a factory that builds a new phone-number screen from the given scope whenever it is
 * called for the sign-in screen.
 */
#include "app/screens/sign_in/sign_in_screens.h"

#include "app/screen_registry.h"
#include "app/screens/sign_in/otp_phone_screen.h"
#include "app/screens/sign_in/sign_in_context.h"

namespace quorvel {

void SignInScreens::install()
{
    ScreenRegistry::setSignInFactory(
        [](AppScope &scope) -> QWidget * { return new OtpPhoneScreen(SignInContext::fromScope(scope)); });
}

}  // namespace quorvel

#pragma once

namespace quorvel {

// Makes the phone-number screen the shell's sign-in screen (shown after the
// splash screen when nobody is signed in, and after a sign-out).
class SignInScreens {
public:
    SignInScreens() = delete;
    static void install();
};

}  // namespace quorvel

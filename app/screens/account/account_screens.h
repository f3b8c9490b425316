#pragma once

namespace quorvel {

// Makes the profile menu the main screen's Profile tab.
class AccountScreens {
public:
    AccountScreens() = delete;
    static void install();
};

}  // namespace quorvel

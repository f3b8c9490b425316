#pragma once

#include "app/screens/account/edit_host_page.h"

namespace quorvel {

class UserProvider;

// "Edit Profile": the signed-in user's own profile, in view mode until "Edit".
class ProfileEditScreen : public EditHostPage {
    Q_OBJECT
public:
    // Reaches the state holder through the mounted root view.
    explicit ProfileEditScreen(QWidget *parent = nullptr);
    explicit ProfileEditScreen(UserProvider &holder, QWidget *parent = nullptr);
};

}  // namespace quorvel

/*
 * Puts a new ProfileEditWidget inside a titled host page; the short constructor looks up the
 * UserProvider in the current root view and delegates to the other.
 */
#include "app/screens/account/profile_edit_screen.h"

#include "app/providers/user_provider.h"
#include "app/root_view.h"
#include "app/screens/account/profile_edit_widget.h"

namespace quorvel {

ProfileEditScreen::ProfileEditScreen(QWidget *parent) : ProfileEditScreen(RootView::current()->scope().get<UserProvider>(), parent) {}

ProfileEditScreen::ProfileEditScreen(UserProvider &holder, QWidget *parent)
    : EditHostPage(QStringLiteral("Edit Profile"), new ProfileEditWidget(holder), parent)
{
    setObjectName(QStringLiteral("ProfileEditScreen"));
}

}  // namespace quorvel

#pragma once

#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class OrganizationProvider;
class UserProvider;

// The Profile tab: who is signed in and for which restaurant, the account
// menu (organization and staff for the owner only), auto update, help and
// support, the version and sign-out.
class ProfileMenuScreen : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The shell's global sign-out; by default the root view's.
        std::function<QCoro::Task<void>()> performLogout;
    };

    ProfileMenuScreen(UserProvider &users, OrganizationProvider &organization, Hooks hooks = {},
                      QWidget *parent = nullptr);

    // "Version 1.0.18 (Build 57)"; no build part when the build is empty.
    static QString versionLine(const QString &version, const QString &build);
    // The titles of the menu entries shown now.
    QStringList menuTitles() const;

    void showAutoUpdateSettings();
    void showHelpAndSupport();
    void showLogoutConfirmation();
    void showDeleteAccountInfo();
    void openPrivacyPolicy();
    void openTermsAndConditions();

private:
    QCoro::Task<void> loadData();
    QCoro::Task<void> performLogout();
    void rebuildUserCard();
    void rebuildOrganizationRow();
    void rebuildMenu();
    void navigateTo(QWidget *page);
    void openLink(const QString &failureText);

    UserProvider &m_users;
    OrganizationProvider &m_organization;
    Hooks m_hooks;
    QVBoxLayout *m_userBox = nullptr;
    QVBoxLayout *m_orgBox = nullptr;
    QVBoxLayout *m_menuBox = nullptr;
    QLabel *m_version = nullptr;
};

}  // namespace quorvel

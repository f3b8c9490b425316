#pragma once

#include "app/app_scope.h"
#include "app/screens/splash_screen.h"
#include "app/theme/theme_mode.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class EngineApi;
class IDocumentDatabase;
class Navigator;
class SessionNotices;
class SystemAppearance;

// What the global sign-out does with the state holders of the tree: clear
// the session's data (user, organization, menu, tables, orders; this also
// ends the live queries) and end the session itself (back-end logout,
// preference store, client token).
struct SignOutHooks {
    std::function<void(AppScope &)> clearHolders;
    std::function<QCoro::Task<void>(AppScope &)> endSession;
};

// The top of the view tree: the state holders of the session (created on
// first lookup), the theme in force, and the navigator whose first screen is
// the splash screen. restartApp() discards the whole tree (every screen and
// every state holder) and builds it again.
class RootView : public QWidget {
    Q_OBJECT
public:
    // `database` serves the live order and table holders (none: they get no
    // live data).
    explicit RootView(SystemAppearance *appearance = nullptr, IDocumentDatabase *database = nullptr,
                      QWidget *parent = nullptr);
    ~RootView() override;

    // The mounted root view, if any: services reach the navigator through it.
    static RootView *current();
    static Navigator *currentNavigator();

    Navigator *navigator() const { return m_navigator; }
    AppScope &scope() { return *m_scope; }

    void restartApp();
    // Applies the theme of the current mode and the desktop's setting.
    void applyTheme();
    ThemeMode themeMode() const;

    // Signs the user out completely and shows the sign-in screen in place of
    // every other screen. Never throws; steps already done stay done.
    QCoro::Task<void> performGlobalLogout();
    // The session-expiry and invalid-data notices of this tree.
    SessionNotices *notices() const { return m_notices; }

    SplashHooks splashHooks();
    QWidget *makeMainScreen();
    QWidget *makeSignInScreen();

    // Tests: replace how the splash screen's hooks are made.
    static void setSplashHooksOverride(std::function<SplashHooks(RootView &)> hooks);
    static void setSignOutHooksOverride(std::optional<SignOutHooks> hooks);

signals:
    void treeBuilt();

private:
    void buildTree();
    void registerFactories();
    // Binds the live orders to the stored organization and loads its record.
    void bindOrganization();

    QPointer<SystemAppearance> m_appearance;
    IDocumentDatabase *m_database = nullptr;
    std::unique_ptr<AppScope> m_scope;
    Navigator *m_navigator = nullptr;
    SessionNotices *m_notices = nullptr;
};

// Builds the start-up sequence for the engine and runs it; the root view is
// mounted at its end. Returns 0.
int startApplication(EngineApi &api);

}  // namespace quorvel

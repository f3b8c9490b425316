#include "app/root_view.h"

#include "app/screen_registry.h"
#include "app/screens/main_screen.h"
#include "app/services/session_notices.h"
#include "app/utils/log.h"
#include "app/startup_sequence.h"
#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"
#include "engine/engine_api.h"
#include "engine/system_appearance.h"

#include <QVBoxLayout>

namespace quorvel {

namespace {
QPointer<RootView> g_current;
std::function<SplashHooks(RootView &)> g_hooksOverride;
std::optional<SignOutHooks> g_signOutOverride;

SignOutHooks defaultSignOutHooks()
{
    SignOutHooks h;
    h.clearHolders = [](AppScope &) {};
    h.endSession = [](AppScope &) -> QCoro::Task<void> { co_return; };
    return h;
}
}  // namespace

RootView::RootView(SystemAppearance *appearance, QWidget *parent) : QWidget(parent), m_appearance(appearance)
{
    setObjectName(QStringLiteral("rootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_appearance)
        connect(m_appearance, &SystemAppearance::colorSchemeChanged, this, &RootView::applyTheme);
    g_current = this;
    QPointer<RootView> self(this);
    m_notices = new SessionNotices([self]() -> Navigator * { return self ? self->navigator() : nullptr; },
                                   [self]() -> QCoro::Task<void> {
                                       if (self)
                                           co_await self->performGlobalLogout();
                                   },
                                   this);
    buildTree();
}

RootView::~RootView()
{
    // Screens go before the state holders they use.
    delete m_navigator;
    m_navigator = nullptr;
    m_scope.reset();
}

RootView *RootView::current()
{
    return g_current.data();
}

Navigator *RootView::currentNavigator()
{
    return g_current ? g_current->navigator() : nullptr;
}

void RootView::setSplashHooksOverride(std::function<SplashHooks(RootView &)> hooks)
{
    g_hooksOverride = std::move(hooks);
}

void RootView::setSignOutHooksOverride(std::optional<SignOutHooks> hooks)
{
    g_signOutOverride = std::move(hooks);
}

QCoro::Task<void> RootView::performGlobalLogout()
{
    QPointer<RootView> self(this);
    const SignOutHooks hooks = g_signOutOverride.value_or(defaultSignOutHooks());
    std::exception_ptr failure;
    try {
        if (hooks.clearHolders)
            hooks.clearHolders(*m_scope);
        if (hooks.endSession)
            co_await hooks.endSession(*m_scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Global sign-out failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            log::error(QStringLiteral("Global sign-out failed"));
        }
        co_return;
    }
    if (!self || !self->m_navigator)
        co_return;
    if (QWidget *signIn = self->makeSignInScreen())
        self->m_navigator->pushAndRemoveAll(signIn);
}

void RootView::buildTree()
{
    m_scope = std::make_unique<AppScope>();
    // The theme holder is looked up at once: the theme follows its mode.
    applyTheme();
    m_navigator = new Navigator(this);
    layout()->addWidget(m_navigator);
    m_navigator->push(new SplashScreen(splashHooks()));
    emit treeBuilt();
}

void RootView::restartApp()
{
    Navigator *old = m_navigator;
    m_navigator = nullptr;
    layout()->removeWidget(old);
    delete old;
    m_scope.reset();
    buildTree();
}

ThemeMode RootView::themeMode() const
{
    return ThemeMode::System;
}

void RootView::applyTheme()
{
    const bool prefersDark = m_appearance && m_appearance->colorScheme() == SystemAppearance::ColorScheme::Dark;
    AppTheme::apply(AppTheme::build(AppTheme::resolve(themeMode(), prefersDark)));
}

SplashHooks RootView::splashHooks()
{
    if (g_hooksOverride)
        return g_hooksOverride(*this);
    SplashHooks hooks;
    QPointer<RootView> self(this);
    hooks.restoreSession = []() -> QCoro::Task<void> { co_return; };
    hooks.isSignedIn = [] { return false; };
    hooks.startPushMessages = []() -> QCoro::Task<void> { co_return; };
    hooks.storedOrganizationId = []() -> QCoro::Task<std::optional<int>> { co_return std::nullopt; };
    hooks.startLiveOrders = [](int) -> QCoro::Task<void> { co_return; };
    hooks.makeMainScreen = [self]() -> QWidget * { return self ? self->makeMainScreen() : nullptr; };
    hooks.makeSignInScreen = [self]() -> QWidget * { return self ? self->makeSignInScreen() : nullptr; };
    return hooks;
}

QWidget *RootView::makeMainScreen()
{
    QPointer<RootView> self(this);
    MainScreen::Options options;
    options.logoUrl = [] { return QString(); };
    return new MainScreen(
        [self](const TabArgs &args) -> QWidget * {
            return self ? ScreenRegistry::makeTabScreen(self->scope(), args) : nullptr;
        },
        options);
}

QWidget *RootView::makeSignInScreen()
{
    return ScreenRegistry::makeSignInScreen(scope());
}

int startApplication(EngineApi &api)
{
    auto *sequence = new StartupSequence(StartupSequence::defaultSteps(api));
    sequence->start();
    return 0;
}

}  // namespace quorvel

#include "app/root_view.h"

#include "app/screen_registry.h"
#include "app/api/api_client.h"
#include "app/providers/auth_provider.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/providers/menu_provider.h"
#include "app/providers/menu_upload_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/organization_provider.h"
#include "app/providers/table_provider.h"
#include "app/providers/theme_provider.h"
#include "app/providers/user_provider.h"
#include "app/screens/main_screen.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/services/error_presenter.h"
#include "app/services/error_handler_service.h"
#include "app/services/notification_service.h"
#include "app/services/stored_session_preferences.h"
#include "app/utils/storage_manager.h"
#include "app/services/session_notices.h"
#include "app/utils/log.h"
#include "app/startup_sequence.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/wheel_guard.h"
#include "engine/engine_api.h"
#include "engine/system_appearance.h"
#include "engine/unhandled_exceptions.h"

#include <QLocale>
#include <QVBoxLayout>

namespace quorvel {

namespace {
QPointer<RootView> g_current;
std::function<SplashHooks(RootView &)> g_hooksOverride;
std::optional<SignOutHooks> g_signOutOverride;

SignOutHooks defaultSignOutHooks()
{
    SignOutHooks h;
    // In this order: user, organization, menu, tables, orders (these two
    // also end their live queries), expenses, expense report. Holders never
    // created hold nothing.
    h.clearHolders = [](AppScope &scope) {
        if (auto *user = scope.find<UserProvider>())
            user->clearUserData();
        if (auto *organization = scope.find<OrganizationProvider>())
            organization->clearOrganizationData();
        if (auto *menu = scope.find<MenuProvider>())
            menu->clearAllData();
        if (auto *tables = scope.find<TableProvider>())
            tables->clearAllData();
        if (auto *orders = scope.find<OrderProvider>())
            orders->clearAllData();
        // Nothing of the previous organization may stay for the next user:
        // the expense list and the expense report go too (loads still
        // running are ignored when they finish).
        if (auto *expenses = scope.find<ExpenseProvider>())
            expenses->clearSessionData();
        if (auto *report = scope.find<ExpenseReportProvider>())
            report->clearSessionData();
    };
    h.endSession = [](AppScope &scope) -> QCoro::Task<void> { co_await scope.get<AuthProvider>().logout(); };
    return h;
}

// Shows the global error handler's notices on the mounted root view.
class RootErrorPresenter final : public ErrorPresenter {
public:
    bool hasMountedContext() const override
    {
        RootView *root = RootView::current();
        return root && root->notices() && root->notices()->hasMountedContext();
    }
    void showSessionExpired() override
    {
        if (RootView *root = RootView::current())
            root->notices()->showSessionExpired();
    }
    void showInvalidData(const ApiError &error) override
    {
        if (RootView *root = RootView::current())
            root->notices()->showInvalidData(error.userFriendlyMessage());
    }
    void showUnexpectedError(const QString &description) override
    {
        if (RootView *root = RootView::current())
            root->notices()->showUnexpectedError(description);
    }
};

RootErrorPresenter g_presenter;
}  // namespace

RootView::RootView(SystemAppearance *appearance, IDocumentDatabase *database, QWidget *parent)
    : QWidget(parent), m_appearance(appearance), m_database(database)
{
    setObjectName(QStringLiteral("rootView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_appearance)
        connect(m_appearance, &SystemAppearance::colorSchemeChanged, this, &RootView::applyTheme);
    g_current = this;
    // The only supported locale: dates and numbers read the same everywhere.
    // This view was made before the default changed and carries the
    // machine's own locale, which its children would inherit on being
    // placed in it: a calendar then puts the machine's first weekday back
    // and marks the wrong cell. The tree takes the supported one from here.
    const QLocale supported(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(supported);
    setLocale(supported);
    WheelGuard::install();
    ErrorHandlerService::instance().setPresenter(&g_presenter);
    UnhandledExceptions::setHandler(
        [](const QString &description) { ErrorHandlerService::instance().handleUnexpectedError(description); });
    QPointer<RootView> self(this);
    m_notices = new SessionNotices([self]() -> Navigator * { return self ? self->navigator() : nullptr; },
                                   [self]() -> QCoro::Task<void> {
                                       if (self)
                                           co_await self->performGlobalLogout();
                                   },
                                   this);
    // A preference the disk would not take is told on whichever screen is up.
    StorageManager::setWriteFailureReporter([self](const StorageManager::WriteFailure &failure) {
        if (self && self->m_notices)
            self->m_notices->showNotSaved(failure);
    });
    buildTree();
}

RootView::~RootView()
{
    if (g_current == this) {
        ErrorHandlerService::instance().setPresenter(nullptr);
        // The handler is code of this library, which may be unloaded next.
        UnhandledExceptions::setHandler({});
        StorageManager::setWriteFailureReporter({});
    }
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
    const AuthProvider *auth = self->m_scope ? self->m_scope->find<AuthProvider>() : nullptr;
    if (auth && !auth->signOutStored()) {
        const auto &failure = StorageManager::instance().lastWriteFailure();
        const QString reason = failure ? failure->reason : QStringLiteral("the app's data folder cannot be written");
        SnackBar bar;
        bar.message = QStringLiteral("Signed out, but this computer could not save it: %1. Check the disk and the "
                                     "app's data folder.")
                          .arg(reason);
        bar.background = AppColors::error();
        bar.durationMs = 8000;
        self->m_navigator->snackBars()->show(bar);
    }
}

void RootView::buildTree()
{
    m_scope = std::make_unique<AppScope>();
    registerFactories();
    // A new organization colour shows at once on screens that restyle.
    connect(m_scope.get(), &AppScope::holderCreated, this, [this](const QString &name) {
        if (name == QLatin1String("OrganizationProvider"))
            connect(&m_scope->get<OrganizationProvider>(), &OrganizationProvider::changed, this, &RootView::applyTheme);
    });
    // The theme holder is looked up at once: the theme follows its mode.
    connect(&m_scope->get<ThemeProvider>(), &ThemeProvider::changed, this, &RootView::applyTheme);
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
    const ThemeProvider *theme = m_scope ? m_scope->find<ThemeProvider>() : nullptr;
    return theme ? theme->themeMode() : ThemeMode::System;
}

void RootView::registerFactories()
{
    IDocumentDatabase *database = m_database;
    m_scope->setFactory<OrderProvider>([database] {
        static ApiClientBackendCalls backend(globalApiClient());
        static StoredSessionPreferences preferences;
        return new OrderProvider(database, &backend, &preferences, &NotificationService::instance());
    });
    m_scope->setFactory<TableProvider>([database] {
        static ApiClientBackendCalls backend(globalApiClient());
        static StoredSessionPreferences preferences;
        return new TableProvider(database, &backend, &preferences);
    });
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
    hooks.restoreSession = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->scope().get<AuthProvider>().checkAuthStatus();
    };
    hooks.isSignedIn = [self] { return self && self->scope().get<AuthProvider>().isSignedIn(); };
    hooks.startPushMessages = []() -> QCoro::Task<void> { co_return; };  // nothing on the desktop
    hooks.storedOrganizationId = []() -> QCoro::Task<std::optional<int64_t>> {
        co_await StorageManager::instance().initialize();
        co_return StorageManager::instance().getOrganizationId();
    };
    hooks.startLiveOrders = [self](int64_t organizationId) -> QCoro::Task<void> {
        if (self)
            co_await self->scope().get<OrderProvider>().initialize(organizationId);
    };
    hooks.makeMainScreen = [self]() -> QWidget * { return self ? self->makeMainScreen() : nullptr; };
    hooks.makeSignInScreen = [self]() -> QWidget * { return self ? self->makeSignInScreen() : nullptr; };
    return hooks;
}

void RootView::bindOrganization()
{
    // Every way into the main screen (a restored session, a sign-in, a new
    // sign-in after a sign-out in the same run) passes here, once the
    // organization is chosen and stored. The live orders and the organization
    // record are what the Dashboard, the notifications and every printout
    // read, whichever tab is opened first.
    const std::optional<int64_t> organizationId = StorageManager::instance().getOrganizationId();
    if (!organizationId)
        return;
    OrderProvider &orders = m_scope->get<OrderProvider>();
    if (orders.organizationId() != organizationId)
        orders.initialize(*organizationId);
    m_scope->get<OrganizationProvider>().loadOrganizationData();
}

QWidget *RootView::makeMainScreen()
{
    bindOrganization();
    QPointer<RootView> self(this);
    MainScreen::Options options;
    options.logoUrl = [] { return StorageManager::instance().getOrganizationLogo().value_or(QString()); };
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
    // The sequence deletes itself once its scheduled steps have run; a window
    // closed before then takes it along with the engine's view.
    auto *sequence = new StartupSequence(StartupSequence::defaultSteps(api), api.view());
    sequence->start();
    return 0;
}

}  // namespace quorvel

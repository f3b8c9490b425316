/*
 * Runs the start-up steps in a fixed order and ends by mounting the root view or the error screen.
 * defaultSteps binds the steps to the real services; run awaits them one at a time, through
 * guarded, inside the preferences block or directly, and that choice decides how far a failure
 * reaches. The self-update and the printer set-up go to schedule, which runs them from timers
 * outside that chain. m_pendingScheduled, m_finished and m_autoDelete together decide when an
 * object launched by start deletes itself, so run, schedule and start have to keep them
 * consistent.
 */
#include "app/startup_sequence.h"

#include "app/error_app.h"
#include "app/root_view.h"
#include "app/screens/expenses/expense_form_screen.h"
#include "app/screens/catalogue/catalogue_screens.h"
#include "app/screens/dashboard/dashboard_screens.h"
#include "app/screens/account/account_screens.h"
#include "app/screens/orders/orders_screens.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/sign_in/sign_in_screens.h"
#include "app/screens/tables/tables_screens.h"
#include "app/services/app_icon_manager.h"
#include "app/services/code_patch_updater.h"
#include "app/services/fcm_service.h"
#include "app/services/haptics_service.h"
#include "app/services/freedesktop_notifier.h"
#include "app/services/notification_engine.h"
#include "app/services/notification_service.h"
#include "app/services/onboarding_notification_engine.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/services/remote_config_service.h"
#include "app/services/windows_update_service.h"
#include "app/utils/log.h"
#include "app/api/api_client.h"
#include "app/engines/cloud_app_settings.h"
#include "app/engines/firebase_realtime_engine.h"
#include "app/utils/storage_manager.h"
#include "engine/document_database.h"
#include "engine/engine_api.h"
#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"
#include "engine/printers_plugin.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace quorvel {

namespace {

// Rethrows the stored exception to get at its type, since an exception_ptr cannot be inspected
// directly. The pointer must not be null; the callers here test it first.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Installed with std::set_terminate, so it must not return. The current exception is null when
// terminate was called without one in flight, hence the second message.
[[noreturn]] void logTerminate()
{
    // Whatever escaped reaches the console before the process ends.
    if (std::exception_ptr e = std::current_exception())
        log::error(QStringLiteral("Uncaught error: ") + describe(e));
    else
        log::error(QStringLiteral("Uncaught error"));
    std::abort();
}

}  // namespace

StartupSequence::StartupSequence(StartupSteps steps, QObject *parent) : QObject(parent), m_steps(std::move(steps)) {}

void StartupSequence::mark(const QString &name)
{
    m_record.append(name);
    emit stepStarted(name);
}

void StartupSequence::failed(const QString &name, const QString &why)
{
    m_record.append(name + QStringLiteral(" failed"));
    log::warning(QStringLiteral("Start-up step ") + name + QStringLiteral(" failed: ") + why);
}

// Covers both a throw while the step is being called and one that arrives through its task. An
// unset step counts as a success and is still recorded.
QCoro::Task<void> StartupSequence::guarded(const QString &name, const std::function<QCoro::Task<void>()> &step)
{
    mark(name);
    std::exception_ptr failure;
    try {
        if (step)
            co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failed(name, describe(failure));
}

void StartupSequence::schedule(const QString &name, int delayMs, std::function<QCoro::Task<void>()> step,
                               const QString &failurePrefix)
{
    // Counted when the timer is set, not when it fires, so the object does not delete itself while
    // a step is still waiting for its delay.
    ++m_pendingScheduled;
    QPointer<StartupSequence> self(this);
    // These timers are never cancelled: they run even if the tree is rebuilt.
    QTimer::singleShot(delayMs, this, [self, name, step, failurePrefix]() {
        // The coroutine takes copies as parameters because they live in its own frame. The timer's
        // closure may be gone after the first suspension, and a step that is itself a capturing
        // coroutine needs its function object alive until it ends.
        auto run = [](QPointer<StartupSequence> self, QString name, std::function<QCoro::Task<void>()> step,
                      QString failurePrefix) -> QCoro::Task<void> {
            std::exception_ptr failure;
            // Nobody awaits this coroutine, so a failure has to be dealt with here. An empty
            // failurePrefix means that it is dropped without a log line.
            try {
                if (step)
                    co_await step();
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && !failurePrefix.isEmpty())
                log::error(failurePrefix + describe(failure));
            // The sequence may have been destroyed while the step was suspended; nothing below may
            // touch it then.
            if (!self)
                co_return;
            // A scheduled step is recorded under its name after it ends, whether it succeeded or
            // threw.
            self->m_record.append(name);
            emit self->scheduledStepRan(name);
            // m_finished matters because the count can reach zero early: if the update ends while
            // run still awaits the notifications, the count goes from 1 to 0 before the printer
            // step raises it again. Deleting then would pull the object from under run.
            if (--self->m_pendingScheduled == 0 && self->m_autoDelete && self->m_finished)
                self->deleteLater();
        };
        // QCoro tasks start at once and go on after the Task object is dropped, so the handle need
        // not be kept.
        auto task = run(self, name, step, failurePrefix);
        Q_UNUSED(task);
    });
}

QCoro::Task<bool> StartupSequence::run()
{
    // 1-2: the toolkit is bound by the host; error hooks.
    mark(QStringLiteral("errorHooks"));
    if (m_steps.installErrorHooks)
        m_steps.installErrorHooks();

    // 3: code patches (always "no patch"); every failure skipped.
    co_await guarded(QStringLiteral("codePatch"), m_steps.codePatch);

    // From here to the mount, an exception that no inner guard catches ends the sequence, and
    // failedStep holds the name to report for it.
    std::exception_ptr failure;
    QString failedStep;
    try {
        failedStep = QStringLiteral("orientations");
        mark(failedStep);
        if (m_steps.allowOrientations)
            m_steps.allowOrientations();

        co_await guarded(QStringLiteral("cloudApp"), m_steps.initCloudApp);
        // Receives the same database that the default cloudApp step configures, so it comes
        // second. It is still tried when that step failed.
        co_await guarded(QStringLiteral("realtimeEngine"), m_steps.initRealtimeEngine);

        // 8: one guarded block; its first failure skips the rest of it.
        mark(QStringLiteral("preferencesBlock"));
        // The failure is recorded as "preferencesBlock failed"; the last name marked before it
        // tells which part threw.
        std::exception_ptr blockFailure;
        try {
            mark(QStringLiteral("remoteConfig"));
            if (m_steps.initRemoteConfig)
                co_await m_steps.initRemoteConfig();
            mark(QStringLiteral("preferences"));
            if (m_steps.openPreferences)
                co_await m_steps.openPreferences();
            // Asked after openPreferences because the default answer is read from the preference
            // store. If opening the store threw, this line is not reached and no update is
            // scheduled. Without a callback the answer is true.
            const bool autoUpdate = m_steps.autoUpdateEnabled ? m_steps.autoUpdateEnabled() : true;
            if (autoUpdate) {
                mark(QStringLiteral("selfUpdateScheduled"));
                schedule(QStringLiteral("selfUpdate"), m_steps.selfUpdateDelayMs, m_steps.performSelfUpdate,
                         QStringLiteral("Windows update installation failed: "));
            }
        } catch (...) {
            blockFailure = std::current_exception();
        }
        if (blockFailure)
            failed(QStringLiteral("preferencesBlock"), describe(blockFailure));

        // Not guarded: a throw here skips everything that follows, including the printer timer and
        // the root view. The record then ends with "appIcons", "appIcons failed", "errorApp".
        failedStep = QStringLiteral("appIcons");
        mark(failedStep);
        if (m_steps.initAppIcons)
            co_await m_steps.initAppIcons();

        failedStep = QStringLiteral("notifications");
        mark(failedStep);
        if (m_steps.initNotifications)
            co_await m_steps.initNotifications();

        co_await guarded(QStringLiteral("notificationEngine"), m_steps.initNotificationEngine);
        co_await guarded(QStringLiteral("pushMessages"), m_steps.startPushMessages);
        co_await guarded(QStringLiteral("haptics"), m_steps.initHaptics);
        // Wraps a plain callback in a coroutine so that guarded can take it. The temporary
        // function object that holds the captured this lives until the co_await completes.
        co_await guarded(QStringLiteral("errorHandling"), [this]() -> QCoro::Task<void> {
            if (m_steps.configureErrorHandling)
                m_steps.configureErrorHandling();
            co_return;
        });

        failedStep = QStringLiteral("printerScheduled");
        mark(failedStep);
        // Only sets a timer, so a failure of the printer work cannot reach this try block; with
        // the empty prefix it is not logged either.
        schedule(QStringLiteral("defaultBillPrinter"), m_steps.printerDelayMs, m_steps.initDefaultBillPrinter, QString());

        failedStep = QStringLiteral("mount");
        mark(failedStep);
        if (m_steps.mountRoot)
            m_steps.mountRoot();
    } catch (...) {
        failure = std::current_exception();
    }
    // Set before done is emitted, on both outcomes, so that a slot already sees finished() as
    // true.
    m_finished = true;
    if (failure) {
        failed(failedStep, describe(failure));
        log::error(QStringLiteral("App initialization failed: ") + describe(failure));
        mark(QStringLiteral("errorApp"));
        if (m_steps.mountErrorApp)
            m_steps.mountErrorApp();
        emit done(false);
        co_return false;
    }
    emit done(true);
    co_return true;
}

void StartupSequence::start()
{
    // Set before run is called, because the coroutine begins executing inside that call. The
    // object must have been created with new, as it ends through deleteLater.
    m_autoDelete = true;
    QPointer<StartupSequence> self(this);
    QCoro::connect(run(), this, [self](bool) {
        // Handles the case where no timer is outstanding when run ends. Otherwise the last
        // scheduled step does the deleting.
        if (self && self->m_pendingScheduled == 0)
            self->deleteLater();
    });
}

void StartupSequence::installScreens()
{
    SignInScreens::install();
    DashboardScreens::install();
    TablesScreens::install();
    AccountScreens::install();
    MenuScreen::install();
    ExpenseFormScreen::install();
    CatalogueScreens::install();
    OrdersScreens::install();
}

// Most of the work is deferred into the lambdas, but the plug-in lookups, the product version and
// the printers plug-in are handled during this call. The api object must outlive the mount steps,
// which keep a pointer to it.
StartupSteps StartupSequence::defaultSteps(EngineApi &api)
{
    StartupSteps s;
    s.installErrorHooks = [] { std::set_terminate(logTerminate); };
    s.codePatch = []() -> QCoro::Task<void> {
        CodePatchUpdater updater;
        if (!updater.isAvailable())
            co_return;
        if (co_await updater.checkForUpdate() != CodePatchUpdater::Status::Outdated)
            co_return;
        co_await updater.update();
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        // This step is awaited before mountRoot, so there may be no current root view to restart.
        if (RootView *root = RootView::current())
            root->restartApp();
    };
    s.allowOrientations = [] {};
    // The cloud app is configured from build settings; the document database's
    // network is on from the start.
    EngineApi *engine = &api;
    const std::shared_ptr<IDocumentDatabase> databasePlugin =
        api.plugins().get<IDocumentDatabase>(QString::fromLatin1(plugin_names::kDocumentDatabase));
    // A raw pointer does not keep the plug-in alive. The steps that capture it rely on another
    // owner holding the plug-in while they run.
    IDocumentDatabase *database = databasePlugin.get();
    // Work scheduled for later may find the engine gone (the window closed
    // meanwhile, taking the plug-ins with it): it reaches the database only
    // through this weak handle, and never through the engine.
    const std::weak_ptr<IDocumentDatabase> laterDatabase = databasePlugin;
    // Copied now so that the delayed update need not ask the engine for it.
    const QString productVersion = api.productVersion();
    // The default cloud app: the document database's settings from the build.
    s.initCloudApp = [database]() -> QCoro::Task<void> {
        // The exception ends in guarded, so a missing database is logged as a cloudApp failure and
        // the start-up continues.
        if (!database || !database->isAvailable())
            throw std::runtime_error("the document database is not available");
        database->configure(cloudAppSettings());
        co_return;
    };
    s.initRealtimeEngine = [database] { return FirebaseRealtimeEngine::initialize(database); };
    s.initRemoteConfig = [] { return RemoteConfigService::instance().initialize(); };
    s.openPreferences = [] { return StorageManager::instance().initialize(); };
    s.autoUpdateEnabled = [] { return StorageManager::instance().getWindowsAutoUpdate(); };
    s.performSelfUpdate = [laterDatabase, productVersion]() -> QCoro::Task<void> {
        // The locked pointer stays in the coroutine frame, which keeps the database alive until
        // the whole update has finished.
        const std::shared_ptr<IDocumentDatabase> database = laterDatabase.lock();
        if (!database)
            co_return;  // the application is closing
        co_await WindowsUpdateService::instance(database.get(), productVersion).performUpdate();
    };
    s.initAppIcons = [] { return AppIconManager::instance().initialize(); };
    s.initNotifications = [] { return NotificationService::instance().initialize(); };
    s.initNotificationEngine = [] {
        // Static because setInstance receives its address, which has to stay valid after this step
        // returns. It is built when the step first runs, not when the steps are assembled.
        static OnboardingNotificationEngine onboarding(FreedesktopNotifier::instance(), StorageManager::instance());
        NotificationEngine::setInstance(&onboarding);
        return NotificationEngine::instance().initialize();
    };
    s.startPushMessages = [] { return FCMService::instance().initialize(); };
    s.initHaptics = [] { return HapticsService::instance().initialize(); };
    s.configureErrorHandling = [] { globalApiClient().configureErrorHandling(); };
    // The printing services reach the printers through the host's plug-in.
    ThermalPrinterDiscoveryService::setPrintersPlugin(api.plugins().get<PrintersPlugin>(QString::fromLatin1(plugin_names::kPrinters)));
    // The plug-in was set while the steps were being assembled, so it is in place before this
    // delayed step runs.
    s.initDefaultBillPrinter = [] { return ThermalPrinterDiscoveryService::initializeDefaultBillPrinter(); };
    s.mountRoot = [engine, database] {
        installScreens();
        engine->mountRoot(new RootView(&engine->appearance(), database));
    };
    // Uses neither the screens nor the database, so it does not depend on the steps that may have
    // failed.
    s.mountErrorApp = [engine] { engine->mountRoot(new ErrorApp); };
    return s;
}

}  // namespace quorvel

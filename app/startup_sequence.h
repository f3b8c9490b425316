#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>

namespace quorvel {

class EngineApi;

// The steps of the application's start-up, each replaceable (tests inject
// failures). Steps that return a task are awaited one after another.
struct StartupSteps {
    std::function<void()> installErrorHooks;
    std::function<QCoro::Task<void>()> codePatch;
    std::function<void()> allowOrientations;
    std::function<QCoro::Task<void>()> initCloudApp;
    std::function<QCoro::Task<void>()> initRealtimeEngine;
    std::function<QCoro::Task<void>()> initRemoteConfig;
    std::function<QCoro::Task<void>()> openPreferences;
    std::function<bool()> autoUpdateEnabled;
    std::function<QCoro::Task<void>()> performSelfUpdate;
    std::function<QCoro::Task<void>()> initAppIcons;
    std::function<QCoro::Task<void>()> initNotifications;
    std::function<QCoro::Task<void>()> initNotificationEngine;
    std::function<QCoro::Task<void>()> startPushMessages;
    std::function<QCoro::Task<void>()> initHaptics;
    std::function<void()> configureErrorHandling;
    std::function<QCoro::Task<void>()> initDefaultBillPrinter;
    std::function<void()> mountRoot;
    std::function<void()> mountErrorApp;
    int selfUpdateDelayMs = 1000;
    int printerDelayMs = 2000;
};

// Prepares the process in a fixed order and mounts the root view. Steps with
// their own guard only log a failure and the start-up goes on; the block that
// opens the preference store stops at its first failure; a failure anywhere
// else mounts the error screen instead of the root view.
//
// Every step is recorded by name when it starts (and "<name> failed" when it
// fails), so the order can be checked.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    explicit StartupSequence(StartupSteps steps, QObject *parent = nullptr);

    // The steps of the real application, bound to the engine.
    static StartupSteps defaultSteps(EngineApi &api);
    // Installs every area's screens (sign-in, the five tabs, the pages they
    // open) before the root view is built.
    static void installScreens();

    // Runs the sequence; true when the root view was mounted.
    QCoro::Task<bool> run();
    // Runs it without waiting; the object deletes itself once the scheduled
    // update and printer steps have run.
    void start();

    const QStringList &record() const { return m_record; }
    bool finished() const { return m_finished; }

signals:
    void stepStarted(const QString &name);
    void done(bool mounted);
    void scheduledStepRan(const QString &name);

private:
    QCoro::Task<void> guarded(const QString &name, const std::function<QCoro::Task<void>()> &step);
    void mark(const QString &name);
    void failed(const QString &name, const QString &why);
    void schedule(const QString &name, int delayMs, std::function<QCoro::Task<void>()> step, const QString &failurePrefix);

    StartupSteps m_steps;
    QStringList m_record;
    bool m_finished = false;
    int m_pendingScheduled = 0;
    bool m_autoDelete = false;
};

}  // namespace quorvel

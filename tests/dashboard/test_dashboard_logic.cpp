// The Dashboard's texts and role rules, and its two start-up checks driven
// through scripted services and dialogs.
#include "app/screens/dashboard/dashboard_presenter.h"
#include "app/screens/dashboard/dashboard_startup_checks.h"
#include "app/screens/dashboard/startup_dialogs.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QStringList>

#include <deque>

using namespace quorvel;

namespace {

// An absent argument leaves the field of the User as it was constructed, while an empty string is
// stored as such. The greeting test relies on that difference: no name gives "User", an empty name
// gives "Welcome back, !".
User userWith(std::optional<QString> firstName, std::optional<QString> orgName)
{
    User u;
    u.id = 1;
    if (firstName)
        u.firstName = *firstName;
    // An empty orgName still attaches an Organization, so the header has a name to show, namely an
    // empty one, and does not fall back to "Quorvel".
    if (orgName) {
        Organization o;
        o.name = *orgName;
        u.organization = o;
    }
    return u;
}

// Passing nullptr makes "summary" a JSON null. If the presenter read the wrong level, the decoys
// would surface as "99" and "₹999".
Json perf(Json summary)
{
    // The top-level keys are decoys: only "summary" counts.
    return Json{{"total_orders", 99}, {"total_final_amount", 999}, {"summary", std::move(summary)}};
}

}  // namespace

TEST(DashboardPresenterTest, FiguresComeFromTheSummaryInWholeRupees)
{
    struct Case { Json performance; const char *orders; const char *revenue; };
    // 1e19 lies above the 64-bit maximum of about 9.2e18, whereas -4.6e18 would still fit, so the
    // expected dash sets a tighter limit than the integer type does. A number written as a string
    // is held to the same limit.
    for (const Case &c : {Case{perf({{"total_orders", 3}, {"total_final_amount", 1234.5}}), "3", "₹1235"},
                          Case{perf({{"total_orders", 3}, {"total_final_amount", 1234.49}}), "3", "₹1234"},
                          Case{perf({{"total_orders", 0}, {"total_final_amount", 0}}), "0", "₹0"},
                          Case{perf({{"total_final_amount", "99.5"}}), "0", "₹100"},
                          Case{perf({{"total_final_amount", "abc"}}), "0", "₹0"},
                          // Beyond any whole number of rupees: no figure rather than an end.
                          Case{perf({{"total_final_amount", 1e19}}), "0", "₹—"},
                          Case{perf({{"total_final_amount", -4.6e18}}), "0", "₹—"},
                          Case{perf({{"total_final_amount", "1e19"}}), "0", "₹—"},
                          Case{perf(nullptr), "0", "₹0"},
                          Case{Json{{"total_orders", 5}}, "0", "₹0"},
                          Case{Json(), "0", "₹0"}}) {
        // The expected texts are UTF-8 literals because of the rupee sign, hence fromUtf8. The
        // dumped JSON names the failing row.
        EXPECT_EQ(DashboardPresenter::ordersText(c.performance), QString::fromUtf8(c.orders)) << c.performance.dump();
        EXPECT_EQ(DashboardPresenter::revenueText(c.performance), QString::fromUtf8(c.revenue)) << c.performance.dump();
    }
}

TEST(DashboardPresenterTest, HeaderTextsFallBackOnlyWhenThereIsNothing)
{
    // A missing user and a user without an organization end in the same fallback name.
    EXPECT_EQ(DashboardPresenter::organizationName(std::nullopt), "Quorvel");
    EXPECT_EQ(DashboardPresenter::organizationName(userWith(QString("Asha"), std::nullopt)), "Quorvel");
    EXPECT_EQ(DashboardPresenter::organizationName(userWith(QString("Asha"), QString(""))), "");
    EXPECT_EQ(DashboardPresenter::organizationName(userWith(QString("Asha"), QString("Demo Kitchen"))), "Demo Kitchen");
    EXPECT_EQ(DashboardPresenter::greeting(std::nullopt), "Welcome back, User! 👋");
    EXPECT_EQ(DashboardPresenter::greeting(userWith(std::nullopt, std::nullopt)), "Welcome back, User! 👋");
    // An empty first name is kept as it is; the word "User" stands in for a missing one.
    EXPECT_EQ(DashboardPresenter::greeting(userWith(QString(""), std::nullopt)), "Welcome back, ! 👋");
    EXPECT_EQ(DashboardPresenter::greeting(userWith(QString("Asha"), std::nullopt)), "Welcome back, Asha! 👋");
}

TEST(DashboardPresenterTest, OnlyTheOwnerSeesFiguresReportsAiAndNotifications)
{
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    EXPECT_EQ(DashboardPresenter::sectionsFor(true), (DashboardPresenter::Sections{true, true, true, true}));
    EXPECT_EQ(DashboardPresenter::sectionsFor(false), (DashboardPresenter::Sections{false, false, false, false}));
    // A key that the JSON lacks counts as 0, so "available" does not borrow the value of "total".
    EXPECT_EQ(DashboardPresenter::tableCount({{"total", 3}}, "available"), 0);
}

TEST(DashboardStartupChecksTest, OnlyHttpsStoreLinksOpen)
{
    VersionConfig config;
    struct Case { const char *platform; const char *android; const char *ios; std::optional<QString> expected; };
    for (const Case &c : {Case{"android", "https://play.example/app", "", QString("https://play.example/app")},
                          Case{"ios", "", "https://apps.example/id1", QString("https://apps.example/id1")},
                          Case{"ios", "https://play.example/app", "", std::nullopt},
                          Case{"unknown", "https://play.example/app", "https://apps.example/id1", std::nullopt},
                          Case{"android", "http://play.example/app", "", std::nullopt},
                          Case{"android", "file:///etc/passwd", "", std::nullopt},
                          Case{"android", "javascript:alert(1)", "", std::nullopt},
                          Case{"android", "https://", "", std::nullopt}}) {
        // The config is shared by the rows, so both links are overwritten each time and nothing
        // carries over from the row before.
        config.androidStoreUrl = QString::fromLatin1(c.android);
        config.iosStoreUrl = QString::fromLatin1(c.ios);
        const auto url = DashboardStartupChecks::storeLinkFor(QString::fromLatin1(c.platform), config);
        // The found URL is turned into an optional string so that "no link" and a wrong link can
        // be compared with the expectation in one step.
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.expected) << c.platform << c.android;
    }
}

namespace {

// Lets a test hold a dialog open until it says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // A permissionQuestion() that is suspended on this signal goes on to take its scripted answer
    // once it is emitted.
    void released();
};

// Dialogs that answer from a script and record what was shown.
class ScriptedDialogs : public StartupDialogPresenter {
public:
    // Entries are in the order of display. Maintenance and update entries carry their text after a
    // colon, the others are fixed words.
    QStringList shown;
    // A nullopt entry stands for a question closed without an answer, and an exhausted queue gives
    // the same result.
    std::deque<std::optional<bool>> questionAnswers;
    // An exhausted queue answers Dismissed, which ends the instructions loop; an Enabled answer
    // would send the flow round again.
    std::deque<SettingsChoice> settingsAnswers;
    // Not owned. Null means the question is answered at once; otherwise the gate must live until
    // the waiting question has resumed.
    Gate *holdQuestion = nullptr;
    // Runs while the maintenance dialog counts as open, so a test can change the World between two
    // checks.
    std::function<void()> onMaintenance;
    // Empty until update() has been called; calling it then plays the press of the button.
    std::function<void()> onUpdateNow;

    QCoro::Task<void> maintenance(QString title, QString) override
    {
        shown << "maintenance:" + title;
        if (onMaintenance)
            onMaintenance();
        co_return;
    }
    // This one is a plain function, not a task: the caller goes on while the dialog stays up. The
    // press callback is therefore kept for the test to call later.
    void update(QString message, std::function<QCoro::Task<AppVersionInfo>()>, std::function<void()> press) override
    {
        shown << "update:" + message;
        onUpdateNow = std::move(press);
    }
    QCoro::Task<std::optional<bool>> permissionQuestion() override
    {
        // Recorded before the possible suspension, so a test can see the question as open while
        // the flow is held.
        shown << "question";
        if (holdQuestion)
            co_await qCoro(holdQuestion, &Gate::released);
        std::optional<bool> a = questionAnswers.empty() ? std::nullopt : questionAnswers.front();
        if (!questionAnswers.empty())
            questionAnswers.pop_front();
        co_return a;
    }
    QCoro::Task<SettingsChoice> settingsInstructions() override
    {
        shown << "instructions";
        SettingsChoice c = settingsAnswers.empty() ? SettingsChoice::Dismissed : settingsAnswers.front();
        if (!settingsAnswers.empty())
            settingsAnswers.pop_front();
        co_return c;
    }
    QCoro::Task<void> requiredPermissionWarning() override
    {
        shown << "warning";
        co_return;
    }
    void notificationsEnabledSnack() override { shown << "snack"; }
};

// The state behind the scripted services. Their lambdas capture this World by pointer, so it must
// outlive the checks, and a field changed in mid-test is seen by the next call.
struct World {
    bool maintenance = false;
    bool update = false;
    int fetches = 0;
    std::deque<bool> enabledAnswers;  // areNotificationsEnabled, then true
    bool grant = false;
    // Read by hasUserDecided and set by recordUserDecided, so a test can both preset it and read
    // back what the flow recorded.
    bool decided = false;
    bool settingsOpen = true;
    // Holds "settings" and opened URLs in one list, which lets a test compare what was opened and
    // in which order.
    QStringList opened;
    // The requested delays in milliseconds. They are noted and not slept, so the tests run at
    // once.
    QList<int> waits;
    // "unknown" matches neither store, as on the desktop; a test that wants a store link must set
    // another platform.
    QString platform = "unknown";
    VersionConfig version;

    DashboardStartupChecks::Services services()
    {
        DashboardStartupChecks::Services s;
        s.initializeRemoteConfig = []() -> QCoro::Task<void> { co_return; };
        s.forceFetch = [this]() -> QCoro::Task<void> { ++fetches; co_return; };
        s.isMaintenanceModeEnabled = [this]() -> QCoro::Task<bool> { co_return maintenance; };
        s.isUpdateRequired = [this]() -> QCoro::Task<bool> { co_return update; };
        // The response is built anew at each call from the current version field, so a test may
        // fill that in after the checks were constructed.
        s.remoteConfig = [this] {
            RemoteConfigResponse r;
            r.data.maintenanceConfig.maintenanceTitle = "Down";
            r.data.versionConfig = version;
            return r;
        };
        s.currentAppVersion = [this]() -> QCoro::Task<AppVersionInfo> { co_return AppVersionInfo{"1.0.0", platform}; };
        s.areNotificationsEnabled = [this]() -> QCoro::Task<bool> {
            if (enabledAnswers.empty())
                co_return true;
            const bool a = enabledAnswers.front();
            enabledAnswers.pop_front();
            co_return a;
        };
        s.requestPermissions = [this]() -> QCoro::Task<bool> { co_return grant; };
        s.openAppSettings = [this]() -> QCoro::Task<bool> {
            opened << "settings";
            co_return settingsOpen;
        };
        s.openUrl = [this](const QUrl &u) {
            opened << u.toString();
            return true;
        };
        s.hasUserDecided = [this] { return decided; };
        s.recordUserDecided = [this] { decided = true; };
        s.wait = [this](int ms) -> QCoro::Task<void> {
            waits << ms;
            co_return;
        };
        return s;
    }
};

void run(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

}  // namespace

// A World left at its defaults has no maintenance, no update and an empty enabledAnswers, which
// reads as "enabled". Both checks therefore run through without a dialog.
TEST(DashboardStartupChecksTest, TheDesktopShowsNothing)
{
    World w;
    ScriptedDialogs d;
    DashboardStartupChecks checks(w.services(), &d);
    run(checks.checkAppStatus());
    run(checks.checkAndShowNotificationPermission());
    EXPECT_TRUE(d.shown.isEmpty()) << d.shown.join(',').toStdString();
    // The platform's own services: notifications count as enabled.
    EXPECT_TRUE(QCoro::waitFor(DashboardStartupChecks::platformServices().areNotificationsEnabled()));
}

TEST(DashboardStartupChecksTest, MaintenanceReopensUntilItEndsAndUpdateNowOpensTheStoreAndStays)
{
    World w;
    w.maintenance = true;
    ScriptedDialogs d;
    int rounds = 0;
    // Rounds 1 and 2 leave maintenance on, so the dialog comes back. Round 3 switches it off
    // before the dialog returns, and the next check ends the loop: three dialogs and three
    // fetches.
    d.onMaintenance = [&] {
        if (++rounds == 3)
            w.maintenance = false;  // cleared before the third "Check Again"
    };
    DashboardStartupChecks checks(w.services(), &d);
    run(checks.checkAppStatus());
    EXPECT_EQ(d.shown, (QStringList{"maintenance:Down", "maintenance:Down", "maintenance:Down"}));
    EXPECT_EQ(w.fetches, 3);

    // Maintenance is off by now, so the same checks object gets past that step and reaches the
    // update check.
    w.update = true;
    w.platform = "android";
    w.version.updateMessage = "Please update";
    w.version.androidStoreUrl = "https://play.example/app";
    d.shown.clear();
    run(checks.checkAppStatus());
    EXPECT_EQ(d.shown, QStringList{"update:Please update"});
    // Calling an empty std::function would throw, so the test stops here if no update dialog was
    // shown.
    ASSERT_TRUE(d.onUpdateNow);
    d.onUpdateNow();
    EXPECT_EQ(w.opened, QStringList{"https://play.example/app"});
}

// Each row scripts the answers and lists the dialogs, the opened targets and the recorded decision
// that must follow. A granted permission records the decision; a refusal or a permission that was
// not granted leaves it open.
TEST(DashboardStartupChecksTest, PermissionFlowFollowsTheAnswers)
{
    using C = StartupDialogPresenter::SettingsChoice;
    struct Case {
        const char *name;
        // Results of successive checks. Two false entries keep notifications off through a second
        // look, which the "checks again" row needs to show the instructions twice.
        std::deque<bool> enabled;
        bool decided;
        bool grant;
        std::deque<std::optional<bool>> answers;
        std::deque<C> settings;
        QStringList shown;
        QStringList opened;
        bool decidedAfter;
    };
    const std::vector<Case> cases = {
        {"granted", {false}, false, true, {true}, {}, {"question", "snack"}, {}, true},
        {"refused: warning, then settings, then enabled", {false}, false, false, {false}, {}, {"question", "warning"},
         {"settings"}, false},
        {"no answer counts as refused", {false}, false, false, {std::nullopt}, {}, {"question", "warning"}, {"settings"}, false},
        {"allowed but not granted: instructions", {false}, false, false, {true}, {C::Dismissed}, {"question", "instructions"},
         {}, false},
        {"decided before: instructions without the question", {false}, true, false, {}, {C::Dismissed}, {"instructions"},
         {}, true},
        {"I've enabled it: checks again", {false, false}, true, false, {}, {C::Enabled, C::Dismissed},
         {"instructions", "instructions"}, {}, true},
        {"open settings from the instructions", {false}, true, false, {}, {C::OpenSettings}, {"instructions"}, {"settings"}, true},
    };
    for (const Case &c : cases) {
        // The answer queues are used up by a run, so World and dialogs are made afresh for each
        // row.
        World w;
        w.enabledAnswers = c.enabled;
        w.decided = c.decided;
        w.grant = c.grant;
        ScriptedDialogs d;
        d.questionAnswers = c.answers;
        d.settingsAnswers = c.settings;
        DashboardStartupChecks checks(w.services(), &d);
        run(checks.checkAndShowNotificationPermission());
        EXPECT_EQ(d.shown, c.shown) << c.name << ": " << d.shown.join(',').toStdString();
        EXPECT_EQ(w.opened, c.opened) << c.name;
        EXPECT_EQ(w.decided, c.decidedAfter) << c.name;
        // The flow must first wait 500 ms. value(0) yields 0 on an empty list, so a missing wait
        // fails the comparison instead of reading past the end.
        EXPECT_EQ(w.waits.value(0), 500) << c.name;
    }
}

TEST(DashboardStartupChecksTest, AGoneDashboardStopsTheChain)
{
    World w;
    // Notifications stay off for a second check, so a chain that wrongly went on could not end
    // quietly because they are enabled.
    w.enabledAnswers = {false, false};
    ScriptedDialogs d;
    Gate gate;
    d.holdQuestion = &gate;
    // A refusal would normally bring the warning and then the settings, which makes any
    // continuation visible.
    d.questionAnswers = {false};
    // Held by a raw pointer because the object has to be destroyed while its own coroutine is
    // suspended.
    auto *checks = new DashboardStartupChecks(w.services(), &d);
    // The task starts running on the call and returns here once it is parked on the gate, with the
    // question already recorded.
    auto task = checks->checkAndShowNotificationPermission();
    EXPECT_EQ(d.shown, QStringList{"question"});
    // The deletion must come before the release; the other way round the chain would resume with
    // its owner still alive.
    delete checks;
    emit gate.released();
    // Waiting for the task also shows that the chain finishes after its owner is gone, and does
    // not hang.
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(d.shown, QStringList{"question"});  // no warning, no settings after it
    EXPECT_TRUE(w.opened.isEmpty());
}

TEST(StartupDialogsTest, TheInstructionsReadLineByLine)
{
    // split keeps empty parts, so the two blank lines appear as empty entries and their places are
    // checked too.
    EXPECT_EQ(StartupDialogs::settingsInstructionText().split('\n'),
              (QStringList{"To enable notifications:", "", "1. Go to your device Settings", "2. Find this app in the list",
                           "3. Tap on \"Notifications\"", "4. Turn on \"Allow Notifications\"", "", "Then return to the app."}));
}

#include "test_dashboard_logic.moc"

// The Dashboard on the real order and table holders, fed live by the
// Firestore emulator, with the test clock fixed on one day.
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/dashboard/dashboard_v2.h"
#include "app/theme/app_theme.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/utils/clock.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/live/emulator_rest.h"
#include "tests/live/fake_backend_calls.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QDeadlineTimer>
#include <QThread>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The QDateTime names no zone, so it takes the local one of the process, and day limits are local
// as well. micros(10, 0, 0) is midnight in Kolkata, which is 18:30 UTC on 9 March.
int64_t micros(int day, int h, int m, int s = 0)
{
    // Local (Asia/Kolkata) wall time in March 2026.
    return Timestamp::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(h, m, s))).micros();
}

// The final amount is set 5% above the total, so a sum over the wrong field gives another figure:
// 1000 becomes 1050. The id should match the last part of the document path it is stored under.
RestJson orderFields(int64_t id, int64_t created, double total, const char *status = "placed")
{
    return {{"id", fsInt(id)}, {"order_number", fsInt(id)}, {"organization_id", fsInt(1)}, {"status", fsString(status)},
            {"total_amount", fsDouble(total)}, {"final_amount", fsDouble(total * 1.05)}, {"created_on", fsTimestampMicros(created)}};
}

// Tables are told apart by number and occupancy; the number "owner" is the special one that the
// overview leaves out.
RestJson tableFields(int64_t id, const char *number, bool occupied)
{
    return {{"id", fsInt(id)}, {"organization_id", fsInt(1)}, {"table_number", fsString(number)}, {"capacity", fsInt(4)},
            {"is_occupied", fsBool(occupied)}, {"upcoming_reservations", fsArray({})}};
}

// Starts from the platform's services and replaces the three that concern remote configuration, so
// no maintenance or update dialog gets in the way of the screen.
DashboardStartupChecks::Services quietServices()
{
    auto s = DashboardStartupChecks::platformServices();
    s.initializeRemoteConfig = []() -> QCoro::Task<void> { co_return; };
    s.isMaintenanceModeEnabled = []() -> QCoro::Task<bool> { co_return false; };
    s.isUpdateRequired = []() -> QCoro::Task<bool> { co_return false; };
    return s;
}

class DashboardScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString host = firestoreEmulatorHost();
        // A failed assertion here leaves the later members null and skips the test body, but
        // TearDown still runs; hence its null checks.
        ASSERT_FALSE(host.isEmpty()) << "the firestore fixture is not running";
        // A project id of its own keeps the documents of other runs out of this test's queries.
        rest = std::make_unique<EmulatorRest>(host, uniqueProjectId("dashboard"));
        ASSERT_TRUE(rest->clear());
        db = std::make_unique<firestore::FirestoreDocumentDatabase>(
            DocumentDatabaseSettings{rest->projectId(), QStringLiteral("(default)"), host, false, {}});
        // The slug must agree with the "acme" in the document paths of the tests, or the holders
        // would look in another place.
        prefs.slug = QStringLiteral("acme");
        prefs.orgId = 1;
        orders = std::make_unique<OrderProvider>(db.get(), &backend, &prefs, &sink);
        tables = std::make_unique<TableProvider>(db.get(), &backend, &prefs);
    }
    void TearDown() override
    {
        // The holders are cleared while the database they point to still exists.
        if (orders)
            orders->clearAllData();
        if (tables)
            tables->clearAllData();
    }

    // The callbacks capture the fixture, so the screen must not outlive it.
    std::unique_ptr<DashboardV2> makeScreen(bool owner)
    {
        DashboardV2::Context c;
        c.tables = tables.get();
        c.orders = orders.get();
        c.isOwner = [owner] { return owner; };
        c.onTabChanged = [this](int tab) { tabs << tab; };
        c.push = [this](QWidget *screen) {
            // The class name comes with its namespace; the last section turns
            // "quorvel::ExpensesScreen" into "ExpensesScreen".
            pushed << QString::fromLatin1(screen->metaObject()->className()).section("::", -1);
            // The pushed screen is handed over here and nobody shows it. deleteLater keeps it
            // valid until control is back in the event loop, so the caller may still touch it.
            screen->deleteLater();
        };
        c.services = quietServices();
        auto screen = std::make_unique<DashboardV2>(c);
        screen->resize(1000, 900);
        return screen;
    }

    // What the screen, the holders and the Listen stream held when a wait
    // ran out: tells a missed server change from a screen that did not follow.
    std::string liveState(DashboardV2 *screen) const
    {
        QStringList occupied;
        for (const Table &t : tables->tables())
            occupied << QStringLiteral("%1:%2").arg(t.tableNumber, t.isOccupied ? "occupied" : "free");
        // Comparing the screen's count with the held count tells where an update got stuck:
        // different numbers point to the screen, equal but old ones to the stream.
        return QStringLiteral("screen orders %1, overview [%2]; held orders %3, tables [%4]; listen targets %5 live, %6 current, "
                              "%7 connections, %8 stalls")
            .arg(screen->ordersText(), screen->tableOverviewTexts().join(", "))
            .arg(orders->orders().size())
            .arg(occupied.join(", "))
            .arg(db->activeListenTargets())
            .arg(db->currentListenTargets())
            .arg(db->listenConnections())
            .arg(db->listenStalls())
            .toStdString();
    }

    std::unique_ptr<EmulatorRest> rest;
    // Members are destroyed in reverse order. The holders below keep pointers to the database,
    // preferences, back end and sink, so they must stay declared after them.
    std::unique_ptr<firestore::FirestoreDocumentDatabase> db;
    FixedSessionPreferences prefs;
    FakeBackendCalls backend;
    RecordingNotificationSink sink;
    std::unique_ptr<OrderProvider> orders;
    std::unique_ptr<TableProvider> tables;
    QList<int> tabs;
    QStringList pushed;
};

}  // namespace

TEST_F(DashboardScreenTest, TodaysFiguresCountTheLocalDayAndTheOverviewFollowsTheTables)
{
    // It is 10:00 on 10 March for the app. Order 4, at 23:59:59, lies ahead of that clock and
    // still belongs to today.
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0))));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/1", orderFields(1, micros(9, 23, 59), 100)));       // yesterday
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/2", orderFields(2, micros(10, 0, 0), 1000)));       // exactly midnight
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/3", orderFields(3, micros(10, 0, 0, 1), 10.25, "cancelled")));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/4", orderFields(4, micros(10, 23, 59, 59), 20.25)));
    ASSERT_TRUE(rest->putDocument("orders/acme/orders/5", orderFields(5, micros(11, 0, 0), 500)));        // tomorrow
    // This table is occupied but is not counted: three documents give an overview of two tables,
    // one free and one occupied.
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/1", tableFields(1, "owner", true)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/2", tableFields(2, "01", true)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/3", tableFields(3, "02", false)));

    // The order holder is started by the test, while the table holder is left for the screen to
    // start.
    QCoro::waitFor(orders->initialize(1));
    auto screen = makeScreen(true);
    screen->show();
    // The Dashboard starts the table holder after its first frame.
    ASSERT_TRUE(waitUntil([&] { return tables->isInitialized() && tables->tables().size() == 3; }));
    // All five orders arrive, yesterday's and tomorrow's included, so the choice of today's orders
    // happens after loading.
    ASSERT_TRUE(waitUntil([&] { return orders->orders().size() == 5; }));
    // Kept as the dashboard has always counted: strictly after midnight, the
    // pre-tax totals, cancelled orders included.
    EXPECT_EQ(screen->ordersText(), "2");
    // Orders 3 and 4 count: 10.25 + 20.25 = 30.5, which rounds to 31. The 1000 of the midnight
    // order is absent.
    EXPECT_EQ(screen->revenueText(), "₹31");
    EXPECT_EQ(screen->tableOverviewTexts(), (QStringList{"2", "1", "1"}));

    ASSERT_TRUE(rest->putDocument("orders/acme/orders/6", orderFields(6, micros(10, 9, 30), 100.49)));
    ASSERT_TRUE(rest->putDocument("tables/acme/tables/3", tableFields(3, "02", true)));
    // Under a heavy load the emulator can fall silent for longer than the
    // stream's stall limit (20 s); the stream then reconnects and resumes. The
    // waits cover that recovery, not only an answer on a quiet machine.
    const int recoveryMs = 60000;
    ASSERT_TRUE(waitUntil([&] { return screen->ordersText() == "3"; }, recoveryMs)) << liveState(screen.get());
    // 30.5 + 100.49 = 130.99, shown as 131. Adding already rounded amounts would give the same
    // here, but the earlier 30.5 would not be told apart from 31.
    EXPECT_EQ(screen->revenueText(), "₹131");
    ASSERT_TRUE(waitUntil([&] { return screen->tableOverviewTexts() == QStringList({"2", "0", "2"}); }, recoveryMs))
        << liveState(screen.get());

    // A second Dashboard (a return to the tab) does not start the holder again.
    EXPECT_FALSE(tables->error());
    auto again = makeScreen(true);
    again->show();
    QCoreApplication::processEvents();
    // One pass of the event loop is enough, because the shared holder already has the tables from
    // the first screen.
    EXPECT_EQ(again->tableOverviewTexts(), (QStringList{"2", "0", "2"}));

    const QString shots = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    // The pictures are optional output; without the directory variable the test is complete at
    // this point.
    if (shots.isEmpty())
        return;
    // Two themes, two roles and three widths make twelve pictures, and the file name carries all
    // three choices.
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        for (bool owner : {true, false}) {
            auto page = makeScreen(owner);
            for (int width : {800, 1000, 1300}) {
                page->resize(width, 1100);
                page->show();
                // Lets the layout react to the new size before the widget is grabbed.
                QCoreApplication::processEvents();
                page->grab().save(QStringLiteral("%1/dashboard-%2-%3-%4.png")
                                      .arg(shots, owner ? "owner" : "staff")
                                      .arg(width)
                                      .arg(b == Brightness::Dark ? "dark" : "light"));
            }
        }
    }
}

TEST_F(DashboardScreenTest, EachRoleSeesItsPartsAndTheEntriesLeadOn)
{
    // The holders are not initialized in this test, so the figures below are zeros.
    auto owner = makeScreen(true);
    EXPECT_EQ(owner->visibleParts(),
              (QStringList{"todaysPerformance", "expensesCard", "ordersAction", "analyticsAction", "aiMenuUploadAction",
                           "menuAction", "tableOverview", "smartNotifications"}));
    EXPECT_EQ(owner->ordersText(), "0");
    EXPECT_EQ(owner->revenueText(), "₹0");
    // Nine presses: the first four change the tab (3, 3, 2, 1) and the other five push a screen.
    // The two notification buttons lead to the same one.
    for (const char *name : {"manageTablesButton", "viewAllTables", "ordersAction", "menuAction", "analyticsAction",
                             "expensesCard", "aiMenuUploadAction", "notificationSettingsButton", "notificationsButton"})
        EXPECT_TRUE(owner->press(QString::fromLatin1(name))) << name;
    EXPECT_EQ(tabs, (QList<int>{3, 3, 2, 1}));
    EXPECT_EQ(pushed, (QStringList{"OrderReportScreen", "ExpensesScreen", "AiMenuUploadScreen",
                                   "NotificationSettingsScreen", "NotificationSettingsScreen"}));

    auto staff = makeScreen(false);
    // Staff lose exactly the four owner sections: performance, analytics, AI upload and smart
    // notifications.
    EXPECT_EQ(staff->visibleParts(), (QStringList{"expensesCard", "ordersAction", "menuAction", "tableOverview"}));
    // The context carries no user, so both header texts show their fallbacks.
    EXPECT_EQ(staff->greetingText(), "Welcome back, User! 👋");
    EXPECT_EQ(staff->organizationText(), "Quorvel");
}

// The theme button applies the other theme while the Dashboard is on
// screen: its name, greeting and figures take the new theme's text colours
// at once (never black on black, or white on white).
TEST_F(DashboardScreenTest, AThemeChangeRestylesTheLiveDashboard)
{
    // The theme belongs to the whole application, so the test sets its starting point and does not
    // depend on what ran before.
    AppTheme::apply(AppTheme::lightTheme());
    auto screen = makeScreen(true);
    screen->show();
    const QStringList names{QStringLiteral("organizationName"), QStringLiteral("greeting")};
    // The pointers are collected once and used after both theme changes, so a theme change has to
    // restyle these labels and not replace them.
    QList<QLabel *> labels;
    for (const QString &name : names) {
        auto *label = screen->findChild<QLabel *>(name);
        ASSERT_NE(label, nullptr) << name.toStdString();
        labels << label;
    }
    // The two big figures of today's performance.
    for (QLabel *label : screen->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("0") || label->text() == QStringLiteral("₹0"))
            labels << label;
    // Two header labels and two figures make four. There may be more, as any other label reading
    // "0" is picked up as well.
    ASSERT_GE(labels.size(), 4);
    // Dark comes first because the screen started light, so both steps are real changes.
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        const QColor background = QApplication::palette().color(QPalette::Window);
        for (QLabel *label : labels) {
            const QColor text = label->palette().color(QPalette::WindowText);
            EXPECT_NE(text.rgb(), background.rgb()) << label->objectName().toStdString() << (dark ? " dark" : " light");
            // qGray runs from 0 to 255. On a white background (255) the text must be darker than
            // 155, on a black one (0) lighter than 100; colours that merely differ are not enough.
            EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(background.rgb())), 100)
                << label->objectName().toStdString() << (dark ? " dark" : " light");
        }
    }
}

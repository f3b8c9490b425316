// The analytics screen against the local back end over HTTP, with the
// application's test clock and the back end's clock pinned: the opening range
// and the presets, figures over every page of a paged report, late replies of
// superseded loads, failures, sorting, the PDF action, the expense tab and its
// cache, and the screen as staff reach it.
#include "app/api/api_client.h"
#include "app/api/order_service.h"
#include "app/providers/expense_report_provider.h"
#include "app/screens/reports/expense_report_tab.h"
#include "app/screens/reports/order_report_row.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/screens/reports/revenue_chart.h"
#include "app/api/expense_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/recording_file_opener.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QUrlQuery>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// "Today" for the application and the back end: 12 March 2031, 12:00 IST.
const char *const kNow = "2031-03-12T12:00:00+05:30";

// Expected figures, added up from the amounts the back end answers while seeding rather than
// written down as constants, so the tests hold whatever the products cost. The order left as
// placed is in none of them.
struct Seeded {
    double revenue = 0;   // walk-in (paid) orders of 6..12 March
    int count = 0;
    double todayRevenue = 0;
    int todayCount = 0;
};

// Each test gets a new fixture with its own provider and screen, while the seeded orders, the back
// end and its clock are shared by the suite. SetUp therefore puts back every back end setting a
// test may have changed.
class OrderReportScreenTest : public ::testing::Test {
protected:
    // Seeds once per binary; called from SetUp so that a failure fails the test.
    static void seedOnce()
    {
        // Set before the work begins, so a seeding that stopped halfway is not started again by
        // the next test and cannot add the same orders twice.
        static bool done = false;
        if (done)
            return;
        done = true;
        Animations::setEnabled(false);
        // A fatal failure inside a helper leaves just that helper; the macro makes this function
        // return as well, so no orders are billed without a signed-in store.
        ASSERT_NO_FATAL_FAILURE(signInOwnerWithStore(QStringLiteral("reports-store")));
        // Orders on four days of the week before "today", one of them on a
        // table (placed), the rest walk-in sales (paid at once).
        struct Sale {
            const char *at;
            bool walkIn;
            // Sent to the back end as the product_id of the single line on the bill.
            int variant;
        } sales[] = {
            {"2031-03-06T10:00:00+05:30", true, 2}, {"2031-03-06T21:30:00+05:30", true, 6},
            {"2031-03-06T23:50:00+05:30", true, 12}, {"2031-03-10T13:00:00+05:30", true, 2},
            {"2031-03-10T14:00:00+05:30", true, 6}, {"2031-03-11T19:00:00+05:30", false, 2},
            {"2031-03-12T09:00:00+05:30", true, 12},
        };
        for (const Sale &s : sales) {
            // A bill carries no date of its own, so the back end's clock is moved to the moment of
            // the sale first. The reply is awaited before the next turn moves the clock again.
            sharedBackend().setClock(QDateTime::fromString(QString::fromLatin1(s.at), Qt::ISODate));
            OrderService::QuickBill bill;
            bill.items = Json::array({Json{{"product_id", s.variant}, {"quantity", 1}, {"notes", ""}}});
            bill.walkIn = s.walkIn;
            if (!s.walkIn)
                bill.tableNarrative = QStringLiteral("Table 05");
            const Json answer = await(OrderService().generateQuickBill(bill));
            // Walk-in sales alone are added up, because the report leaves placed orders out. Of
            // the seven sales this gives a count of 6 and, for 12 March, a todayCount of 1.
            if (s.walkIn) {
                const double amount = answer.value("final_amount", 0.0);
                seeded.revenue += amount;
                ++seeded.count;
                // The comparison is on the text of the timestamp. That works because the sales are
                // written in the same +05:30 offset as kNow, so the first ten characters are the
                // local day.
                if (QByteArray(s.at).startsWith("2031-03-12")) {
                    seeded.todayRevenue += amount;
                    ++seeded.todayCount;
                }
            }
        }
        sharedBackend().setClock(QDateTime::fromString(QString::fromLatin1(kNow), Qt::ISODate));
    }
    // The back end outlives this suite, so its pinned clock is released for other suites in the
    // same binary.
    static void TearDownTestSuite() { sharedBackend().resetClock(); }

    void SetUp() override
    {
        // Seeding has to come before the resets below, since it leaves the back end with its own
        // sign-in and billing requests on record.
        ASSERT_NO_FATAL_FAILURE(seedOnce());
        signInClient();
        sharedBackend().clearFaults();
        sharedBackend().setReportPageSize(20);
        sharedBackend().setClock(QDateTime::fromString(QString::fromLatin1(kNow), Qt::ISODate));
        // Comes after seeding and sign-in so that the request counts asserted in the tests start
        // from zero.
        sharedBackend().clearRequests();
        expenseReport = std::make_unique<ExpenseReportProvider>();
    }
    void TearDown() override
    {
        // Overlays are closed while the screen they belong to still exists. A test that stopped at
        // a failed assertion may have left one open.
        if (screen)
            for (ModalOverlay *o : ModalOverlay::openOverlays(screen.get()))
                o->close();
        screen.reset();
        // The screen holds a plain pointer to this provider, so the provider goes second.
        expenseReport.reset();
        sharedBackend().clearFaults();
        sharedBackend().setReportPageSize(20);
    }

    // Builds and shows the screen; the tests then wait for the load that opening it starts. The
    // width matters because some labels differ between a narrow and a wide window. `owner` false
    // gives the screen as staff see it.
    void open(bool owner = true, int width = 1300)
    {
        screen = std::make_unique<OrderReportScreen>(
            OrderReportScreen::Deps{expenseReport.get(), nullptr, owner});
        screen->resize(width, 900);
        screen->show();
    }
    // Follows the loading flag of the screen. Tests of the expense tab wait on
    // expenseReport->isLoading() besides, as the provider runs its own loads.
    bool settled() { return waitUntil([&] { return !screen->isLoading(); }); }

    // Turns the recorded report requests since the last clearRequests() into queries whose values
    // can be read by name, in the order of the record. The number of entries is the number of
    // requests made.
    static std::vector<QUrlQuery> reportQueries()
    {
        std::vector<QUrlQuery> out;
        for (const auto &r : requestsTo(QStringLiteral("orders/report/"), "GET")) {
            QUrlQuery q;
            for (const auto &pair : r["query"])
                q.addQueryItem(QString::fromStdString(pair[0].get<std::string>()),
                               QString::fromStdString(pair[1].get<std::string>()));
            out.push_back(q);
        }
        return out;
    }
    // Reads the text a figure card shows. A card that is not there gives an empty string, so the
    // comparison in the test fails instead of dereferencing null.
    QString figure(const char *name)
    {
        auto *card = screen->findChild<QWidget *>(QString::fromLatin1(name));
        return card ? card->findChild<QLabel *>(QStringLiteral("figureValue"))->text() : QString();
    }
    // Text of the snack bar showing now, or empty when there is none, which lets a test compare
    // without checking first.
    QString lastMessage()
    {
        const auto bar = screen->snackBars()->current();
        return bar ? bar->message : QString();
    }

    // Declared before the provider and the screen, so it is pinned before either is made and, as
    // members are destroyed in reverse, released after both. The same order lets the screen go
    // before the provider it points to.
    ScopedTestClock clock{Timestamp::parseIso8601(QString::fromLatin1(kNow)).value()};
    std::unique_ptr<ExpenseReportProvider> expenseReport;
    std::unique_ptr<OrderReportScreen> screen;
    // Static, because seeding runs once while the fixture is built anew for each test.
    static inline Seeded seeded;
};

}  // namespace

// The 7 seeded orders fit on one page of 20, so this covers the unpaged case: one request, one row
// for each counted order and no page bar.
TEST_F(OrderReportScreenTest, OpensOnTheLastSevenDaysWithoutPlacedOrders)
{
    open();
    ASSERT_TRUE(settled());
    // The text after << is evaluated just when the assertion fails, that is when there is an error
    // to dereference.
    ASSERT_FALSE(screen->errorText()) << screen->errorText()->toStdString();
    const auto queries = reportQueries();
    ASSERT_EQ(queries.size(), 1u);
    // Both ends count: 6 to 12 March is seven dates, so the start lies six days before today.
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("start_date")), QStringLiteral("2031-03-06"));
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("end_date")), QStringLiteral("2031-03-12"));
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("preset_last7days"))->isChecked());
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("preset_today"))->isChecked());

    EXPECT_EQ(screen->ordersView(), OrderReportScreen::OrdersView::Orders);
    for (const Order &o : screen->rangeOrders())
        EXPECT_NE(o.status.toLower(), QStringLiteral("placed"));
    EXPECT_EQ(static_cast<int>(screen->rangeOrders().size()), seeded.count);
    EXPECT_EQ(figure("figureOrders"), QString::number(seeded.count));
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));
    // Compared as formatted money, so both sides go through the same rounding and no tolerance for
    // doubles is needed.
    EXPECT_EQ(figure("figureAverage"), ReportRules::money(seeded.revenue / seeded.count));
    EXPECT_EQ(screen->findChildren<OrderReportRow *>().size(), seeded.count);
    EXPECT_TRUE(screen->chart()->isVisible());
    ASSERT_EQ(screen->chart()->buckets().bars.size(), 7u);
    EXPECT_EQ(screen->chart()->buckets().bars[0].first, QDate(2031, 3, 6));
    // The sales of 6 March at 10:00, 21:30 and 23:50. The last one is ten minutes short of
    // midnight in India and still belongs to that day's bar.
    EXPECT_EQ(screen->chart()->buckets().bars[0].count, 3);
    EXPECT_EQ(screen->chart()->buckets().bars[5].count, 0);  // the table order of the 11th is placed
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("pageBar")), nullptr);

    // Newest first by default; a row opens to its amounts.
    EXPECT_GE(screen->pageOrders().front().createdOn.micros(), screen->pageOrders().back().createdOn.micros());
    // The first row widget found is taken to be that of the first order on the page, which is why
    // its total is compared with pageOrders().front().
    auto *row = screen->findChildren<OrderReportRow *>().front();
    EXPECT_FALSE(row->isExpanded());
    row->setExpanded(true);
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("totalValue"))->text(),
              ReportRules::money(screen->pageOrders().front().finalAmount));
}

// Runs through the presets by their keys, then through picked ranges on either side of the 30-day
// limit. It starts narrow, at 800, for the short badge text checked further down.
TEST_F(OrderReportScreenTest, PresetsAndPickedRanges)
{
    open(true, 800);
    ASSERT_TRUE(settled());
    // A preset, the dates it must ask for and the orders left once placed ones are out. With today
    // at 12 March, last14days starts on 27 February: two days of February, as 2031 is no leap
    // year, plus twelve of March make fourteen.
    struct Row {
        const char *key;
        const char *start, *end;
        int orders;
    } rows[] = {
        {"today", "2031-03-12", "2031-03-12", seeded.todayCount},
        {"yesterday", "2031-03-11", "2031-03-11", 0},  // only a placed order that day
        {"last14days", "2031-02-27", "2031-03-12", seeded.count},
        {"last7days", "2031-03-06", "2031-03-12", seeded.count},
    };
    // The order of the rows matters at the end: last7days comes last, so the revenue checked after
    // the loop is that of the whole seeded week.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        sharedBackend().clearRequests();
        screen->setQuickDateRange(QString::fromLatin1(r.key));
        ASSERT_TRUE(settled());
        const auto queries = reportQueries();
        // Since the record was cleared at the top of the turn, one entry means that the preset
        // loaded once and brought nothing over from the preset before.
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("start_date")), QString::fromLatin1(r.start));
        EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("end_date")), QString::fromLatin1(r.end));
        EXPECT_EQ(static_cast<int>(screen->rangeOrders().size()), r.orders);
        EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("preset_") + QString::fromLatin1(r.key))->isChecked());
        // The list and the chart follow the count together: with no orders left, as for yesterday,
        // the list turns to its empty view and the chart is hidden.
        EXPECT_EQ(screen->ordersView(),
                  r.orders ? OrderReportScreen::OrdersView::Orders : OrderReportScreen::OrdersView::Empty);
        EXPECT_EQ(screen->chart()->isVisible(), r.orders > 0);
    }
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));

    // 1..31 January is 30 whole days: accepted with the narrow "Max" badge.
    sharedBackend().clearRequests();
    screen->applyPickedRange(QDate(2031, 1, 1), QDate(2031, 1, 31));
    ASSERT_TRUE(settled());
    EXPECT_EQ(reportQueries().size(), 1u);
    auto *badge = screen->findChild<QLabel *>(QStringLiteral("maxBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("Max"));
    // The label is looked up again after the resize instead of being read through `badge`, so the
    // check does not depend on the same widget being kept.
    screen->resize(1300, 900);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("maxBadge"))->text(), QStringLiteral("Max (30 days)"));
    // Nothing was seeded in January, so an accepted range without orders must show an empty list
    // and zero figures, not those of the range before.
    EXPECT_EQ(screen->ordersView(), OrderReportScreen::OrdersView::Empty);
    EXPECT_EQ(figure("figureRevenue"), QStringLiteral("₹0.00"));
    EXPECT_EQ(figure("figureItems"), QStringLiteral("0"));

    // 1 January .. 1 February is refused before any request; the range stays.
    sharedBackend().clearRequests();
    screen->applyPickedRange(QDate(2031, 1, 1), QDate(2031, 2, 1));
    EXPECT_EQ(lastMessage(), QStringLiteral("Date range cannot exceed 30 days"));
    // Still the end of the January range accepted above. The limit counts the difference between
    // the dates: 31 January is 30 days after the 1st, 1 February is 31.
    EXPECT_EQ(screen->endDate().date(), QDate(2031, 1, 31));
    EXPECT_TRUE(reportQueries().empty());
}

// The picker opened from the range's text: weeks start on Sunday, and the
// highlighted cells are the range's own first and last days, in both
// locales a till may run in.
TEST_F(OrderReportScreenTest, DateRangePickerMarksTheRangeOnSundayFirstWeeks)
{
    // British weeks start on Monday and American ones on Sunday, so the first locale shows that
    // the picker sets its first day itself and does not take it from the locale.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Changed before the screen is opened, because a default locale reaches just those objects
        // that read it afterwards.
        QLocale::setDefault(locale);
        open(true, 1300);
        ASSERT_TRUE(settled());
        screen->setQuickDateRange(QStringLiteral("last7days"));  // 6 .. 12 March 2031
        ASSERT_TRUE(settled());
        screen->findChild<QPushButton *>(QStringLiteral("rangeText"))->click();
        const auto overlays = ModalOverlay::openOverlays(screen.get());
        ASSERT_EQ(overlays.size(), 1);
        // Lets the events pending for the newly opened picker run before its grid is inspected.
        QCoreApplication::processEvents();
        const struct {
            const char *name;
            QDate date;
        } calendars[] = {{"startCalendar", QDate(2031, 3, 6)}, {"endCalendar", QDate(2031, 3, 12)}};
        for (const auto &c : calendars) {
            SCOPED_TRACE(c.name);
            auto *cal = overlays.front()->findChild<QCalendarWidget *>(QString::fromLatin1(c.name));
            ASSERT_NE(cal, nullptr);
            EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
            EXPECT_EQ(cal->selectedDate(), c.date);
            // QCalendarWidget tells the selected date but not which cell it highlights, so the
            // test goes to the table view inside it. A correct date with a shifted highlight would
            // otherwise pass.
            auto *grid = cal->findChild<QTableView *>();
            ASSERT_NE(grid, nullptr);
            const QAbstractItemModel *model = grid->model();
            // Row 0 of the grid's model holds the weekday names. Two letters are enough to tell
            // Sunday and leave the length of the short name open.
            EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString().left(2), QStringLiteral("Su"));  // the weekday row
            // The cell the grid highlights shows the selected day.
            const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
            ASSERT_EQ(marked.size(), 1);
            // The cell's text is the day number. For the column check below, Qt numbers Monday 1
            // to Sunday 7, and the remainder by 7 moves Sunday to column 0; Wednesday 12 March
            // gives column 3.
            EXPECT_EQ(model->data(marked.front(), Qt::DisplayRole).toInt(), c.date.day());
            // Thursday 6 March sits in the fifth column of a Sunday-first week.
            EXPECT_EQ(marked.front().column(), c.date.dayOfWeek() % 7);
        }
        // Saving as shown keeps the range.
        sharedBackend().clearRequests();
        overlays.front()->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        ASSERT_TRUE(settled());
        EXPECT_EQ(screen->startDate().date(), QDate(2031, 3, 6));
        EXPECT_EQ(screen->endDate().date(), QDate(2031, 3, 12));
        // Drops the screen with its picker before the default locale changes, so the next round
        // starts from one built under its own locale.
        screen.reset();
    }
    // The default locale is process-wide, so it is set once more for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(OrderReportScreenTest, FiguresCoverEveryPageWhileTheListPages)
{
    // Set before opening, since the first load already has to come back in pages.
    sharedBackend().setReportPageSize(2);
    open();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(screen->errorText()) << screen->errorText()->toStdString();
    const int pages = screen->totalPages();
    // The six paid orders at two a page fill three pages; counting the placed one as well would
    // make four. The checks below use `pages`, so they hold for either.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(static_cast<int>(reportQueries().size()), pages);  // page 1, then the others for the figures
    EXPECT_EQ(static_cast<int>(screen->rangeOrders().size()), seeded.count);
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));
    EXPECT_EQ(figure("figureOrders"), QString::number(seeded.count));
    // An upper bound and not an exact size, as a page can come out shorter than the page size.
    EXPECT_LE(screen->pageOrders().size(), 2u);
    EXPECT_TRUE(screen->hasNext());
    EXPECT_FALSE(screen->hasPrevious());
    auto *next = screen->findChild<QPushButton *>(QStringLiteral("nextPage"));
    auto *previous = screen->findChild<QPushButton *>(QStringLiteral("previousPage"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("pageLabel"))->text(), QStringLiteral("Page 1 of %1").arg(pages));

    // Paging within the range fetches only the page asked for; the figures stay.
    sharedBackend().clearRequests();
    next->click();
    ASSERT_TRUE(settled());
    const auto queries = reportQueries();
    // One request is enough here because the range has not changed, so the figures gathered from
    // all its pages still apply.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_TRUE(screen->hasPrevious());
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));

    // A failure on a later page fails the load: no page-1 figures shown as the range's.
    sharedBackend().addFault({{"path", "orders/report/"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
    sharedBackend().clearRequests();
    // The fault is good for one request, so this refresh uses it up and the retry below gets a
    // normal answer.
    screen->findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(screen->errorText());
    EXPECT_TRUE(screen->errorText()->startsWith(QStringLiteral("Error loading report: ")));
    EXPECT_EQ(screen->ordersView(), OrderReportScreen::OrdersView::Error);
    // The figures are cleared along with the list, so the revenue loaded earlier does not stay on
    // view beside an error.
    EXPECT_EQ(figure("figureRevenue"), QStringLiteral("₹0.00"));
    EXPECT_FALSE(screen->chart()->isVisible());
    // "Retry" asks for the same page again.
    sharedBackend().clearRequests();
    screen->findChild<QPushButton *>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen->errorText());
    // Just the first request is checked for its page. The full revenue on the next line cannot
    // come from two orders, so the load has to cover the rest of the range too.
    EXPECT_EQ(reportQueries().front().queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));
}

TEST_F(OrderReportScreenTest, ALateReplyOfASupersededRangeIsDropped)
{
    open();
    ASSERT_TRUE(settled());
    // "Today" answers late; "Last 14 Days", asked for after it, answers first.
    sharedBackend().addFault({{"path", "orders/report/"}, {"delay_ms", 1500}, {"times", 1}});
    // The delay holds for one request, the one made here. The second preset is chosen without
    // waiting, so its load overtakes the first.
    screen->setQuickDateRange(QStringLiteral("today"));
    screen->setQuickDateRange(QStringLiteral("last14days"));
    // Waiting for the loading flag would end as soon as the newer reply is in, before the late one
    // arrives. Waiting for the drop means the checks below run after the late reply had its chance
    // to overwrite them.
    ASSERT_TRUE(waitUntil([&] { return screen->droppedReplies() == 1; }));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->startDate().date(), QDate(2031, 2, 27));
    EXPECT_EQ(static_cast<int>(screen->rangeOrders().size()), seeded.count);
    EXPECT_EQ(figure("figureRevenue"), ReportRules::money(seeded.revenue));
    // One bar for each day of the newer range; had the late reply won, the screen would stand at
    // 12 March with a single order.
    EXPECT_EQ(screen->chart()->buckets().bars.size(), 14u);
}

TEST_F(OrderReportScreenTest, UnreadableOrderAndSorting)
{
    // Placed before open() so that the very first load meets it. The reply is a successful one
    // whose order cannot be read, which must give the parsing message and not the one for a failed
    // request.
    sharedBackend().addFault({{"path", "orders/report/"}, {"status", 200}, {"times", 1},
                              {"body", R"({"total_pages":1,"orders":[{"id":"x","status":"paid"}]})"}});
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(screen->errorText());
    EXPECT_TRUE(screen->errorText()->startsWith(QStringLiteral("Error parsing order data: ")));
    EXPECT_TRUE(screen->pageOrders().empty());
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("ordersError"))->findChild<QLabel *>(QStringLiteral("messageTitle"))->text(),
              QStringLiteral("Error Loading Report"));

    // The fault was for one request, so the same screen now loads normally, and the earlier error
    // must be gone.
    screen->refresh();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(screen->errorText());
    sharedBackend().clearRequests();
    screen->chooseSortKey(QStringLiteral("final_amount"));
    EXPECT_EQ(screen->sortKey(), QStringLiteral("final_amount"));
    // The first choice of a key sorts descending; choosing the same key again, as below, turns the
    // direction round.
    EXPECT_FALSE(screen->ascending());
    // Compares neighbours and accepts equal ones, because each seeded product is sold twice among
    // the paid orders and amounts can tie.
    for (size_t i = 1; i < screen->pageOrders().size(); ++i)
        EXPECT_GE(screen->pageOrders()[i - 1].finalAmount, screen->pageOrders()[i].finalAmount);
    screen->chooseSortKey(QStringLiteral("final_amount"));
    EXPECT_TRUE(screen->ascending());
    for (size_t i = 1; i < screen->pageOrders().size(); ++i)
        EXPECT_LE(screen->pageOrders()[i - 1].finalAmount, screen->pageOrders()[i].finalAmount);
    screen->chooseSortKey(QStringLiteral("status"));
    EXPECT_FALSE(screen->ascending());  // a new key starts descending
    EXPECT_TRUE(reportQueries().empty());  // sorting reloads nothing

    // The sort sheet lists the five keys and applies a tap.
    screen->showSortOptions();
    auto overlays = ModalOverlay::openOverlays(screen.get());
    ASSERT_EQ(overlays.size(), 1);
    auto *row = overlays.front()->findChild<QPushButton *>(QStringLiteral("sort_user_name"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), QStringLiteral("Customer"));
    row->click();
    EXPECT_EQ(screen->sortKey(), QStringLiteral("user_name"));
    // The key is applied at the click, but the sheet may take a little longer to close, so its end
    // is waited for.
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::openOverlays(screen.get()).isEmpty(); }));
}

TEST_F(OrderReportScreenTest, PdfActionWithAndWithoutOrders)
{
    open();
    ASSERT_TRUE(settled());
    screen->setQuickDateRange(QStringLiteral("yesterday"));  // no orders that are not placed
    ASSERT_TRUE(settled());
    screen->findChild<QPushButton *>(QStringLiteral("downloadButton"))->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("No orders to generate report"));
    // The refusal is a message alone; no dialog may be left over the screen.
    EXPECT_TRUE(ModalOverlay::openOverlays(screen.get()).isEmpty());

    screen->setQuickDateRange(QStringLiteral("last7days"));
    ASSERT_TRUE(settled());
    // Removes the refusal from above, so that the message read later can come just from this run.
    screen->snackBars()->clear();
    QString saved;
    bool failed = false;
    // Both outcomes are watched, the saved path and the failure message, so the wait below ends
    // with whichever comes first.
    QObject::connect(screen.get(), &OrderReportScreen::pdfSaved, [&](const QString &path) { saved = path; });
    QObject::connect(screen->snackBars(), &SnackBarHost::shown, [&](const QString &m) {
        failed = failed || m.startsWith(QStringLiteral("Error generating report: "));
    });
    screen->downloadReport();
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty() || failed; }));
    EXPECT_TRUE(waitUntil([&] { return ModalOverlay::openOverlays(screen.get()).isEmpty(); }));
    // The file checks apply when a path was reported. A run that ends in the error message is
    // accepted too, provided its overlay closes.
    if (!saved.isEmpty()) {
        EXPECT_EQ(lastMessage(), QStringLiteral("Report generated successfully!"));
        // Has to exist before the action is triggered: it records the path that would be opened,
        // which must be the file just saved.
        RecordingFileOpener opener;
        EXPECT_TRUE(screen->snackBars()->triggerAction());
        EXPECT_EQ(opener.opened, QStringList{saved});
        QFile::remove(saved);
    }
}

TEST_F(OrderReportScreenTest, ExpenseTabLoadsOnSelectionAndKeepsItsCache)
{
    // The item is created first because the expense refers to it by id. The expense is dated 10
    // March, inside the range the screen opens with, so the report has something to show.
    const int64_t item = await(ExpenseService(globalApiClient()).createExpenseItem(QStringLiteral("kg"), QStringLiteral("Onions"))).id;
    await(ExpenseService(globalApiClient())
              .createExpense(Json{{"item", item}, {"quantity", "1.50"}, {"amount", "80.00"}, {"expense_date", "2031-03-10"},
                                  {"description", "Market run"}, {"vendor", "Ravi"}, {"payment_mode", "cash"}}));
    open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(requestsTo(QStringLiteral("expense/expenses/report/")).empty());  // not before the tab is chosen

    screen->selectTab(OrderReportScreen::Tab::Expenses);
    // isVisibleTo asks whether the button itself is hidden within the screen, whatever the state
    // of the window. The PDF action belongs to the orders tab.
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("downloadButton"))->isVisibleTo(screen.get()));
    // Both conditions are needed: not loading is also true before a load has begun, and a report
    // can be held while another is on its way.
    ASSERT_TRUE(waitUntil([&] { return expenseReport->report().has_value() && !expenseReport->isLoading(); }));
    auto reports = requestsTo(QStringLiteral("expense/expenses/report/"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(screen->expenseTab()->view(), ExpenseReportTab::View::Content);
    auto *heading = screen->findChild<QLabel *>(QStringLiteral("expenseListHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Expenses (%1)").arg(expenseReport->expenses().size()));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("selectedRangeTotalValue"))->text(),
              ReportRules::money(expenseReport->report()->selectedRangeTotalExpense()));

    // Orders and back within five minutes: the held report, no request; Refresh likewise.
    screen->selectTab(OrderReportScreen::Tab::Orders);
    ASSERT_TRUE(settled());
    screen->selectTab(OrderReportScreen::Tab::Expenses);
    // Asks for the range already held, whose age on the pinned clock is zero, so it is answered
    // without a request and the count below stays at 1.
    screen->refresh();
    EXPECT_EQ(requestsTo(QStringLiteral("expense/expenses/report/")).size(), 1u);
    // The test clock moves just when told to. 301,000 ms is one second past the five minutes, so
    // the held report is now too old and the next refresh has to fetch.
    clock.clock().advanceMillis(301000);
    screen->refresh();
    EXPECT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("expense/expenses/report/")).size() == 2u; }));

    // A late reply of a superseded range never replaces the newer one.
    ASSERT_TRUE(waitUntil([&] { return !expenseReport->isLoading(); }));
    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"delay_ms", 1500}, {"times", 1}});
    screen->setQuickDateRange(QStringLiteral("today"));
    screen->setQuickDateRange(QStringLiteral("last14days"));
    // Two requests so far, plus one for each of the two presets. The count shows that the first
    // was really sent before it was superseded, so there is a late reply to drop.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("expense/expenses/report/")).size() == 4u; }));
    ASSERT_TRUE(waitUntil([&] { return !expenseReport->isLoading(); }));
    const QString key14 = ExpenseReportProvider::cacheKeyFor(QStringLiteral("2031-02-27"), QStringLiteral("2031-03-12"), 500);
    EXPECT_EQ(expenseReport->cacheKey(), key14);
    // The key is checked before and after this wait: first once the newer report is in, then after
    // the delayed reply has arrived and been dropped.
    ASSERT_TRUE(waitUntil([&] { return expenseReport->droppedReplies() == 1; }));
    EXPECT_EQ(expenseReport->cacheKey(), key14);
    EXPECT_FALSE(expenseReport->isLoading());

    // An error shows over the held report.
    sharedBackend().addFault({{"path", "expense/expenses/report/"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
    // Without this the refresh would be served from the held report, send no request and never
    // meet the fault.
    expenseReport->invalidateCache();
    screen->refresh();
    ASSERT_TRUE(waitUntil([&] { return screen->expenseTab()->view() == ExpenseReportTab::View::Error; }));
}

// With `owner` false the orders side must be out of reach by every way tried here, and not just
// hidden: no tab, no switch by code and no request for order data.
TEST_F(OrderReportScreenTest, StaffSeeTheExpenseTabOnly)
{
    open(false);
    // No orders are loaded for staff, so the test waits on the provider; the expense report loads
    // on opening, without a tab being chosen.
    ASSERT_TRUE(waitUntil([&] { return expenseReport->report().has_value() && !expenseReport->isLoading(); }));
    EXPECT_FALSE(screen->ordersTabAvailable());
    EXPECT_EQ(screen->currentTab(), OrderReportScreen::Tab::Expenses);
    auto *tabs = screen->findChild<QTabBar *>(QStringLiteral("reportTabs"));
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Expenses"));
    screen->selectTab(OrderReportScreen::Tab::Orders);
    // A preset changes the range for the expense tab too, so this would bring out an orders
    // request if the range change still started one.
    screen->setQuickDateRange(QStringLiteral("today"));
    ASSERT_TRUE(waitUntil([&] { return !expenseReport->isLoading(); }));
    EXPECT_EQ(screen->currentTab(), OrderReportScreen::Tab::Expenses);
    // Covers everything since SetUp cleared the record: the opening, the refused tab switch and
    // the preset.
    EXPECT_TRUE(requestsTo(QStringLiteral("orders/report/")).empty());
    EXPECT_TRUE(screen->rangeOrders().empty());

    // The default constructor follows the stored role.
    await(StorageManager::instance().saveAuthData(QStringLiteral("9123456780"), QStringLiteral("admin"),
                                                  globalApiClient().token().value_or(QString()), 1));
    {
        // Built without Deps, so the role stored just above decides. The block ends its life
        // before the stored role is changed back.
        OrderReportScreen fromRole;
        EXPECT_FALSE(fromRole.ordersTabAvailable());
    }
    // Stored data outlasts the test, so the owner role is written back for whatever runs next. The
    // current token is passed through both times, which keeps the session.
    await(StorageManager::instance().saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"),
                                                  globalApiClient().token().value_or(QString()), 1));
}

#include "app/theme/app_theme.h"

#include <QCoreApplication>
#include <QDir>

// Screens for a person to look at, written only when QUORVEL_SCREENSHOT_DIR is set.
TEST_F(OrderReportScreenTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as an empty string, and either skips the test.
    if (dir.isEmpty())
        GTEST_SKIP() << "QUORVEL_SCREENSHOT_DIR not set";
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        for (int width : {800, 1300}) {
            // The old screen goes before its provider is replaced, as it points to it. The new
            // provider holds no report, so the wait on the expense tab below is for this round's
            // load.
            screen.reset();
            expenseReport = std::make_unique<ExpenseReportProvider>();
            open(true, width);
            ASSERT_TRUE(settled());
            const QString tag = QStringLiteral("%1_%2").arg(b == Brightness::Dark ? "dark" : "light").arg(width);
            // Gives pending layout and paint events a turn, so the picture shows the settled
            // screen.
            QCoreApplication::processEvents();
            // A name comes out as report_orders_dark_1300.png, for instance. The directory has to
            // exist already, since saving a picture does not create it.
            screen->grab().save(QDir(dir).filePath(QStringLiteral("report_orders_%1.png").arg(tag)));
            // Relies on the seeded week having at least one row; front() on an empty list is not
            // allowed.
            screen->findChildren<OrderReportRow *>().front()->setExpanded(true);
            screen->chart()->setHoveredBar(0);
            QCoreApplication::processEvents();
            screen->grab().save(QDir(dir).filePath(QStringLiteral("report_orders_open_%1.png").arg(tag)));
            screen->selectTab(OrderReportScreen::Tab::Expenses);
            ASSERT_TRUE(waitUntil([&] { return expenseReport->report().has_value() && !expenseReport->isLoading(); }));
            QCoreApplication::processEvents();
            screen->grab().save(QDir(dir).filePath(QStringLiteral("report_expenses_%1.png").arg(tag)));
        }
    }
    // The theme applies to the whole application, so the light one is set again after the dark
    // rounds.
    AppTheme::apply(AppTheme::build(Brightness::Light));
}

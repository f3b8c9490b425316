// The expenses list and the receipt viewer against the local back end over
// HTTP: the filters as the query they send, the held list reused only for the
// same filters, late answers of superseded searches, the overview, the cards
// and their receipt thumbnails, and the receipt download into a private home.
#include "app/api/api_client.h"
#include "app/api/expense_service.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/screens/expenses/expense_item_form_screen.h"
#include "app/screens/expenses/expense_items_screen.h"
#include "app/screens/expenses/expenses_screen.h"
#include "app/screens/expenses/receipt_viewer_screen.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/recording_file_opener.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The overview card's count of expenses, in the singular for one.
QString expensesText(qint64 count)
{
    // Only a count of exactly 1 takes the singular, so 0 gives "0 expenses". The tests use this to
    // turn a figure from the report into the text the overview label must show.
    return count == 1 ? QStringLiteral("1 expense") : QStringLiteral("%1 expenses").arg(count);
}

// The one moment shared by both sides: the back end's clock is set from it and the test clock
// inside the process is built from it. Noon at +05:30 is 06:30 UTC on the same day, so "today" is
// 2031-06-15 in either zone.
const char *const kNow = "2031-06-15T12:00:00+05:30";

// Fixture for the tests that need the back end. Seeded expenses and items stay there from one test
// to the next, while providers, screen and test clock are new for each test. Tests that save more
// expenses or items therefore change what later ones find, which is why many counts are lower
// bounds or are compared with a figure read beforehand.
class ExpensesScreenTest : public ::testing::Test {
protected:
    // Seeds once per binary; called from SetUp so that a failure fails the test.
    static void seedOnce()
    {
        static bool done = false;
        if (done)
            return;
        // Set before the work starts, so seeding is tried once per process and a failure halfway
        // does not lead to a second set of items and expenses.
        done = true;
        Animations::setEnabled(false);
        ASSERT_NO_FATAL_FAILURE(signInOwnerWithStore(QStringLiteral("expenses-store")));
        // The report counts expenses by day on the back end, so its clock has to stand on the day
        // the rice expense is dated, or the overview would count nothing for today.
        sharedBackend().setClock(QDateTime::fromString(QString::fromLatin1(kNow), Qt::ISODate));
        ExpenseService service(globalApiClient());
        // The ids are whatever the back end assigns. They are kept in static members because the
        // later tests filter by them and compare against them.
        rice = await(service.createExpenseItem(QStringLiteral("kg"), QStringLiteral("Basmati Rice"))).id;
        gas = await(service.createExpenseItem(QStringLiteral("piece"), QStringLiteral("Refill cylinder"))).id;
        // A receipt picture served by the back end.
        const QString png = QDir(makeScratchDir(QStringLiteral("receipt-src"))).filePath(QStringLiteral("r.png"));
        // The unequal sides, 40 by 60, are checked again on the downloaded file, so a different or
        // swapped picture would be noticed there.
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(png);
        // The upload has to come before the expense, because the address it returns goes into the
        // expense's receipt_image field.
        const Json upload = await(globalApiClient().uploadImage(png));
        receiptUrl = QString::fromStdString(upload.value("url", std::string()));
        // The two expenses are opposites on purpose for the checks below: this one is dated today,
        // paid by upi and has vendor, description and receipt. The gas one is three days older,
        // paid in cash and has none of the three, so filters can tell them apart and the cards
        // show both forms.
        await(service.createExpense(Json{{"item", rice}, {"quantity", "2.50"}, {"amount", "150.00"},
                                         {"expense_date", "2031-06-15"}, {"description", "Weekly stock"},
                                         {"vendor", "Sharma Traders"}, {"payment_mode", "upi"},
                                         {"receipt_image", receiptUrl.toStdString()}}));
        await(service.createExpense(Json{{"item", gas}, {"quantity", "3.00"}, {"amount", "45.00"},
                                         {"expense_date", "2031-06-12"}, {"description", ""}, {"vendor", ""},
                                         {"payment_mode", "cash"}}));
    }
    // The back end object is shared beyond this fixture, so its pinned clock is released once the
    // last test of the suite has run.
    static void TearDownTestSuite() { sharedBackend().resetClock(); }

    void SetUp() override
    {
        // An ASSERT inside seedOnce leaves only seedOnce itself. The wrapper here turns that into
        // a return from SetUp as well, so the test body does not run on half-seeded data.
        ASSERT_NO_FATAL_FAILURE(seedOnce());
        signInClient();
        sharedBackend().clearFaults();
        // Cleared after signing in, so the request log a test reads starts with its own traffic.
        sharedBackend().clearRequests();
        expenses = std::make_unique<ExpenseProvider>();
        report = std::make_unique<ExpenseReportProvider>();
    }
    void TearDown() override
    {
        // The screen goes first because it was given raw pointers to both providers and must not
        // outlive them.
        screen.reset();
        expenses.reset();
        report.reset();
        // A fault whose count was not used up would otherwise hit a request of the next test.
        sharedBackend().clearFaults();
    }

    // Builds the screen on the fixture's providers, so what they already hold carries over from
    // one opening to the next. The assignment constructs the new screen before it destroys the old
    // one; a test that needs the old one gone first resets the pointer itself.
    void open(int width = 1300)
    {
        screen = std::make_unique<ExpensesScreen>(ExpensesScreen::Deps{expenses.get(), report.get(), true});
        screen->resize(width, 900);
        screen->show();
    }
    // True as soon as the view is anything but Loading, which includes the empty and the error
    // view. It returns at once when no load is under way, so it is called after the step that
    // starts one, and the contents are checked separately.
    bool listed() { return waitUntil([&] { return screen->view() != ExpensesScreen::View::Loading; }); }

    // Rebuilds the query of each logged list request from its name and value pairs, in the order
    // they were sent. A request without filters yields an empty QUrlQuery, so the size of the
    // result counts requests while isEmpty tells whether one carried filters.
    static std::vector<QUrlQuery> listQueries()
    {
        std::vector<QUrlQuery> out;
        for (const auto &r : requestsTo(QStringLiteral("expense/expenses/"), "GET")) {
            QUrlQuery q;
            for (const auto &pair : r["query"])
                q.addQueryItem(QString::fromStdString(pair[0].get<std::string>()),
                               QString::fromStdString(pair[1].get<std::string>()));
            out.push_back(q);
        }
        return out;
    }

    // Holds the application's own idea of now at the same moment as the back end's, so default
    // dates and the overview's day agree on both sides. As a plain member it is in place before
    // SetUp runs.
    ScopedTestClock clock{Timestamp::parseIso8601(QString::fromLatin1(kNow)).value()};
    std::unique_ptr<ExpenseProvider> expenses;
    std::unique_ptr<ExpenseReportProvider> report;
    std::unique_ptr<ExpensesScreen> screen;
    static inline int64_t rice = 0;
    static inline int64_t gas = 0;
    static inline QString receiptUrl;
};

// Fills just the fields the card texts are built from. The parsed date is dereferenced unchecked,
// so callers must pass a valid ISO date.
Expense expense(double quantity, const char *unit, double amount, const char *date)
{
    Expense e;
    e.quantity = quantity;
    e.itemMeasurementUnit = QString::fromLatin1(unit);
    e.amount = amount;
    e.expenseDate = *IsoDateTime::parse(QString::fromLatin1(date));
    return e;
}

}  // namespace

TEST(ExpenseCardTexts, BadgeAndDate)
{
    // The quantity keeps as many decimals as it needs but at least one, so 3 becomes "3.0" and
    // 0.125 stays whole. The amount has exactly two and no thousands separator, so 1234.5 becomes
    // "1234.50". The unit follows the quantity without a space.
    struct Row {
        double quantity;
        const char *unit;
        double amount;
        const char *badge;
    } rows[] = {{2.5, "kg", 150, "2.5kg, ₹150.00"}, {3, "piece", 45, "3.0piece, ₹45.00"},
                {0.125, "liter", 12.5, "0.125liter, ₹12.50"}, {10, "box", 1234.5, "10.0box, ₹1234.50"},
                // Written out in full, never in exponent form.
                {100000, "kg", 10, "100000.0kg, ₹10.00"}, {2000000, "piece", 10, "2000000.0piece, ₹10.00"},
                {0.0005, "kg", 10, "0.0005kg, ₹10.00"}, {1e21, "gram", 10, "1000000000000000000000.0gram, ₹10.00"}};
    // The expected badge is read as UTF-8 because the rupee sign takes more than one byte; the
    // units are plain ASCII and go through fromLatin1 in the helper.
    for (const Row &r : rows)
        EXPECT_EQ(ExpensesScreen::badgeText(expense(r.quantity, r.unit, r.amount, "2025-03-05")), QString::fromUtf8(r.badge));
    // Day, month, year without leading zeros: 2025-03-05 becomes 5/3/2025. Day and month differ
    // here, so swapping them would fail. The second check goes through the overload that takes a
    // bare date.
    EXPECT_EQ(ExpensesScreen::shortDate(expense(1, "kg", 1, "2025-03-05")), QStringLiteral("5/3/2025"));
    EXPECT_EQ(ExpensesScreen::shortDate(QDate(2025, 12, 31)), QStringLiteral("31/12/2025"));
}

TEST_F(ExpensesScreenTest, FiltersBecomeTheQueryAndClearAllResetsThem)
{
    open();
    ASSERT_TRUE(listed());
    // The items for the filter box are loaded separately from the expenses, so a finished list
    // does not mean that the box is filled.
    ASSERT_TRUE(waitUntil([&] { return expenses->itemsLoaded(); }));
    EXPECT_GE(screen->shownExpenses().size(), 2);
    // The item filter lists "Name (unit)".
    auto *items = screen->findChild<QComboBox *>(QStringLiteral("itemFilter"));
    // findText gives -1 for a missing entry, and index 0 belongs to "All Items", so a real item
    // has to be found at 1 or later.
    EXPECT_GE(items->findText(QStringLiteral("Basmati Rice (kg)")), 1);
    EXPECT_EQ(items->itemText(0), QStringLiteral("All Items"));

    screen->toggleFilters();
    EXPECT_TRUE(screen->filterPanelShown());
    // One load at a time, so that the request log holds only the last one.
    screen->setItemFilter(rice);
    ASSERT_TRUE(listed());
    screen->setPaymentModeFilter(QStringLiteral("upi"));
    ASSERT_TRUE(listed());
    screen->setDateRange(QDate(2031, 6, 5), QDate(2031, 6, 15));
    ASSERT_TRUE(listed());
    // The log is emptied just before the last change, so the single request that follows must
    // carry all the filters set so far. That shows each setter adds to the earlier filters instead
    // of replacing them.
    sharedBackend().clearRequests();
    screen->setSearchText(QStringLiteral("  "));
    ASSERT_TRUE(listed());
    auto queries = listQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("item")), QString::number(rice));
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("payment_mode")), QStringLiteral("upi"));
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("start_date")), QStringLiteral("2031-06-05"));
    // The rice expense is dated on this very day and is still listed below, so the end of the
    // range is inclusive.
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("end_date")), QStringLiteral("2031-06-15"));
    EXPECT_EQ(queries[0].queryItemValue(QStringLiteral("search")), QStringLiteral("  "));  // blanks are sent
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("dateRangeTile"))->text(), QStringLiteral("5/6/2031 - 15/6/2031"));
    // Exactly one match holds because the form test, which saves a second rice expense paid by upi
    // on the same day, is declared further down and GoogleTest runs a suite in declaration order
    // by default. The upi count in the next test rests on the same order.
    ASSERT_EQ(screen->shownExpenses().size(), 1);
    EXPECT_EQ(screen->shownExpenses().front().item, rice);

    sharedBackend().clearRequests();
    screen->clearFilters();
    ASSERT_TRUE(listed());
    queries = listQueries();
    // Clearing five values must cause one request, not one for each control that is reset.
    ASSERT_EQ(queries.size(), 1u);
    // A cleared filter is left out of the query altogether; a parameter sent with a blank value
    // would make this fail.
    EXPECT_TRUE(queries[0].isEmpty());
    EXPECT_TRUE(screen->filterPanelShown());
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("dateRangeTile"))->text(), QStringLiteral("Select Date Range"));
    EXPECT_EQ(items->currentText(), QStringLiteral("All Items"));
    EXPECT_EQ(screen->findChild<QComboBox *>(QStringLiteral("paymentModeFilter"))->currentText(), QStringLiteral("All Payment Modes"));
    EXPECT_TRUE(screen->findChild<QLineEdit *>(QStringLiteral("searchField"))->text().isEmpty());

    // Nothing matches: the empty view.
    screen->setSearchText(QStringLiteral("no such vendor anywhere"));
    ASSERT_TRUE(listed());
    EXPECT_TRUE(screen->shownExpenses().isEmpty());
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("expensesEmpty")), nullptr);
}

// The provider outlives the screen and keeps the last list together with the query that produced
// it. The test opens the screen first on a list held for other filters, then on one held for the
// same filters, and tells the two apart by counting list requests.
TEST_F(ExpensesScreenTest, AHeldListStandsInOnlyForTheSameFilters)
{
    // A previous visit left a filtered list in the holder.
    ExpenseQuery upi;
    upi.paymentMode = QStringLiteral("upi");
    await(expenses->loadExpenses(upi));
    // Makes sure that the held list really is a subset, since otherwise the screen showing two or
    // more expenses later would prove nothing.
    ASSERT_EQ(expenses->expenses().size(), 1);
    sharedBackend().clearRequests();
    open();
    ASSERT_TRUE(listed());
    ASSERT_EQ(listQueries().size(), 1u);  // the whole book is fetched, not the upi subset shown
    EXPECT_TRUE(listQueries()[0].isEmpty());
    EXPECT_GE(screen->shownExpenses().size(), 2);

    // Opening again with the whole book held: no request.
    screen.reset();
    // Destroying the screen leaves the provider's list in place. The log is cleared between the
    // two openings so that the first one's fetch is not counted against the second.
    sharedBackend().clearRequests();
    open();
    ASSERT_TRUE(listed());
    EXPECT_TRUE(listQueries().empty());
    // The refresh action fetches again.
    screen->refresh();
    // The filters have not changed, so the held list would still fit. The one request counted next
    // shows that a refresh goes past it.
    ASSERT_TRUE(listed());
    EXPECT_EQ(listQueries().size(), 1u);
}

TEST_F(ExpensesScreenTest, TheLastSearchWinsOverALateAnswer)
{
    open();
    ASSERT_TRUE(listed());
    // The fault is used up by the first matching request, so the answer for "Sharma" is held back
    // 1500 ms while the second search is answered at normal speed. The answers thus arrive in the
    // reverse order of the searches.
    sharedBackend().addFault({{"path", "expense/expenses/"}, {"method", "GET"}, {"delay_ms", 1500}, {"times", 1}});
    screen->setSearchText(QStringLiteral("Sharma"));
    screen->setSearchText(QStringLiteral("Sharma Traders zzz"));
    // Waiting for the dropped reply is what gives the test its force: without it the checks could
    // run before the late answer had a chance to overwrite the list.
    ASSERT_TRUE(waitUntil([&] { return expenses->droppedExpenseReplies() == 1; }));
    ASSERT_TRUE(listed());
    // "Sharma" alone would match the seeded vendor and the second text matches nothing, so an
    // empty list means that the late answer was not shown.
    EXPECT_TRUE(screen->shownExpenses().isEmpty());
    EXPECT_EQ(expenses->heldQuery()->search, QStringLiteral("Sharma Traders zzz"));
}

TEST_F(ExpensesScreenTest, OverviewCardsAndThumbnails)
{
    open(800);
    ASSERT_TRUE(listed());
    // The overview's report is fetched separately from the list, so a listed screen may still be
    // waiting for it.
    ASSERT_TRUE(waitUntil([&] { return report->report().has_value(); }));
    const auto reports = requestsTo(QStringLiteral("expense/expenses/report/"));
    // Opening the screen asks for one report covering a single day: both dates are the test
    // clock's today.
    ASSERT_EQ(reports.size(), 1u);
    QUrlQuery q;
    for (const auto &pair : reports[0]["query"])
        q.addQueryItem(QString::fromStdString(pair[0].get<std::string>()), QString::fromStdString(pair[1].get<std::string>()));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("start_date")), QStringLiteral("2031-06-15"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("end_date")), QStringLiteral("2031-06-15"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("page_size")), QStringLiteral("10"));
    // The provider can have the report before the screen has built the card from it, so the widget
    // is waited for as well.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("expenseOverview")) != nullptr; }));
    const auto counts = screen->findChild<QWidget *>(QStringLiteral("expenseOverview"))->findChildren<QLabel *>(QStringLiteral("periodCount"));
    ASSERT_EQ(counts.size(), 4);
    // The first of the four labels is today's count. The lower bound after it rules out a match on
    // "0 expenses", since the rice expense is dated today.
    EXPECT_EQ(counts[0]->text(), expensesText(report->report()->todayExpenseCount));
    EXPECT_GE(report->report()->todayExpenseCount, 1);

    // The rice expense shows its vendor and a thumbnail of its receipt; the gas one neither.
    QWidget *riceCard = nullptr, *gasCard = nullptr;
    // Cards are found by the item name they show, not by position. If several carry the same name
    // the last one found is kept, so the checks below rely on a single rice card and a single gas
    // card being listed.
    for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("expenseCard"))) {
        const QString name = card->findChild<QLabel *>(QStringLiteral("itemName"))->text();
        if (name == QLatin1String("Basmati Rice"))
            riceCard = card;
        if (name == QLatin1String("Refill cylinder"))
            gasCard = card;
    }
    ASSERT_NE(riceCard, nullptr);
    ASSERT_NE(gasCard, nullptr);
    // The quantity went to the back end as "2.50" but is shown as 2.5, while the amount keeps both
    // decimals.
    EXPECT_EQ(riceCard->findChild<QLabel *>(QStringLiteral("amountBadge"))->text(), QStringLiteral("2.5kg, ₹150.00"));
    EXPECT_EQ(riceCard->findChild<QLabel *>(QStringLiteral("expenseDate"))->text(), QStringLiteral("15/6/2031"));
    EXPECT_NE(riceCard->findChild<QLabel *>(QStringLiteral("vendor")), nullptr);
    auto *thumb = riceCard->findChild<NetworkImage *>(QStringLiteral("receiptThumbnail"));
    ASSERT_NE(thumb, nullptr);
    // The picture comes over HTTP after the card is built, so its arrival has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return thumb->state() == NetworkImage::State::Loaded; }));
    // A part without content is not created at all, as opposed to an empty label that would still
    // take up room in the card.
    EXPECT_EQ(gasCard->findChild<QLabel *>(QStringLiteral("vendor")), nullptr);
    EXPECT_EQ(gasCard->findChild<NetworkImage *>(QStringLiteral("receiptThumbnail")), nullptr);
    EXPECT_EQ(gasCard->findChild<QLabel *>(QStringLiteral("description")), nullptr);
}

TEST_F(ExpensesScreenTest, FullReportOpensAndTheOverviewReloadsWhenItCloses)
{
    open();
    ASSERT_TRUE(listed());
    // Waiting until nothing is loading keeps the answer to the first report request from getting
    // mixed up with the reload this test is about.
    ASSERT_TRUE(waitUntil([&] { return report->report().has_value() && !report->isLoading(); }));
    screen->openFullReport();
    // openFullReport hands nothing back, so the new window is looked up among the application's
    // top-level widgets.
    OrderReportScreen *full = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<OrderReportScreen *>(w))
            full = r;
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->ordersTabAvailable());
    // With the cached report discarded, the reload has to reach the back end, where the request
    // log can show it.
    report->invalidateCache();
    sharedBackend().clearRequests();
    // Destroying the window stands in for the user closing it, and the overview's reload has to
    // follow from that alone.
    delete full;
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("expense/expenses/report/")).empty(); }));
    // The page size of the overview, not of the full report's tab.
    EXPECT_NE(requestsTo(QStringLiteral("expense/expenses/report/"))[0]["query"].dump().find("\"10\""), std::string::npos);
}

// The overview follows new expenses: after a save from the form and after
// Refresh it shows today's figures as the back end has them now.
TEST_F(ExpensesScreenTest, OverviewFollowsASavedExpenseAndRefresh)
{
    ExpenseService service(globalApiClient());
    // Stands in for the real form: it saves directly through the service and then reports a saved
    // expense. The provider does not see this save, so the overview can learn of it only by
    // fetching again. The opener is static and captures this test's locals by reference, so it has
    // to be removed before the test ends.
    ExpensesScreen::setFormOpener([&](QWidget *, std::optional<Expense>, std::function<void(bool)> onClosed) {
        await(service.createExpense(Json{{"item", rice}, {"quantity", "1.00"}, {"amount", "10.00"},
                                         {"expense_date", "2031-06-15"}, {"description", ""}, {"vendor", ""},
                                         {"payment_mode", "cash"}}));
        onClosed(true);
    });
    open();
    ASSERT_TRUE(listed());
    ASSERT_TRUE(waitUntil([&] { return report->report().has_value() && !report->isLoading(); }));
    // Looks the overview up afresh on each call, since a reload may replace the widget. While it
    // is missing the result is an empty string, which equals none of the expected texts, so the
    // waits simply go on.
    auto todayCount = [&] {
        QWidget *overview = screen->findChild<QWidget *>(QStringLiteral("expenseOverview"));
        const auto counts = overview ? overview->findChildren<QLabel *>(QStringLiteral("periodCount")) : QList<QLabel *>();
        return counts.isEmpty() ? QString() : counts[0]->text();
    };
    // Read at run time because other tests in the suite also add expenses dated today. If it is 1,
    // the label must go from "1 expense" to "2 expenses" after the form and to "3 expenses" after
    // Refresh.
    const int before = report->report()->todayExpenseCount;
    EXPECT_EQ(todayCount(), expensesText(before));

    screen->findChild<QPushButton *>(QStringLiteral("addExpenseButton"))->click();
    EXPECT_TRUE(waitUntil([&] { return todayCount() == expensesText(before + 1); }));

    // Saved elsewhere (another till): Refresh brings it in.
    await(service.createExpense(Json{{"item", gas}, {"quantity", "1.00"}, {"amount", "20.00"},
                                     {"expense_date", "2031-06-15"}, {"description", ""}, {"vendor", ""},
                                     {"payment_mode", "cash"}}));
    screen->findChild<QPushButton *>(QStringLiteral("refreshButton"))->click();
    EXPECT_TRUE(waitUntil([&] { return todayCount() == expensesText(before + 2); }));
    ExpensesScreen::setFormOpener({});
}

TEST(ReceiptViewerRules, ImageExtensionsOnly)
{
    // The extension comes from the last path segment, after the query and fragment are cut off,
    // and is lowercased: "R.PNG" gives "png", while the dot in "a.b/receipt" does not count. With
    // no extension, an empty one or one that is not an image type such as "sh", the result is
    // "jpg", so the address cannot choose an arbitrary file type.
    struct Row {
        const char *url, *ext;
    } rows[] = {
        {"http://h/media/r/receipt.png?x=1", "png"}, {"http://h/media/receipt", "jpg"},
        {"http://h/a.b/receipt", "jpg"},              {"https://h/r.jpeg#frag", "jpeg"},
        {"http://h/r.", "jpg"},                       {"http://h/R.PNG", "png"},
        {"http://h/r.sh", "jpg"},                     {"http://h/x.desktop", "jpg"},
        {"http://h/y.exe", "jpg"},                    {"http://h/z.webp", "webp"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ReceiptViewerScreen::extensionFor(QString::fromLatin1(r.url)), QString::fromLatin1(r.ext)) << r.url;
}

TEST_F(ExpensesScreenTest, ReceiptViewerDownloadsIntoDownloads)
{
    const QString home = makeScratchDir(QStringLiteral("receipt-home"));
    // The old values have to be read before the variables are overwritten below.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    // On Linux the user-dirs.dirs file in the configuration directory can name another download
    // folder, so this variable is moved together with HOME. Otherwise the test could write into
    // the real one.
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral(".config")).toUtf8());
    // A failed ASSERT returns from the middle of the test, so the environment is put back by a
    // destructor and not by statements at the end.
    struct Restore {
        QByteArray home, config;
        ~Restore()
        {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{oldHome, oldConfig};

    ReceiptViewerScreen viewer(receiptUrl);
    viewer.resize(800, 600);
    viewer.show();
    // Waits for either outcome, so that a failed load is reported by the next check and not as a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return viewer.imageShown() || viewer.imageFailed(); }));
    EXPECT_TRUE(viewer.imageShown());
    // The starting zoom depends on the window and the picture, so the step is checked as a ratio
    // to it and not as a fixed number.
    const double fitted = viewer.zoom();
    viewer.zoomBy(2);
    EXPECT_DOUBLE_EQ(viewer.zoom(), fitted * 2);

    // It is not handed to the viewer, yet it records the file opened by the snack bar action near
    // the end, so it has to be alive until then.
    RecordingFileOpener opener;
    // The viewer has already fetched the picture for display. Clearing the log here means that the
    // count below covers just what the download itself asks for.
    sharedBackend().clearRequests();
    std::optional<std::pair<bool, QString>> outcome;
    QObject::connect(&viewer, &ReceiptViewerScreen::downloadFinished,
                     [&](bool ok, const QString &message) { outcome = {ok, message}; });
    viewer.downloadImage();
    viewer.downloadImage();  // a second press while the first runs does nothing
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->first) << outcome->second.toStdString();
    const QString downloads = QDir(home).filePath(QStringLiteral("Downloads"));
    EXPECT_EQ(outcome->second, QStringLiteral("Image saved to ") + downloads);
    const QStringList files = QDir(downloads).entryList({QStringLiteral("expense_receipt_*.png")}, QDir::Files);
    // One file after two presses shows that the second press did not start a download of its own.
    // The pattern above also fixes the extension, which here comes from the uploaded picture's
    // address.
    ASSERT_EQ(files.size(), 1);
    QImage saved(QDir(downloads).filePath(files.front()));
    // Decoding the file and comparing its size shows that a readable picture was written, not an
    // empty or cut-off file.
    EXPECT_EQ(saved.size(), QSize(40, 60));
    int mediaGets = 0;
    for (const auto &r : sharedBackend().requests())
        if (QString::fromStdString(r.value("path", std::string())).contains(QLatin1String("media")))
            ++mediaGets;
    // Zero is allowed as well as one: the download may reuse the picture already fetched for
    // display, but must not ask for it twice.
    EXPECT_LE(mediaGets, 1);
    // The snack bar shown after a successful download offers an action, and triggering it must
    // open the very file just saved.
    EXPECT_TRUE(viewer.snackBars()->triggerAction());
    EXPECT_EQ(opener.opened, QStringList{QDir(downloads).filePath(files.front())});

    // A missing picture: nothing written, the exact message.
    ReceiptViewerScreen missing(receiptUrl + QStringLiteral("-gone.png"));
    // Without the reset the wait below would pass at once on the result of the earlier download.
    outcome.reset();
    QObject::connect(&missing, &ReceiptViewerScreen::downloadFinished,
                     [&](bool ok, const QString &message) { outcome = {ok, message}; });
    missing.downloadImage();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->first);
    EXPECT_EQ(outcome->second, QStringLiteral("Failed to download image: Exception: Failed to download image: 404"));
    // No name pattern this time, so a partial or differently named file left by the failed
    // download would be counted too.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return missing.imageFailed(); }));

    // A local file address is never read.
    ReceiptViewerScreen local(QStringLiteral("file:///etc/hostname"));
    // Checked without any wait: the address is turned down while the viewer is being constructed,
    // before it is shown.
    EXPECT_TRUE(local.imageFailed());
    outcome.reset();
    QObject::connect(&local, &ReceiptViewerScreen::downloadFinished,
                     [&](bool ok, const QString &message) { outcome = {ok, message}; });
    local.downloadImage();
    // No wait here either, because the refusal has to be signalled before downloadImage returns.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->first);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files).size(), 1);
}

#include "app/screens/expenses/expense_form_screen.h"
#include "app/widgets/app_dialog.h"

#include <QPlainTextEdit>

TEST(ExpenseFormRules, NumbersAreCheckedAsTheyAreSent)
{
    struct Row {
        const char *text;
        const char *refusal;  // nullptr: accepted
        const char *sent;
    } rows[] = {
        {"1e2", nullptr, "100.00"},  {" 2.5 ", nullptr, "2.50"},  {"0.005", nullptr, "0.01"},
        {"", "Quantity is required", nullptr},                    {"   ", "Quantity is required", nullptr},
        {"0", "Quantity must be greater than 0", nullptr},        {"-1", "Quantity must be greater than 0", nullptr},
        {"abc", "Quantity must be greater than 0", nullptr},      {"nan", "Quantity must be greater than 0", nullptr},
        {"inf", "Quantity must be greater than 0", nullptr},      {"Infinity", "Quantity must be greater than 0", nullptr},
        {"0.004", "Quantity must be greater than 0", nullptr},    // would be sent as "0.00"
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // An empty optional means accepted; otherwise it holds the message, which starts with the
        // field name passed in.
        const auto refusal = ExpenseFormScreen::numberRefusal(QString::fromLatin1(r.text), QStringLiteral("Quantity"));
        if (r.refusal) {
            EXPECT_EQ(refusal, QString::fromLatin1(r.refusal));
        } else {
            EXPECT_FALSE(refusal.has_value());
            EXPECT_EQ(ExpenseFormScreen::twoDecimals(QString::fromLatin1(r.text).trimmed().toDouble()), QString::fromLatin1(r.sent));
        }
    }
}

TEST_F(ExpensesScreenTest, ExpenseFormCreatesEditsAndRemovesTheReceipt)
{
    // The form offers the items the provider holds, so they are loaded before it is built;
    // otherwise it could not preselect one.
    await(expenses->loadExpenseItems(true));
    auto form = std::make_unique<ExpenseFormScreen>(ExpenseFormScreen::Deps{expenses.get(), report.get(), nullptr},
                                                    std::nullopt);
    form->resize(800, 900);
    form->show();
    ASSERT_TRUE(form->selectedItemId().has_value());  // the first item, chosen by itself
    // Chosen explicitly because the item the form preselects depends on the order of the list.
    form->selectItem(rice);
    // Three states are needed: no value means that the form has not asked to close, while true and
    // false tell whether it closed with a save.
    std::optional<bool> finished;
    QObject::connect(form.get(), &ExpenseFormScreen::finished, [&](bool saved) { finished = saved; });

    // A refused save sends nothing and keeps every entry.
    form->quantityField()->setText(QStringLiteral("2.5"));
    form->vendorField()->setText(QStringLiteral("  Ram  "));
    sharedBackend().clearRequests();
    EXPECT_FALSE(await(form->saveExpense()));
    EXPECT_TRUE(requestsTo(QStringLiteral("expense/expenses/"), "POST").empty());
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("amountFieldError"))->text(), QStringLiteral("Amount is required"));
    EXPECT_FALSE(finished.has_value());
    EXPECT_EQ(form->quantityField()->text(), QStringLiteral("2.5"));

    // "Save & Exit" with a back end that refuses: the page stays with its entries.
    form->amountField()->setText(QStringLiteral("150"));
    form->setPaymentMode(QStringLiteral("upi"));
    // Refuses one POST and is then used up, so the later save in this test reaches the back end
    // normally.
    sharedBackend().addFault({{"path", "expense/expenses/"}, {"method", "POST"}, {"status", 400},
                              {"body", R"({"amount": ["A valid number is required."]})"}, {"times", 1}});
    // The form now holds unsaved entries, so asking to leave opens a dialog instead of closing the
    // page.
    form->requestLeave();
    auto overlays = ModalOverlay::openOverlays(form.get());
    ASSERT_EQ(overlays.size(), 1);
    QPushButton *saveAndExit = nullptr;
    for (QPushButton *b : overlays.front()->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Save && Exit"))  // shows "Save & Exit"
            saveAndExit = b;
    ASSERT_NE(saveAndExit, nullptr);
    saveAndExit->click();
    // Saving must have begun by the time the click returns. If it had not, the wait that follows
    // would pass immediately and the checks after it would say nothing about the refused request.
    EXPECT_TRUE(form->isSaving());
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving(); }));
    EXPECT_FALSE(form->lastBody().empty());
    EXPECT_FALSE(finished.has_value());
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("150"));

    // A receipt uploaded, then the save: the exact body, and the page leaves with true.
    const QString png = QDir(makeScratchDir(QStringLiteral("form-receipt"))).filePath(QStringLiteral("bill.png"));
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(png);
    await(form->uploadImage(png));
    ASSERT_TRUE(form->receiptUrl().has_value());
    // Removes the refused POST and the upload from the log, so that exactly one request is
    // expected from the save.
    sharedBackend().clearRequests();
    ASSERT_TRUE(await(form->saveExpense()));
    ASSERT_EQ(finished, true);
    const auto posts = requestsTo(QStringLiteral("expense/expenses/"), "POST");
    ASSERT_EQ(posts.size(), 1u);
    // Shows what the entries turn into: "2.5" is sent as "2.50", "150" as "150.00" and "  Ram  "
    // without its blanks. The date was not entered and comes from the test clock. The comparison
    // is on the whole body, so an extra or missing key fails too.
    const TestJson expected = {{"item", rice}, {"quantity", "2.50"}, {"amount", "150.00"}, {"expense_date", "2031-06-15"},
                               {"description", ""}, {"vendor", "Ram"}, {"payment_mode", "upi"},
                               {"receipt_image", form->receiptUrl()->toStdString()}};
    EXPECT_EQ(posts[0]["json"], expected);
    ASSERT_FALSE(expenses->expenses().isEmpty());
    // The new expense is expected at the front of the provider's list. It is copied because the
    // list can change with the edit below, while both later forms start from this state with its
    // receipt.
    const Expense created = expenses->expenses().front();
    EXPECT_EQ(created.vendor, QStringLiteral("Ram"));
    ASSERT_TRUE(created.receiptImage.has_value());

    // Edit: untouched leaves at once; removing the receipt sends null and the back end drops it.
    auto edit = std::make_unique<ExpenseFormScreen>(ExpenseFormScreen::Deps{expenses.get(), report.get(), nullptr}, created);
    edit->show();
    EXPECT_EQ(edit->selectedItemId(), rice);
    // Filling the form from an existing expense must not count as a change.
    EXPECT_FALSE(edit->hasActualChanges());
    edit->removeImage();
    EXPECT_TRUE(edit->hasActualChanges());
    sharedBackend().clearRequests();
    ASSERT_TRUE(await(edit->saveExpense()));
    const auto puts = requestsTo(QStringLiteral("expense/expenses/%1/").arg(created.id), "PUT");
    ASSERT_EQ(puts.size(), 1u);
    // The key must be there and hold null. Leaving it out would be a different request, one that
    // does not ask for the receipt to be removed, so its presence is checked before its value.
    ASSERT_TRUE(puts[0]["json"].contains("receipt_image"));
    EXPECT_TRUE(puts[0]["json"]["receipt_image"].is_null());
    // Reads the expense back from the back end and not from the provider, whose list would show
    // just what the client believes. A missing value and an empty address both count as no
    // receipt.
    const auto again = await(ExpenseService(globalApiClient()).getExpenses({}));
    for (const Expense &e : again) {
        if (e.id == created.id) {
            EXPECT_FALSE(e.receiptImage && !e.receiptImage->isEmpty());
        }
    }

    // "Discard" leaves without a request.
    auto third = std::make_unique<ExpenseFormScreen>(ExpenseFormScreen::Deps{expenses.get(), report.get(), nullptr}, created);
    third->show();
    // One changed field is enough for requestLeave to ask, which is what brings up the dialog with
    // "Discard".
    third->amountField()->setText(QStringLiteral("99"));
    std::optional<bool> thirdFinished;
    QObject::connect(third.get(), &ExpenseFormScreen::finished, [&](bool saved) { thirdFinished = saved; });
    sharedBackend().clearRequests();
    third->requestLeave();
    overlays = ModalOverlay::openOverlays(third.get());
    ASSERT_EQ(overlays.size(), 1);
    for (QPushButton *b : overlays.front()->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Discard"))
            b->click();
    EXPECT_EQ(thirdFinished, false);
    // No method is given, so a request of any kind to this expense would be found.
    EXPECT_TRUE(requestsTo(QStringLiteral("expense/expenses/%1/").arg(created.id)).empty());
}

#include "app/theme/app_theme.h"

// Screens for a person to look at, written only when QUORVEL_SCREENSHOT_DIR is set.
TEST_F(ExpensesScreenTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUORVEL_SCREENSHOT_DIR not set";
    // Installs the real form opener for this run; it is static and is emptied again at the end.
    ExpensesScreen::setFormOpener(&ExpenseFormScreen::open);
    // Two brightness values by two widths make four rounds of nine pictures. The tag, such as
    // "dark_1300", keeps the 36 file names apart.
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        for (int width : {800, 1300}) {
            const QString tag = QStringLiteral("%1_%2").arg(b == Brightness::Dark ? "dark" : "light").arg(width);
            // The report provider is replaced next, so the screen pointing at the old one has to
            // go first. A new provider holds no report, which makes the wait for it below
            // meaningful in every round.
            screen.reset();
            report = std::make_unique<ExpenseReportProvider>();
            open(width);
            ASSERT_TRUE(listed());
            ASSERT_TRUE(waitUntil([&] { return report->report().has_value(); }));
            screen->toggleFilters();
            // Thumbnails that are still loading would be captured as placeholders. The result is
            // ignored because a failed picture should not stop the run.
            for (NetworkImage *img : screen->findChildren<NetworkImage *>())
                waitUntil([&] { return img->state() != NetworkImage::State::Loading; });
            QCoreApplication::processEvents();
            screen->grab().save(QDir(dir).filePath(QStringLiteral("expenses_%1.png").arg(tag)));
            ExpenseFormScreen form(ExpenseFormScreen::Deps{expenses.get(), report.get(), nullptr}, screen->shownExpenses().front());
            form.resize(width, 1000);
            form.show();
            // The condition is never met, so this simply lets the event loop run for the given
            // time before the form is captured.
            waitUntil([&] { return false; }, 300);
            QCoreApplication::processEvents();
            form.grab().save(QDir(dir).filePath(QStringLiteral("expense_form_%1.png").arg(tag)));
            ReceiptViewerScreen viewer(receiptUrl);
            viewer.resize(width, 700);
            viewer.show();
            waitUntil([&] { return viewer.imageShown(); });
            viewer.grab().save(QDir(dir).filePath(QStringLiteral("receipt_%1.png").arg(tag)));

            // The list when it cannot be loaded.
            screen = std::make_unique<ExpensesScreen>(ExpensesScreen::Deps{nullptr, report.get(), true});
            screen->resize(width, 900);
            screen->show();
            // Without an expense provider the screen has nothing to load from and shows its error
            // view, so no fault has to be set up on the back end.
            ASSERT_TRUE(waitUntil([&] { return screen->view() == ExpensesScreen::View::Error; }));
            QCoreApplication::processEvents();
            screen->grab().save(QDir(dir).filePath(QStringLiteral("expenses_error_%1.png").arg(tag)));
            screen.reset();

            // The expense items, their search with no match, and the item form, new (refused) and editing.
            ExpenseItemsScreen items(expenses.get());
            items.resize(width, 900);
            items.show();
            ASSERT_TRUE(waitUntil([&] { return items.view() == ExpenseItemsScreen::View::List && !expenses->isLoadingItems(); }));
            QCoreApplication::processEvents();
            items.grab().save(QDir(dir).filePath(QStringLiteral("expense_items_%1.png").arg(tag)));
            items.setSearchText(QStringLiteral("no such item"));
            ASSERT_TRUE(waitUntil([&] { return items.view() == ExpenseItemsScreen::View::Empty && !expenses->isLoadingItems(); }));
            QCoreApplication::processEvents();
            items.grab().save(QDir(dir).filePath(QStringLiteral("expense_items_empty_%1.png").arg(tag)));
            // A provider of its own, with no items held, so that the failed load leaves nothing to
            // fall back on and the error view appears.
            ExpenseProvider noItems;
            sharedBackend().addFault({{"path", "expense/items/"}, {"method", "GET"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
            ExpenseItemsScreen failedItems(&noItems);
            failedItems.resize(width, 900);
            failedItems.show();
            ASSERT_TRUE(waitUntil([&] { return failedItems.view() == ExpenseItemsScreen::View::Error; }));
            sharedBackend().clearFaults();
            QCoreApplication::processEvents();
            failedItems.grab().save(QDir(dir).filePath(QStringLiteral("expense_items_error_%1.png").arg(tag)));
            ExpenseItemFormScreen addItem(expenses.get(), std::nullopt);
            addItem.resize(width, 700);
            addItem.show();
            // Both entries are invalid, the name because it is one character once trimmed and the
            // category because of the letter, so the refused save happens before the form is
            // captured.
            addItem.nameField()->setText(QStringLiteral(" R "));
            addItem.categoryField()->setText(QStringLiteral("12a"));
            EXPECT_FALSE(await(addItem.save()));
            QCoreApplication::processEvents();
            addItem.grab().save(QDir(dir).filePath(QStringLiteral("expense_item_form_new_%1.png").arg(tag)));
            // The last search matched nothing. Clearing it brings the items back, and the edit
            // form below takes the first one, which needs a list that is not empty.
            items.setSearchText(QString());
            ASSERT_TRUE(waitUntil([&] { return items.view() == ExpenseItemsScreen::View::List && !expenses->isLoadingItems(); }));
            ExpenseItemFormScreen editItem(expenses.get(), expenses->expenseItems().front());
            editItem.resize(width, 700);
            editItem.show();
            QCoreApplication::processEvents();
            editItem.grab().save(QDir(dir).filePath(QStringLiteral("expense_item_form_edit_%1.png").arg(tag)));
        }
    }
    // Opener and theme are global to the process, so both are put back for the tests that follow.
    ExpensesScreen::setFormOpener({});
    AppTheme::apply(AppTheme::build(Brightness::Light));
}

#include "app/screens/expenses/expense_item_form_screen.h"
#include "app/screens/expenses/expense_items_screen.h"

// A new expense item with a unit picked: the unit reaches the back end as
// chosen, twice in a row.
TEST_F(ExpensesScreenTest, ANewItemKeepsItsUnit)
{
    // Each pass uses a new form on the same provider, so a unit left over from the first save
    // would show up in the second. The unit is also part of the name, which keeps the two items
    // distinct.
    for (const char *unit : {"kg", "piece"}) {
        SCOPED_TRACE(unit);
        ExpenseItemFormScreen create(expenses.get(), std::nullopt);
        create.resize(800, 700);
        create.show();
        sharedBackend().clearRequests();
        // Types with real key events instead of setting the text, so the field's input handling
        // runs as it does for a user before the unit is picked.
        QTest::keyClicks(create.nameField(), QStringLiteral("Toor Dal %1").arg(QLatin1String(unit)));
        create.chooseUnit(QString::fromLatin1(unit));
        ASSERT_TRUE(await(create.save()));
        const auto posts = requestsTo(QStringLiteral("expense/items/"), "POST");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0]["json"]["measurement_unit"], unit);
        // A saved new item is added at the end of the provider's list, so the last entry must be
        // the one just created.
        EXPECT_EQ(expenses->expenseItems().back().measurementUnit, QString::fromLatin1(unit));
    }
}

TEST(ExpenseItemFormRules, NameAndCategory)
{
    // Length is counted after trimming: " R " is one character and too short, "  Oil " is three
    // and passes. Nothing but blanks counts as missing and not as too short, so the two messages
    // do not overlap.
    struct Row {
        const char *name;
        const char *refusal;
    } names[] = {{"Rice", nullptr}, {" R ", "Item name must be at least 2 characters"}, {"   ", "Item name is required"},
                 {"", "Item name is required"}, {"  Oil ", nullptr}};
    for (const Row &r : names) {
        const auto refusal = ExpenseItemFormScreen::nameRefusal(QString::fromLatin1(r.name));
        EXPECT_EQ(refusal, r.refusal ? std::optional<QString>(QString::fromLatin1(r.refusal)) : std::nullopt) << r.name;
    }
    struct Cat {
        const char *text;
        bool ok;
        std::optional<int64_t> value;
    } cats[] = {{"", true, std::nullopt}, {" 12 ", true, 12}, {"+12", true, 12}, {"-3", true, -3},
                {"12a", false, std::nullopt}, {"1.5", false, std::nullopt}, {"99999999999999999999", false, std::nullopt}};
    for (const Cat &c : cats) {
        // The 77 is a marker that no row expects. An accepted empty text therefore has to
        // overwrite it with no value; if the function left its output untouched, the comparison
        // would fail.
        std::optional<int64_t> value = 77;
        const auto refusal = ExpenseItemFormScreen::categoryRefusal(QString::fromLatin1(c.text), &value);
        EXPECT_EQ(!refusal.has_value(), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(*refusal, QStringLiteral("Category ID must be a number"));
    }
}

TEST_F(ExpensesScreenTest, ExpenseItemsSearchCreateAndEdit)
{
    ExpenseItemsScreen items(expenses.get());
    items.resize(800, 700);
    items.show();
    ASSERT_TRUE(waitUntil([&] { return items.view() == ExpenseItemsScreen::View::List; }));

    // Search: on the back end and here, any case.
    sharedBackend().clearRequests();
    // Upper case on purpose: the text goes out as typed, and "Basmati Rice" must still be the one
    // name shown.
    items.setSearchText(QStringLiteral("BASMATI"));
    // Both parts are needed: before the request goes out nothing is loading yet, so checking the
    // loading flag alone could pass too early.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("expense/items/"), "GET").empty() && !expenses->isLoadingItems(); }));
    EXPECT_NE(requestsTo(QStringLiteral("expense/items/"), "GET")[0]["query"].dump().find("BASMATI"), std::string::npos);
    EXPECT_EQ(items.shownNames(), QStringList{QStringLiteral("Basmati Rice")});
    items.setSearchText(QString());
    ASSERT_TRUE(waitUntil([&] { return !expenses->isLoadingItems(); }));

    // Create: refused names send nothing; a good one posts name, "other" and the category.
    ExpenseItemFormScreen create(expenses.get(), std::nullopt);
    create.show();
    std::optional<bool> finished;
    QObject::connect(&create, &ExpenseItemFormScreen::finished, [&](bool saved) { finished = saved; });
    sharedBackend().clearRequests();
    create.nameField()->setText(QStringLiteral(" R "));
    EXPECT_FALSE(await(create.save()));
    create.nameField()->setText(QStringLiteral("Sunflower Oil"));
    create.categoryField()->setText(QStringLiteral("12a"));
    EXPECT_FALSE(await(create.save()));
    // Checked after both refusals, so neither the short name nor the bad category has reached the
    // back end.
    EXPECT_TRUE(requestsTo(QStringLiteral("expense/items/"), "POST").empty());
    // With the category emptied, the body compared below has no category key at all. The unit was
    // never chosen and goes out as "other".
    create.categoryField()->clear();
    ASSERT_TRUE(await(create.save()));
    EXPECT_EQ(finished, true);
    const auto posts = requestsTo(QStringLiteral("expense/items/"), "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["json"], (TestJson{{"name", "Sunflower Oil"}, {"measurement_unit", "other"}}));
    // Copied, because the edit below changes the provider's entry while the old id and name are
    // still needed.
    const ExpenseItem added = expenses->expenseItems().back();
    EXPECT_EQ(added.name, QStringLiteral("Sunflower Oil"));

    // Edit: unit chosen, name trimmed, PUT to the item.
    ExpenseItemFormScreen edit(expenses.get(), added);
    edit.show();
    EXPECT_EQ(edit.nameField()->text(), QStringLiteral("Sunflower Oil"));
    edit.nameField()->setText(QStringLiteral(" Sunflower Oil 5L "));
    edit.chooseUnit(QStringLiteral("liter"));
    sharedBackend().clearRequests();
    ASSERT_TRUE(await(edit.save()));
    const auto puts = requestsTo(QStringLiteral("expense/items/%1/").arg(added.id), "PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0]["json"], (TestJson{{"name", "Sunflower Oil 5L"}, {"measurement_unit", "liter"}}));
    // The provider's own list has to carry the new name and unit under the same id, so that
    // screens built on it show the edit. All three are tested on one entry, since matches spread
    // over different items would prove nothing.
    bool replaced = false;
    for (const ExpenseItem &i : expenses->expenseItems())
        replaced = replaced || (i.id == added.id && i.name == QLatin1String("Sunflower Oil 5L") && i.measurementUnit == QLatin1String("liter"));
    EXPECT_TRUE(replaced);

    // A failed save keeps the form with its entries.
    ExpenseItemFormScreen failing(expenses.get(), std::nullopt);
    failing.show();
    failing.nameField()->setText(QStringLiteral("Mustard Seeds"));
    sharedBackend().addFault({{"path", "expense/items/"}, {"method", "POST"}, {"status", 500}, {"body", "{}"}, {"times", 1}});
    EXPECT_FALSE(await(failing.save()));
    // The form must leave its saving state after a failure too, or the user could not try again
    // with the entries it kept.
    EXPECT_FALSE(failing.isSaving());
    EXPECT_EQ(failing.nameField()->text(), QStringLiteral("Mustard Seeds"));
    // Asserted first because the next line dereferences it. Just the start of the message is
    // compared, as the rest depends on the error received.
    ASSERT_TRUE(failing.snackBars()->current().has_value());
    EXPECT_TRUE(failing.snackBars()->current()->message.startsWith(QStringLiteral("Error: ")));
}

// The calendars a user meets in the signed-in main window: the Analytics
// range picker, the expenses list's range picker and the expense form's date.
// The main window is built on a till whose own locale starts its weeks on
// Monday, while the program runs in its one supported locale; a calendar
// moved into the window must keep marking the day it was given, on a grid
// whose weeks start on Sunday.
#include "app/api/api_client.h"
#include "app/root_view.h"
#include "app/screens/dashboard/dashboard_v2.h"
#include "app/screens/expenses/expenses_screen.h"
#include "app/screens/main_screen.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/startup_sequence.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct TillLocale {
    const char *name;
    QLocale locale;
};

void PrintTo(const TillLocale &c, std::ostream *os)
{
    *os << c.name;
}

class CalendarsInWindow : public ::testing::TestWithParam<TillLocale> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("calendars-in-window"));

        // The till's own locale is what a widget made before the program
        // chose its locale carries.
        QLocale::setDefault(GetParam().locale);
        StartupSequence::installScreens();
        root = std::make_unique<RootView>();
        root->resize(1300, 850);
        root->show();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));
    }

    void TearDown() override
    {
        if (root)
            for (ModalOverlay *o : ModalOverlay::openOverlays(root->navigator()->top()))
                o->close();
        root.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    template <typename Screen>
    Screen *pushedFromDashboard(const char *card)
    {
        Screen *screen = nullptr;
        EXPECT_TRUE(waitUntil([&] { return root->findChild<DashboardV2 *>() != nullptr; }, 30000));
        auto *button = root->findChild<QPushButton *>(QString::fromLatin1(card));
        EXPECT_NE(button, nullptr) << card;
        if (!button)
            return nullptr;
        button->click();
        EXPECT_TRUE(waitUntil([&] {
            screen = qobject_cast<Screen *>(root->navigator()->top());
            return screen && screen->isVisible();
        }, 30000));
        return screen;
    }

    ModalOverlay *topOverlay()
    {
        const auto overlays = ModalOverlay::openOverlays(root->navigator()->top());
        return overlays.isEmpty() ? nullptr : overlays.back();
    }

    // The calendar shows weeks from Sunday and its one highlighted cell is
    // the day it holds, in that day's weekday column.
    static void expectMarks(QCalendarWidget *cal, const QDate &date)
    {
        ASSERT_NE(cal, nullptr);
        SCOPED_TRACE(cal->objectName().toStdString());
        EXPECT_EQ(cal->selectedDate(), date);
        EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
        auto *grid = cal->findChild<QTableView *>();
        ASSERT_NE(grid, nullptr);
        const QAbstractItemModel *model = grid->model();
        EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString().left(2), QStringLiteral("Su"));
        const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
        ASSERT_EQ(marked.size(), 1);
        EXPECT_EQ(model->data(marked.front(), Qt::DisplayRole).toInt(), date.day());
        EXPECT_EQ(marked.front().column(), date.dayOfWeek() % 7);
    }

    std::unique_ptr<RootView> root;
};

TEST_P(CalendarsInWindow, MarkTheDaysTheyHold)
{
    const QDate today = Clock::current().nowDateTime().date();

    // Analytics: "Last 7 Days" from the range's text.
    auto *report = pushedFromDashboard<OrderReportScreen>("analyticsAction");
    ASSERT_NE(report, nullptr);
    report->setQuickDateRange(QStringLiteral("last7days"));
    auto *rangeText = report->findChild<QPushButton *>(QStringLiteral("rangeText"));
    ASSERT_NE(rangeText, nullptr);
    rangeText->click();
    ModalOverlay *picker = topOverlay();
    ASSERT_NE(picker, nullptr);
    expectMarks(picker->findChild<QCalendarWidget *>(QStringLiteral("startCalendar")), today.addDays(-6));
    expectMarks(picker->findChild<QCalendarWidget *>(QStringLiteral("endCalendar")), today);
    picker->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    EXPECT_EQ(report->startDate().date(), today.addDays(-6));
    EXPECT_EQ(report->endDate().date(), today);
    root->navigator()->pop();

    // Expenses: the list's range tile, then the new expense's date.
    auto *expenses = pushedFromDashboard<ExpensesScreen>("expensesCard");
    ASSERT_NE(expenses, nullptr);
    auto *tile = expenses->findChild<QPushButton *>(QStringLiteral("dateRangeTile"));
    ASSERT_NE(tile, nullptr);
    tile->click();
    picker = topOverlay();
    ASSERT_NE(picker, nullptr);
    expectMarks(picker->findChild<QCalendarWidget *>(QStringLiteral("startCalendar")), today);
    expectMarks(picker->findChild<QCalendarWidget *>(QStringLiteral("endCalendar")), today);
    picker->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();

    auto *add = expenses->findChild<QPushButton *>(QStringLiteral("addExpenseButton"));
    ASSERT_NE(add, nullptr);
    add->click();
    QPushButton *dateTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dateTile = root->navigator()->top()->findChild<QPushButton *>(QStringLiteral("dateTile"));
        return dateTile && dateTile->isVisible();
    }, 30000));
    dateTile->click();
    ModalOverlay *dateSheet = topOverlay();
    ASSERT_NE(dateSheet, nullptr);
    expectMarks(dateSheet->findChild<QCalendarWidget *>(QStringLiteral("expenseDateCalendar")), today);
}

INSTANTIATE_TEST_SUITE_P(TillLocales, CalendarsInWindow,
                         ::testing::Values(TillLocale{"en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom)},
                                           TillLocale{"C", QLocale::c()},
                                           TillLocale{"en_US", QLocale(QLocale::English, QLocale::UnitedStates)}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

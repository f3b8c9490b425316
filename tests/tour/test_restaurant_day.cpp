// "Today" on a till whose own zone is not the restaurant's. The back end
// counts its days in India Standard Time; the till runs in UTC or in Los
// Angeles, a little after midnight in India (still the day before on the
// till's own clock). Signed in as the owner, the Dashboard's day, the
// analytics "Today" and the chart's bar for today all take the same orders:
// the ones after Indian midnight, and none of the evening before.
#include "tests/tour/tour_session.h"

#include "app/screens/dashboard/dashboard_v2.h"
#include "app/screens/main_screen.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/revenue_chart.h"
#include "app/utils/clock.h"
#include "app/utils/money.h"
#include "app/widgets/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Now: 12 March 2031, 00:40 in India; 11 March 19:10 UTC, 12:10 in Los Angeles.
const char *const kNow = "2031-03-12T00:40:00+05:30";

struct Sale {
    const char *at;
    int variant;
    bool today;  // on the restaurant's 12 March
};
const Sale kSales[] = {
    {"2031-03-11T21:00:00+05:30", 2, false},
    {"2031-03-11T23:30:00+05:30", 6, false},
    {"2031-03-12T00:10:00+05:30", 12, true},
    {"2031-03-12T00:20:00+05:30", 2, true},
};

class RestaurantDay : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", GetParam());
        tzset();
        m_clock = std::make_unique<ScopedTestClock>(Timestamp::parseIso8601(QString::fromLatin1(kNow)).value());
        session = std::make_unique<TourSession>(QSize(1280, 720), false,
                                                QStringLiteral("restaurant_day_") + QString::fromLatin1(GetParam()).replace(u'/', u'_'));
        ASSERT_TRUE(session->start()) << session->why().toStdString();
        // Walk-in sales (paid at once) on the evening before and just after
        // midnight, as the back end's clock stood then.
        for (const Sale &s : kSales) {
            session->backend().setClock(QDateTime::fromString(QString::fromLatin1(s.at), Qt::ISODate));
            const HttpResult made = session->backend().call(
                "POST", QStringLiteral("orders/quick_bill/"),
                TestJson{{"items", TestJson::array({TestJson{{"product_id", s.variant}, {"quantity", 1}, {"notes", ""}}})},
                         {"walk_in", true},
                         {"order_type", "pickup"}},
                session->token());
            ASSERT_EQ(made.status, 201) << made.body.toStdString();
            const TestJson answer = TestJson::parse(made.body.toStdString());
            if (s.today) {
                ++todayCount;
                todayFinal += answer.value("final_amount", 0.0);
            }
        }
        session->backend().setClock(QDateTime::fromString(QString::fromLatin1(kNow), Qt::ISODate));
        // The Dashboard adds the amounts before tax, which the bill's answer
        // does not carry: the back end's report of its day does.
        const HttpResult day = session->backend().call(
            "GET", QStringLiteral("orders/report/?start_date=2031-03-12&end_date=2031-03-12"), nullptr, session->token());
        ASSERT_EQ(day.status, 200) << day.body.toStdString();
        const TestJson report = TestJson::parse(day.body.toStdString());
        ASSERT_EQ(report["orders"].size(), size_t(todayCount)) << day.body.toStdString();
        for (const TestJson &order : report["orders"]) {
            const TestJson &amount = order["total_amount"];
            todayTotal += amount.is_string() ? std::stod(amount.get<std::string>()) : amount.get<double>();
        }
    }

    void TearDown() override
    {
        session.reset();
        m_clock.reset();
        if (m_savedTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedTz);
        tzset();
    }

    QString figure(QWidget *screen, const char *name)
    {
        auto *card = screen->findChild<QWidget *>(QString::fromLatin1(name));
        auto *value = card ? card->findChild<QLabel *>(QStringLiteral("figureValue")) : nullptr;
        return value ? value->text() : QString();
    }

    std::unique_ptr<TourSession> session;
    int todayCount = 0;
    double todayTotal = 0;
    double todayFinal = 0;

private:
    QByteArray m_savedTz;
    std::unique_ptr<ScopedTestClock> m_clock;
};

}  // namespace

TEST_P(RestaurantDay, DashboardAndAnalyticsCountTheSameDay)
{
    ASSERT_EQ(todayCount, 2);
    // The Dashboard, live from the document database.
    DashboardV2 *dashboard = nullptr;
    ASSERT_TRUE(TourSession::waitFor([&] { return (dashboard = session->find<DashboardV2>(QStringLiteral("dashboardScreen"))) != nullptr; }));
    EXPECT_TRUE(TourSession::waitFor([&] { return dashboard->ordersText() == QStringLiteral("2"); }, 30000))
        << "the Dashboard counts " << dashboard->ordersText().toStdString() << " orders today";
    EXPECT_EQ(dashboard->revenueText(), Money::rupees(todayTotal));

    // Analytics, from the Dashboard's action: its opening week ends on the
    // restaurant's today, whose bar holds just today's sales.
    Navigator *nav = session->navigator();
    QWidget *before = nav->top();
    session->click(session->find<QWidget>(QStringLiteral("analyticsAction")));
    ASSERT_TRUE(TourSession::waitFor([&] { return nav->top() != before; })) << "Analytics did not open";
    auto *report = qobject_cast<OrderReportScreen *>(nav->top());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(TourSession::waitFor([&] { return report->isVisible() && !report->isLoading(); }));
    const RevenueBuckets &week = report->chart()->buckets();
    ASSERT_FALSE(week.bars.empty());
    EXPECT_EQ(week.bars.back().last, QDate(2031, 3, 12));
    EXPECT_EQ(week.bars.back().count, todayCount);
    EXPECT_DOUBLE_EQ(week.bars.back().revenue, todayFinal);

    // "Today": the back end's figures for its day, and the one bar agrees.
    session->click(report->findChild<QPushButton *>(QStringLiteral("preset_today")));
    ASSERT_TRUE(TourSession::waitFor([&] { return !report->isLoading() && report->chart()->buckets().bars.size() == 1; }));
    EXPECT_EQ(figure(report, "figureOrders"), QString::number(todayCount));
    EXPECT_EQ(figure(report, "figureRevenue"), ReportRules::money(todayFinal));
    const RevenueBuckets &today = report->chart()->buckets();
    EXPECT_EQ(today.bars.front().first, QDate(2031, 3, 12));
    EXPECT_EQ(today.bars.front().count, todayCount);
    EXPECT_DOUBLE_EQ(today.bars.front().revenue, todayFinal);
}

INSTANTIATE_TEST_SUITE_P(TillZones, RestaurantDay, ::testing::Values("UTC", "America/Los_Angeles"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

// The analytics screen's work from a report answer's arrival to the chart and
// the figures painted: 10,000 orders over 90 days are read from JSON (placed
// ones dropped), sorted, summed, bucketed and drawn at 1300 px.
#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/report_widgets.h"
#include "app/screens/reports/revenue_chart.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFrame>
#include <QPixmap>

using namespace quorvel;

namespace {

// Both the order dates and the chart's range count back from this fixed moment, so they stay in
// step and every run gets the same input.
const QDateTime kEnd(QDate(2031, 3, 31), QTime(18, 0));

Json answerOf(int orders, int days)
{
    Json list = Json::array();
    const char *statuses[] = {"paid", "completed", "accepted", "placed", "cancelled"};
    for (int i = 0; i < orders; ++i) {
        // The minutes stay below 600, so the earliest time is 08:01 and no order slips into the
        // day before. Order 605 lands 65 days back at 17:55.
        const QDateTime at = kEnd.addDays(-(i % days)).addSecs(-(i % 600) * 60);
        // A local-time QDateTime prints without an offset, so this suffix gives the string exactly
        // one.
        const std::string iso = at.toString(Qt::ISODateWithMs).toStdString() + "+05:30";
        list.push_back(Json{{"id", i + 1}, {"order_number", i + 1}, {"status", statuses[i % 5]},
                            {"total_amount", 100 + i % 900}, {"discount", 0}, {"tax_amount", 5},
                            {"final_amount", 105 + i % 900}, {"created_at", iso}, {"updated_at", iso},
                            {"items_count", 1 + i % 7}});
    }
    return Json{{"total_pages", 1}, {"current_page", 1}, {"has_next", false}, {"has_previous", false},
                {"orders", std::move(list)}};
}

void AnswerToPaintedChart(benchmark::State &state)
{
    // Built before the loop as a Json value, so neither making the answer nor parsing JSON text is
    // timed.
    const Json answer = answerOf(10000, 90);
    RevenueChart chart;
    chart.resize(1268, 400);
    for (auto _ : state) {
        // Read afresh each round because the sort below works in place; a kept page would reach it
        // already sorted.
        ReportRules::Page page = ReportRules::readPage(answer);
        ReportRules::sortOrders(page.orders, QStringLiteral("created_at"), false);
        const auto summary = ReportRules::summarize(page.orders);
        // Both ends count: offsets 0 to 89 are the 90 days that answerOf fills.
        chart.setData(page.orders, kEnd.addDays(-89), kEnd);
        // grab() paints a widget that was never shown, at once and without an event loop.
        QPixmap painted = chart.grab();
        QFrame *figures = ReportWidgets::figureCard(ReportIcons::rupee, Qt::green, ReportRules::money(summary.revenue),
                                                    QStringLiteral("Total Revenue"), QStringLiteral("figureRevenue"));
        figures->resize(300, 120);
        QPixmap figure = figures->grab();
        delete figures;
        benchmark::DoNotOptimize(painted);
        benchmark::DoNotOptimize(figure);
    }
}
BENCHMARK(AnswerToPaintedChart)->Unit(benchmark::kMillisecond);

// The page is read once and left unsorted, so the chart gets the orders in the sequence answerOf
// made them.
void ChartOnly(benchmark::State &state)
{
    const ReportRules::Page page = ReportRules::readPage(answerOf(10000, 90));
    RevenueChart chart;
    chart.resize(1268, 400);
    for (auto _ : state) {
        chart.setData(page.orders, kEnd.addDays(-89), kEnd);
        QPixmap painted = chart.grab();
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(ChartOnly)->Unit(benchmark::kMillisecond);

void ReadAnswerOnly(benchmark::State &state)
{
    const Json answer = answerOf(10000, 90);
    for (auto _ : state) {
        ReportRules::Page page = ReportRules::readPage(answer);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(ReadAnswerOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin; no display is needed
    // then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

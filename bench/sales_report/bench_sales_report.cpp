// The sales report PDF of 30 days with 10,000 orders (about 385 pages), and,
// for comparison in the same run, a bare one-page PDF with a line of text.
#include "app/services/pdf_report_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

using namespace quorvel;

namespace {

std::vector<Order> ordersOf30Days(int count)
{
    std::vector<Order> orders;
    orders.reserve(static_cast<size_t>(count));
    const QDateTime start(QDate(2026, 11, 17), QTime(10, 0));
    for (int i = 0; i < count; ++i) {
        Order o;
        o.id = 100000 + i;
        o.orderNumber = i + 1;
        if (i % 3)
            o.userName = QStringLiteral("Customer %1").arg(i % 97);
        o.finalAmount = 120.5 + (i % 50) * 7.25;
        o.itemsCount = 1 + i % 6;
        o.status = i % 11 ? QStringLiteral("paid") : QStringLiteral("cancelled");
        o.createdOn = Timestamp::fromDateTime(start.addSecs(static_cast<qint64>(i) * 30 * 24 * 3600 / count));
        orders.push_back(o);
    }
    return orders;
}

void SalesReport10kOrders(benchmark::State &state)
{
    const auto orders = ordersOf30Days(10000);
    for (auto _ : state) {
        const QByteArray pdf = PdfReportService::renderReport(orders, QStringLiteral("Cafe One"), std::nullopt, QDate(2026, 11, 17),
                                                              QDate(2026, 12, 16), QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        benchmark::DoNotOptimize(pdf.size());
        state.counters["bytes"] = static_cast<double>(pdf.size());
    }
}
BENCHMARK(SalesReport10kOrders)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BareOnePagePdf(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("Sales Report"));
        p.end();
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BareOnePagePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The sales report PDF of 30 days with 10,000 orders (about 385 pages), and,
// for comparison in the same run, a bare one-page PDF with a line of text.
//
//   bench_sales_report [benchmark options]
//   bench_sales_report --write-pdf=PATH        writes the 10,000-order report
//   bench_sales_report --write-mixed-pdf=PATH  writes 300 orders whose names
//       wrap, break words, hold line breaks or Devanagari, or are empty
// (to compare the output of two builds, e.g. with pdftotext / pdftoppm).
#include "app/services/pdf_report_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

using namespace quorvel;

namespace {

// Spreads count orders evenly over 30 days from start: 300 orders are 8,640 seconds apart. Values
// depend on the index alone, so equal counts give equal orders. A count of 0 gives an empty list,
// as the division sits inside the loop.
std::vector<Order> ordersOf30Days(int count)
{
    std::vector<Order> orders;
    orders.reserve(static_cast<size_t>(count));
    const QDateTime start(QDate(2026, 11, 17), QTime(10, 0));
    for (int i = 0; i < count; ++i) {
        Order o;
        o.id = 100000 + i;
        o.orderNumber = i + 1;
        // Orders whose index is a multiple of 3 keep userName unset.
        if (i % 3)
            o.userName = QStringLiteral("Customer %1").arg(i % 97);
        o.finalAmount = 120.5 + (i % 50) * 7.25;
        o.itemsCount = 1 + i % 6;
        o.status = i % 11 ? QStringLiteral("paid") : QStringLiteral("cancelled");
        // Widened before multiplying: from i = 829 the product no longer fits in 32 bits.
        o.createdOn = Timestamp::fromDateTime(start.addSecs(static_cast<qint64>(i) * 30 * 24 * 3600 / count));
        orders.push_back(o);
    }
    return orders;
}

std::vector<Order> mixedOrders()
{
    const QStringList names{QStringLiteral("Asha"),
                            QString(),
                            QStringLiteral("A customer whose name is long enough to wrap onto a second and a third line"),
                            QStringLiteral("Supercalifragilisticexpialidocious-Restaurant-Guest"),
                            QStringLiteral("Two\nlines"),
                            QString::fromUtf8("अनिल (Anil) शर्मा"),
                            QStringLiteral("Tab\tseparated  and   spaced"),
                            QStringLiteral("Ünïcödé Café & Co.")};
    std::vector<Order> orders = ordersOf30Days(300);
    for (size_t i = 0; i < orders.size(); ++i) {
        // Unset here, unlike the empty string in the list. The steps of 5 and 8 share no factor,
        // so each name still turns up: index 4 loses its name, but index 12 gets the same one.
        if (i % 5 == 4)
            orders[i].userName.reset();
        else
            orders[i].userName = names[static_cast<int>(i % static_cast<size_t>(names.size()))];
        // Overwrites the status set earlier, also a cancelled one, as at index 0 or 143.
        if (i % 13 == 0)
            orders[i].status = QStringLiteral("out for delivery and then some more words");
    }
    return orders;
}

// Period and time are constants rather than the clock's, so two builds render from the same input.
QByteArray salesReport(const std::vector<Order> &orders)
{
    return PdfReportService::renderReport(orders, QStringLiteral("Cafe One"), std::nullopt, QDate(2026, 11, 17), QDate(2026, 12, 16),
                                          QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
}

void SalesReport10kOrders(benchmark::State &state)
{
    const auto orders = ordersOf30Days(10000);
    for (auto _ : state) {
        const QByteArray pdf = salesReport(orders);
        benchmark::DoNotOptimize(pdf.size());
        // Assigned, not added up, so the counter holds the size of one PDF.
        state.counters["bytes"] = static_cast<double>(pdf.size());
    }
}
BENCHMARK(SalesReport10kOrders)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BareOnePagePdf(benchmark::State &state)
{
    for (auto _ : state) {
        // Each object here writes into the one declared before it, so this order lets them be
        // destroyed from the painter back to the bytes.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        p.drawText(100, 100, QStringLiteral("Sales Report"));
        // Ending the painter completes the PDF in the buffer; before that, the size would miss its
        // closing part.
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
    // Looked for before the benchmark library sees the arguments. The first write option found
    // ends the program, so no benchmark runs.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool mixed = arg.startsWith(QStringLiteral("--write-mixed-pdf="));
        if (mixed || arg.startsWith(QStringLiteral("--write-pdf="))) {
            // Takes all that follows the first equals sign, so a path such as a=b.pdf stays whole.
            QFile out(arg.section(QLatin1Char('='), 1));
            // The file is opened first, so a path that can't be opened fails before any report is
            // rendered.
            if (!out.open(QIODevice::WriteOnly) || out.write(salesReport(mixed ? mixedOrders() : ordersOf30Days(10000))) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Bytes of a 40-line bill with the organization's logo. The logo's download
// and first decode are outside the measured loop; "PreparedLogo" also leaves
// out its resize and dithering (done once per bill), "WithLogoPreparation"
// includes them.
#include "app/services/thermal_printer_byte_generator.h"
#include "app/utils/receipt_logo.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// All values are fixed, so every benchmark and every run works on the same bill. The third value
// cycles through 1, 2 and 3 and the fourth is 4.75 times it: i = 4 gives 99.5, 2 and 9.5.
BillReceipt fortyLines()
{
    BillReceipt bill;
    for (int i = 0; i < 40; ++i)
        bill.items.append({QStringLiteral("Item number %1 special").arg(i), 95.5 + i, 1 + i % 3, 4.75 * (1 + i % 3)});
    bill.customerName = QStringLiteral("Asha Menon");
    bill.orderNumber = QStringLiteral("1234");
    bill.orderType = QStringLiteral("delivery");
    bill.deliveryCharge = 40;
    bill.discount = 55.5;
    bill.usedCredits = 20;
    bill.earnedCredits = 12;
    return bill;
}

ReceiptOrganization organization()
{
    ReceiptOrganization org;
    org.name = QStringLiteral("Spice Route Kitchen");
    org.billFooter = QStringLiteral("Thank you! Visit again\nOpen 9 to 11");
    org.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    return org;
}

QImage decodedLogo()
{
    QImage img(1000, 500, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before anything is drawn. The
    // margins around the ellipse stay transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setBrush(Qt::black);
    p.drawEllipse(100, 50, 800, 400);
    p.setBrush(QColor(200, 120, 30));
    p.drawRect(300, 150, 400, 200);
    return img;
}

void PreparedLogo(benchmark::State &state)
{
    const BillReceipt bill = fortyLines();
    const ReceiptOrganization org = organization();
    // Prepared before the loop, so the time covers only generating the bytes, with the logo's
    // among them.
    const std::optional<QImage> logo = ReceiptLogo::prepare(decodedLogo());
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalPrinterByteGenerator::generateBillBytes(bill, org, logo));
}
BENCHMARK(PreparedLogo)->Unit(benchmark::kMicrosecond);

// Starts from the same decoded image in each pass. Its time less that of PreparedLogo is the cost
// of prepare().
void WithLogoPreparation(benchmark::State &state)
{
    const BillReceipt bill = fortyLines();
    const ReceiptOrganization org = organization();
    const QImage decoded = decodedLogo();
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalPrinterByteGenerator::generateBillBytes(bill, org, ReceiptLogo::prepare(decoded)));
}
BENCHMARK(WithLogoPreparation)->Unit(benchmark::kMicrosecond);

// The baseline: the time of PreparedLogo less this one is what a ready logo adds to a bill.
void NoLogo(benchmark::State &state)
{
    const BillReceipt bill = fortyLines();
    const ReceiptOrganization org = organization();
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalPrinterByteGenerator::generateBillBytes(bill, org, std::nullopt));
}
BENCHMARK(NoLogo)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, which picks its platform then. With
    // offscreen the benchmark runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Takes the flags it knows, such as --benchmark_filter, out of argv after Qt has taken its
    // own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

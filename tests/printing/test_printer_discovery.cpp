#include "app/models/discovered_thermal_printer.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/print_deadline.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/utils/clock.h"
#include "app/utils/print_error.h"
#include "app/utils/storage_manager.h"
#include "engine/printer_error.h"
#include "cups_queue.h"
#include "escpos_decoder.h"
#include "host/plugins/cups/cups_printers_plugin.h"
#include "run_task.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quorvel;
using quorvel::test::runTask;
using Service = ThermalPrinterDiscoveryService;
using namespace quorvel::test::cups;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

DiscoveredThermalPrinter named(const QString &name)
{
    DiscoveredThermalPrinter p;
    p.name = name;
    p.address = name;
    return p;
}

// ---- rules that need no printer ----

TEST(PrinterRules, OnlineStateFromProperties)
{
    const std::pair<QVariantMap, bool> cases[] = {
        {{{"isOnline", false}, {"status", 0}}, false},
        {{{"isOnline", true}}, true},
        {{{"status", 0}}, true},
        {{{"status", 3}}, false},
        {{{"status", QStringLiteral("Ready")}}, true},
        {{{"status", QStringLiteral("Paused")}}, false},
        {{{"status", QStringLiteral("warming up")}, {"isReady", true}}, true},
        {{{"status", true}}, true},
        {{{"isReady", true}}, true},
        {{{"isReady", false}}, false},
        {{{"statusMessages", QVariantList{QStringLiteral("Online, error")}}}, false},
        {{{"statusMessages", QVariantList{42, QStringLiteral("idle")}}, {"status", 3}}, true},
        {{{"statusMessages", QStringList{QStringLiteral("toner low")}}, {"status", 0}}, true},
        {{{"statusMessages", QVariantList{}}}, false},
        {{}, false},
    };
    for (const auto &[props, online] : cases)
        EXPECT_EQ(Service::checkPrinterOnlineStatus(props), online) << QVariant(props).toString().toStdString() << " " << props.keys().join(',').toStdString();
}

TEST(PrinterRules, WaitAfterAJob)
{
    const std::pair<qint64, int> cases[] = {{2, 500}, {4096, 600}, {10000, 888}, {102400, 5000}, {0, 500}, {2048, 500}, {3000, 546}};
    for (const auto &[bytes, ms] : cases)
        EXPECT_EQ(Service::calculateProcessingDelay(bytes), ms) << bytes;
}

TEST(PrinterRules, VirtualPrinters)
{
    for (const char *name : {"Microsoft Print to PDF", "Fax", "OneNote for Windows 10", "Adobe PDF", "Microsoft_Print_to_PDF", "Foxit Reader", "Snagit 2024"})
        EXPECT_TRUE(Service::isVirtualPrinter(QString::fromLatin1(name))) << name;
    for (const char *name : {"EPSON TM-T82", "Thermal58", "Kitchen"})
        EXPECT_FALSE(Service::isVirtualPrinter(QString::fromLatin1(name))) << name;
}

TEST(PrinterRules, PrinterRecords)
{
    DiscoveredThermalPrinter a = named(QStringLiteral("Counter"));
    DiscoveredThermalPrinter b = a;
    b.isConnected = true;
    b.port = QStringLiteral("usb://x");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.toString(), QStringLiteral("DiscoveredThermalPrinter(name: Counter, address: Counter, type: PrinterConnectionType.usb, isPaired: true, isConnected: false)"));
    EXPECT_THROW(a.connect(), PrintError);
}

TEST(PrinterRules, AddressesShownWithoutCredentials)
{
    const std::pair<const char *, const char *> cases[] = {
        {"smb://user:secret@fileserver/Receipts", "smb://fileserver/Receipts"},
        {"ipp://admin@10.0.0.5:631/printers/p", "ipp://10.0.0.5:631/printers/p"},
        {"socket://10.0.0.9:9100", "socket://10.0.0.9:9100"},
        {"usb://EPSON/TM-T82?serial=1234", "usb://EPSON/TM-T82?serial=1234"},
        {"capture:/tmp/x/Thermal58", "capture:/tmp/x/Thermal58"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(host::CupsPrintersPlugin::withoutCredentials(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// A plug-in whose answers the test sets, for the rules around the calls.
class ScriptedPrinters final : public PrintersPlugin {
public:
    QStringList names;
    QList<QVariantMap> properties;  // one per getPrinterProperties call, the last one repeats
    bool propertiesFail = false;
    bool accept = true;
    QList<QByteArray> sent;
    // When set, jobs get ids and each getJobState call answers the next
    // state (the last one repeats); empty: jobs without ids.
    QStringList jobStates;
    bool jobStateFails = false;

    // When set, getPrinterProperties never answers (a print server that stopped).
    bool propertiesHang = false;
    QFutureInterface<QVariantMap> unanswered;

    QFuture<QStringList> getAvailablePrinters() override { return QtFuture::makeReadyFuture(names); }
    QFuture<QVariantMap> getPrinterProperties(const QString &) override
    {
        if (propertiesHang) {
            unanswered.reportStarted();
            return unanswered.future();
        }
        if (propertiesFail) {
            QFutureInterface<QVariantMap> f;
            f.reportStarted();
            f.reportException(PrinterError(QStringLiteral("no such printer")));
            f.reportFinished();
            return f.future();
        }
        const QVariantMap p = properties.size() > 1 ? properties.takeFirst() : properties.value(0);
        return QtFuture::makeReadyFuture(p);
    }
    QFuture<bool> printRawData(const QString &, const QByteArray &data, bool) override
    {
        sent.append(data);
        return QtFuture::makeReadyFuture(accept);
    }
    QFuture<int> submitRawJob(const QString &name, const QByteArray &data, bool raw) override
    {
        if (jobStates.isEmpty())
            return PrintersPlugin::submitRawJob(name, data, raw);
        sent.append(data);
        return QtFuture::makeReadyFuture(accept ? int(sent.size()) : 0);
    }
    QFuture<QString> getJobState(const QString &name, int jobId) override
    {
        if (jobStateFails || jobStates.isEmpty())
            return PrintersPlugin::getJobState(name, jobId);
        const QString state = jobStates.size() > 1 ? jobStates.takeFirst() : jobStates.value(0);
        return QtFuture::makeReadyFuture(state);
    }
};

class ScriptedPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { Service::setPrintersPlugin(printers); }
    void TearDown() override { Service::setPrintersPlugin(nullptr); }
    std::shared_ptr<ScriptedPrinters> printers = std::make_shared<ScriptedPrinters>();
};

TEST_F(ScriptedPrinterTest, AJobLeftInTheQueueIsReported)
{
    printers->properties = {{{"jobs", 0}}, {{"jobs", 1}}};
    try {
        runTask(Service::printBytes(named(QStringLiteral("P")), QByteArray("x")));
        ADD_FAILURE() << "expected the queued-job failure";
    } catch (const PrintError &e) {
        EXPECT_EQ(e.message(), Service::kQueuedOffline + QStringLiteral("1"));
    }
}

// The outcome of a print follows our own job; the queue's count (which other
// programs' jobs change) only where the job cannot be followed.
TEST_F(ScriptedPrinterTest, OutcomeFollowsOurOwnJob)
{
    struct Case {
        const char *state;    // our job after the wait; "" = cannot be read
        int jobsBefore, jobsAfter;
        const char *outcome;  // "ok", "queued" or "failed"
    };
    const Case cases[] = {
        {"completed", 0, 1, "ok"},      // a foreign job arrived meanwhile
        {"completed", 3, 0, "ok"},
        {"pending", 2, 2, "queued"},    // a foreign job left meanwhile
        {"held", 0, 1, "queued"},
        {"processing", 0, 1, "queued"},
        {"stopped", 0, 1, "queued"},
        {"aborted", 0, 0, "failed"},    // left the queue without printing
        {"canceled", 0, 0, "failed"},
        {"", 0, 0, "ok"},               // unreadable: the count decides
        {"", 0, 1, "queued"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.jobsBefore) + "->" + std::to_string(c.jobsAfter));
        printers->properties = {{{"jobs", c.jobsBefore}}, {{"jobs", c.jobsAfter}}};
        printers->jobStates = {QString::fromLatin1(*c.state ? c.state : "pending")};
        printers->jobStateFails = !*c.state;
        QString outcome = QStringLiteral("ok");
        try {
            EXPECT_TRUE(runTask(Service::printBytes(named(QStringLiteral("P")), QByteArray("bill"))));
        } catch (const PrintError &e) {
            if (e.message().startsWith(Service::kQueuedOffline)) {
                outcome = QStringLiteral("queued");
                EXPECT_EQ(e.message(), Service::kQueuedOffline + QString::number(std::max(c.jobsAfter, 1)));
            } else {
                outcome = QStringLiteral("failed");
                EXPECT_EQ(e.message(), Service::kPrintCommandFailed);
            }
        }
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome));
    }
}

TEST_F(ScriptedPrinterTest, ProbeRules)
{
    printers->properties = {{{"isOnline", false}}};
    EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("P"))));
    EXPECT_TRUE(printers->sent.isEmpty());  // nothing printed on an offline printer

    printers->properties = {{}};
    EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("P"))));
    EXPECT_TRUE(printers->sent.isEmpty());

    printers->propertiesFail = true;  // unreadable: probe anyway
    EXPECT_TRUE(runTask(Service::isPrinterAvailable(QStringLiteral("P"))));
    ASSERT_EQ(printers->sent.size(), 1);
    EXPECT_EQ(printers->sent[0], QByteArray("\x1B\x40", 2));

    printers->accept = false;
    EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("P"))));
}

QCoro::Task<void> probeInto(std::optional<bool> &available, PrintDeadline limit)
{
    available = co_await Service::isPrinterAvailable(QStringLiteral("P"), limit);
}

// A probe tied to an owner (the print button of a preview) ends as soon as
// the owner goes, wherever it waits for the print server, instead of waiting
// out the attempt's limit for an answer nobody will read, or never ending
// when the program exits meanwhile.
TEST_F(ScriptedPrinterTest, AProbeEndsWhenItsOwnerGoes)
{
    struct Case {
        const char *waitingFor;
        bool propertiesHang;  // else the probe job is sent and the probe waits for it to print
    };
    const Case cases[] = {{"the printer's properties", true}, {"the probe job to print", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.waitingFor);
        printers->propertiesHang = c.propertiesHang;
        printers->properties = {{{"isOnline", true}, {"jobs", 0}}};
        printers->jobStates = {QStringLiteral("completed")};
        printers->sent.clear();
        auto owner = std::make_unique<QObject>();
        std::optional<bool> available;
        const PrintDeadline limit = PrintDeadline::forAttempt().endingWith(owner.get());
        QCoro::Task<void> probe = probeInto(available, limit);
        EXPECT_EQ(printers->sent.size(), c.propertiesHang ? 0 : 1);
        QCoreApplication::processEvents();
        ASSERT_FALSE(probe.isReady());
        owner.reset();
        // Ended within the owner's destruction, with no event loop turn.
        EXPECT_TRUE(probe.isReady());
        EXPECT_EQ(available, std::optional<bool>(false));
        // A probe started after its owner went sends nothing.
        printers->propertiesHang = false;
        printers->sent.clear();
        EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("P"), limit)));
        EXPECT_TRUE(printers->sent.isEmpty());
    }
}

TEST_F(ScriptedPrinterTest, PrinterNotFound)
{
    printers->names = {QStringLiteral("Other")};
    printers->properties = {{{"isOnline", false}}};
    try {
        runTask(Service::getPrinterForPrinting(QStringLiteral("Counter"), QStringLiteral("Counter")));
        ADD_FAILURE();
    } catch (const PrintError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Printer \"Counter\" (Counter) not found. Please ensure the printer is turned on and discover it in printer settings."));
    }
    Service::setPrintersPlugin(nullptr);
    EXPECT_TRUE(runTask(Service::discoverAllPrinters()).isEmpty());
    EXPECT_THROW(runTask(Service::discoverUsbPrinters()), PrintError);
}

// ---- the private CUPS server ----

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUORVEL_REQUIRE_REAL_PART(!serverSocket().isEmpty(), "the private print server (ctest fixture cupsd)");
        plugin = std::make_shared<host::CupsPrintersPlugin>(serverSocket());
        Service::setPrintersPlugin(plugin);
    }
    void TearDown() override { Service::setPrintersPlugin(nullptr); }
    std::shared_ptr<host::CupsPrintersPlugin> plugin;
};

TEST_F(CupsPrinting, PluginListsPrintersAndReadsTheirState)
{
    const QStringList names = plugin->getAvailablePrinters().result();
    for (const char *q : {"Thermal58", "Kitchen58", "PDF_Writer", "Offline58", "Rejecting58"})
        EXPECT_TRUE(names.contains(QLatin1String(q))) << q;

    auto props = [&](const char *q) { return plugin->getPrinterProperties(QString::fromLatin1(q)).result(); };
    const QVariantMap thermal = props("Thermal58");
    EXPECT_EQ(thermal.value("isOnline"), QVariant(true));
    EXPECT_EQ(thermal.value("isReady"), QVariant(true));
    EXPECT_EQ(thermal.value("port").toString(), QStringLiteral("capture:") + captureDir(QStringLiteral("Thermal58")));
    EXPECT_EQ(thermal.value("jobs").typeId(), QMetaType::Int);
    EXPECT_TRUE(Service::checkPrinterOnlineStatus(thermal));

    const QVariantMap offline = props("Offline58");
    EXPECT_EQ(offline.value("isOnline"), QVariant(false));
    EXPECT_EQ(offline.value("status").toString(), QStringLiteral("stopped"));
    EXPECT_TRUE(offline.value("statusMessages").toStringList().contains(QStringLiteral("paused")));
    EXPECT_FALSE(Service::checkPrinterOnlineStatus(offline));

    const QVariantMap rejecting = props("Rejecting58");
    EXPECT_EQ(rejecting.value("isReady"), QVariant(false));
    EXPECT_EQ(rejecting.value("isOnline"), QVariant(false));

    EXPECT_THROW(props("No_Such_Printer"), PrinterError);
}

TEST_F(CupsPrinting, BillArrivesByteForByteAfterTheProbe)
{
    const QString queue = makeQueue("Bill");
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3))));
    BillReceipt bill;
    bill.items = {{QStringLiteral("Paneer Tikka"), 240.0, 2, 24.0}};
    bill.orderNumber = QStringLiteral("57");
    bill.orderType = QStringLiteral("pickup");
    const QByteArray bytes = ThermalPrinterByteGenerator::generateBillBytes(bill, {}, std::nullopt);

    const DiscoveredThermalPrinter printer = runTask(Service::getPrinterForPrinting(queue, queue));
    EXPECT_EQ(printer.name, queue);
    EXPECT_TRUE(printer.isConnected);  // found by discovery, whose probe succeeded
    EXPECT_EQ(printer.port, QStringLiteral("capture:") + captureDir(queue));
    EXPECT_TRUE(runTask(Service::printBytes(printer, bytes)));

    // The discovery's probe, getPrinterForPrinting's probe, then the bill. A
    // discovery run by a parallel test may add further probes before or
    // after it, so look for the bill among the jobs.
    QList<QByteArray> jobs = waitForJobs(queue, 3);
    for (int i = 0; i < 100 && !jobs.contains(bytes); ++i)
        jobs = waitForJobs(queue, int(jobs.size()) + 1, 200);
    ASSERT_GE(jobs.size(), 3);
    const qsizetype billAt = jobs.indexOf(bytes);
    ASSERT_GE(billAt, 2) << "the bill must follow the two probes";
    EXPECT_EQ(jobs.count(bytes), 1);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (i != billAt) {
            EXPECT_EQ(jobs[i], QByteArray("\x1B\x40", 2)) << i;
        }
    }
    EXPECT_EQ(quorvel::test::EscPosDecoder::readable(quorvel::test::EscPosDecoder::decode(jobs[billAt])).value(1), QStringLiteral("RECEIPT #57 [DINE IN]"));
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

// Another program's job arriving on the same queue while we wait (another
// till's bill, a probe) says nothing about ours: the bill printed.
TEST_F(CupsPrinting, AForeignJobArrivingMeanwhileIsNotOurs)
{
    const QString queue = makeQueue("Shared");
    const QString foreign = quorvel::test::makeScratchDir(QStringLiteral("foreign-job")) + QStringLiteral("/job.bin");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("foreign");
    }
    // Held, so it stays in the queue until the test removes it; sent while
    // our job's wait runs (it lasts at least 500 ms).
    QTimer::singleShot(100, [&] { admin("lp", {QStringLiteral("-d"), queue, QStringLiteral("-H"), QStringLiteral("indefinite"), foreign}); });
    EXPECT_TRUE(runTask(Service::printBytes(named(queue), QByteArray("BILL"))));
    const QVariantMap props = plugin->getPrinterProperties(queue).result();
    EXPECT_EQ(props.value("jobs").toInt(), 1) << "the held foreign job is still queued";
    const QList<QByteArray> jobs = waitForJobs(queue, 1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0], QByteArray("BILL"));
    admin("lpadmin", {QStringLiteral("-x"), queue});
    QDir(QFileInfo(foreign).path()).removeRecursively();
}

TEST_F(CupsPrinting, DisabledQueueKeepsTheJobAndSaysSo)
{
    EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("Offline58"))));
    EXPECT_TRUE(jobsOf(QStringLiteral("Offline58")).isEmpty());  // the probe sent nothing

    const QString queue = makeQueue("Paused");
    admin("cupsdisable", {QStringLiteral("-r"), QStringLiteral("switched off"), queue});
    try {
        runTask(Service::printBytes(named(queue), QByteArray("KOT")));
        ADD_FAILURE() << "a job on a disabled queue must be reported";
    } catch (const PrintError &e) {
        EXPECT_EQ(e.message(), Service::kQueuedOffline + QStringLiteral("1"));
    }
    EXPECT_TRUE(jobsOf(queue).isEmpty());
    admin("cupsenable", {queue});
    const QList<QByteArray> jobs = waitForJobs(queue, 1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0], QByteArray("KOT"));
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

TEST_F(CupsPrinting, RejectingQueueFailsThePrint)
{
    try {
        runTask(Service::printBytes(named(QStringLiteral("Rejecting58")), QByteArray("bill")));
        ADD_FAILURE() << "a rejecting queue must fail the print";
    } catch (const PrintError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Print command failed. Printer may be offline or unavailable."));
    }
    EXPECT_FALSE(runTask(Service::isPrinterAvailable(QStringLiteral("Rejecting58"))));
}

TEST_F(CupsPrinting, DiscoverySkipsVirtualPrintersAndCachesTheRest)
{
    const QString queue = makeQueue("Gone");
    const QList<DiscoveredThermalPrinter> found = runTask(Service::discoverAllPrinters());
    QHash<QString, DiscoveredThermalPrinter> byName;
    for (const auto &p : found)
        byName.insert(p.name, p);
    EXPECT_FALSE(byName.contains(QStringLiteral("PDF_Writer")));
    ASSERT_TRUE(byName.contains(QStringLiteral("Thermal58")));
    EXPECT_TRUE(byName[QStringLiteral("Thermal58")].isConnected);
    EXPECT_EQ(byName[QStringLiteral("Thermal58")].type, PrinterConnectionType::usb);
    EXPECT_FALSE(byName[QStringLiteral("Offline58")].isConnected);
    EXPECT_FALSE(byName[QStringLiteral("Rejecting58")].isConnected);
    ASSERT_TRUE(byName.contains(queue));
    EXPECT_TRUE(Service::getDiscoveredPrinter(queue).has_value());

    // Removed from the print system: the cached record is still handed out,
    // and the job then fails.
    admin("lpadmin", {QStringLiteral("-x"), queue});
    const DiscoveredThermalPrinter cached = runTask(Service::getPrinterForPrinting(queue, queue));
    EXPECT_EQ(cached.name, queue);
    EXPECT_THROW(runTask(Service::printBytes(cached, QByteArray("x"))), PrintError);

    // Start-up preparation never fails, whatever is stored.
    runTask(Service::initializeDefaultBillPrinter(queue, queue, QStringLiteral("usb")));
    runTask(Service::initializeDefaultBillPrinter(QStringLiteral("X"), std::nullopt, QStringLiteral("usb")));
}

TEST_F(CupsPrinting, StartUpPreparesTheStoredDefaultBillPrinter)
{
    const QString queue = makeQueue("Default");
    StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("default-printer")));
    runTask(StorageManager::instance().initialize());
    runTask(Service::initializeDefaultBillPrinter());  // nothing stored: nothing happens
    EXPECT_TRUE(jobsOf(queue).isEmpty());

    ASSERT_TRUE(runTask(StorageManager::instance().saveDefaultBillPrinter(queue, queue, QStringLiteral("usb"))));
    runTask(Service::initializeDefaultBillPrinter());
    const QList<QByteArray> jobs = waitForJobs(queue, 1);
    ASSERT_FALSE(jobs.isEmpty());
    EXPECT_EQ(jobs.last(), QByteArray("\x1B\x40", 2));
    EXPECT_TRUE(Service::getDiscoveredPrinter(queue).has_value());
    StorageManager::resetInstance();
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

}  // namespace

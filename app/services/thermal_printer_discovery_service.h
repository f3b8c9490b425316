#pragma once

#include "app/models/discovered_thermal_printer.h"
#include "app/services/print_deadline.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace quorvel {

class PrintersPlugin;

// The application's only way to the receipt printers: lists the installed
// printers (skipping virtual ones), probes whether one is usable, sends raw
// jobs and checks afterwards that they left the queue, and keeps the printers
// it found. Everything runs on the UI thread's event loop; the printers
// plug-in does the blocking work on its own threads.
class ThermalPrinterDiscoveryService {
public:
    // The printers plug-in all calls go through (installed at start-up).
    static void setPrintersPlugin(std::shared_ptr<PrintersPlugin> plugin);

    // discoverUsbPrinters, or an empty list when that fails (logged).
    static QCoro::Task<QList<DiscoveredThermalPrinter>> discoverAllPrinters(PrintDeadline deadline = {});
    // Throws PrintError "Failed to get Windows printers: ..." when the
    // printers cannot be listed. Probes every printer it lists, each probe
    // within `deadline` (unlimited: an attempt's limit per probe).
    static QCoro::Task<QList<DiscoveredThermalPrinter>> discoverUsbPrinters(PrintDeadline deadline = {});
    static bool isVirtualPrinter(const QString &name);

    // The availability probe: unless the printer's properties say it is not
    // online, sends it a two-byte reset (ESC @) job. Never throws; false
    // when the deadline passes (a probe alone gets one attempt's limit) or
    // the deadline's owner goes (PrintDeadline::endingWith).
    static QCoro::Task<bool> isPrinterAvailable(QString printerName);
    static QCoro::Task<bool> isPrinterAvailable(QString printerName, PrintDeadline deadline);
    static bool checkPrinterOnlineStatus(const QVariantMap &properties);

    // Sends the bytes and, after a wait, checks that our job left the queue
    // (by its id where the printers plug-in names jobs, else by the queue's
    // count); true, or throws PrintError with the text the user reads. Every
    // call to the print system stays within `deadline`: once it passes the
    // PrintError says so, and nothing more is sent.
    static QCoro::Task<bool> printBytes(DiscoveredThermalPrinter printer, QByteArray bytes,
                                        PrintDeadline deadline = {});
    // 400 ms plus 50 ms per KiB, kept within 500..5000 ms.
    static int calculateProcessingDelay(qint64 byteCount);
    // The printer's queued jobs; 0 when they cannot be read (logged).
    // Within `deadline` (which, once passed, throws).
    static QCoro::Task<int> getPrinterJobCount(QString printerName, PrintDeadline deadline = {});

    static std::optional<DiscoveredThermalPrinter> getDiscoveredPrinter(const QString &name);
    // The cached printer of that address, else the one a discovery finds
    // (throws PrintError when none); always probed, returned either way.
    // Throws the deadline's failure once it has passed.
    static QCoro::Task<DiscoveredThermalPrinter> getPrinterForPrinting(QString address, QString name,
                                                                       PrintDeadline deadline = {});
    // Prepares the default bill printer stored in the preferences (start-up
    // runs it 2 s after the application starts); needs all three stored
    // values. Never throws.
    static QCoro::Task<void> initializeDefaultBillPrinter();
    static QCoro::Task<void> initializeDefaultBillPrinter(std::optional<QString> name, std::optional<QString> address, std::optional<QString> type);

    static const QString kPrintCommandFailed;
    static const QString kQueuedOffline;
};

}  // namespace quorvel

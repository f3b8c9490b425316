#pragma once

#include "engine/plugin.h"
#include "engine/plugin_names.h"
#include "engine/printer_error.h"

#include <QByteArray>
#include <QFuture>
#include <QFutureInterface>
#include <QStringList>
#include <QVariantMap>

namespace quorvel {

// The installed printers of the machine: list them, read one's state and
// queued jobs, and hand it raw bytes. Every call runs off the UI thread and
// answers through a QFuture; a failure is an exception held by the future.
class PrintersPlugin : public Plugin {
public:
    QString registrationName() const override { return QString::fromLatin1(plugin_names::kPrinters); }

    // The printers' names, each usable in the other two calls.
    virtual QFuture<QStringList> getAvailablePrinters() = 0;

    // Properties of one printer, with these keys:
    //   "isOnline" (bool), "status" (text: "idle", "processing", "stopped"),
    //   "statusMessages" (list of texts), "isReady" (bool: accepting jobs),
    //   "jobs" (int: jobs queued for the printer), "port" (text: where the
    //   printer is attached, never with credentials).
    virtual QFuture<QVariantMap> getPrinterProperties(const QString &printerName) = 0;

    // True when the job was handed to the print system with the bytes
    // unchanged; false when the printer refused it.
    virtual QFuture<bool> printRawData(const QString &printerName, const QByteArray &data, bool useRawDatatype) = 0;

    // Like printRawData, answering the id the print system gave the job:
    // above 0 when the job was taken, 0 when the printer refused it, and
    // kUnknownJob when the job was taken but this plug-in cannot name it.
    static constexpr int kUnknownJob = -1;
    virtual QFuture<int> submitRawJob(const QString &printerName, const QByteArray &data, bool useRawDatatype)
    {
        return printRawData(printerName, data, useRawDatatype).then([](bool taken) { return taken ? kUnknownJob : 0; });
    }

    // The state of one job submitRawJob named: "pending", "held",
    // "processing", "stopped" (still in the queue), "completed", "canceled",
    // "aborted" (gone from it). A failure (for instance a plug-in that cannot
    // follow jobs) is an exception held by the future.
    virtual QFuture<QString> getJobState(const QString &printerName, int jobId)
    {
        Q_UNUSED(printerName);
        QFutureInterface<QString> f;
        f.reportStarted();
        f.reportException(PrinterError(QStringLiteral("job %1 cannot be followed on this system").arg(jobId)));
        f.reportFinished();
        return f.future();
    }
};

}  // namespace quorvel

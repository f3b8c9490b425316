#pragma once

#include "engine/printers_plugin.h"

#include <QThreadPool>

#include <chrono>

namespace quorvel::host {

// The printers plug-in on CUPS. Every libcups call blocks, so each runs on
// the plug-in's own worker threads. `server` names the CUPS server (a socket
// path or host[:port]); empty means the system's default (CUPS_SERVER, then
// the client configuration).
//
// Every call talks to the server over its own connection and ends within
// `timeLimit` (connecting, sending and waiting for answers together): a print
// server that stops answering gives a PrinterError, never a wait without end,
// so neither the window nor quitting (which waits for the workers) hangs on it.
class CupsPrintersPlugin final : public PrintersPlugin {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{20000};

    explicit CupsPrintersPlugin(QString server = {}, std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~CupsPrintersPlugin() override;

    QFuture<QStringList> getAvailablePrinters() override;
    QFuture<QVariantMap> getPrinterProperties(const QString &printerName) override;
    QFuture<bool> printRawData(const QString &printerName, const QByteArray &data, bool useRawDatatype) override;
    QFuture<int> submitRawJob(const QString &printerName, const QByteArray &data, bool useRawDatatype) override;
    QFuture<QString> getJobState(const QString &printerName, int jobId) override;

    // A device URI without user name or password ("smb://u:p@h/q" -> "smb://h/q").
    static QString withoutCredentials(const QString &uri);

private:
    QString m_server;
    std::chrono::milliseconds m_timeLimit;
    QThreadPool m_pool;
};

}  // namespace quorvel::host

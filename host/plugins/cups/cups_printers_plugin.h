#pragma once

#include "engine/printers_plugin.h"

#include <QThreadPool>

namespace quorvel::host {

// The printers plug-in on CUPS. Every libcups call blocks, so each runs on
// the plug-in's own worker threads. `server` names the CUPS server (a socket
// path or host[:port]); empty means the system's default (CUPS_SERVER, then
// the client configuration).
class CupsPrintersPlugin final : public PrintersPlugin {
public:
    explicit CupsPrintersPlugin(QString server = {});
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
    QThreadPool m_pool;
};

}  // namespace quorvel::host

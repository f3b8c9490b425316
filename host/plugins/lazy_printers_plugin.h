#pragma once

#include "engine/printers_plugin.h"

#include <memory>
#include <mutex>

namespace quorvel::host {

class PluginLibrary;

// The printers plug-in as the application sees it, in front of the CUPS
// client in its own library (see PluginLibrary). If the library cannot be
// loaded, every call's future holds a PrinterError saying so.
class LazyPrintersPlugin final : public PrintersPlugin {
public:
    explicit LazyPrintersPlugin(PluginLibrary &library);
    ~LazyPrintersPlugin() override;

    QFuture<QStringList> getAvailablePrinters() override;
    QFuture<QVariantMap> getPrinterProperties(const QString &printerName) override;
    QFuture<bool> printRawData(const QString &printerName, const QByteArray &data, bool useRawDatatype) override;
    QFuture<int> submitRawJob(const QString &printerName, const QByteArray &data, bool useRawDatatype) override;
    QFuture<QString> getJobState(const QString &printerName, int jobId) override;

private:
    PrintersPlugin *client();
    template <typename T>
    QFuture<T> unavailable() const;

    PluginLibrary &m_library;
    std::mutex m_mutex;
    std::unique_ptr<PrintersPlugin> m_client;
};

}  // namespace quorvel::host

/*
 * Forwards each printer call to a client that is created at the first call. client() makes and
 * keeps that object under a mutex; the call itself then runs outside the lock. When there is no
 * client, unavailable() supplies a future of the matching type that already holds the error, so
 * callers handle a missing library like any other failed call.
 */
#include "host/plugins/lazy_printers_plugin.h"

#include "host/plugins/plugin_library.h"

#include <QDebug>

namespace quorvel::host {

LazyPrintersPlugin::LazyPrintersPlugin(PluginLibrary &library) : m_library(library) {}

LazyPrintersPlugin::~LazyPrintersPlugin() = default;

PrintersPlugin *LazyPrintersPlugin::client()
{
    // Callers arriving together wait here while the first creates the client, so one object serves
    // them all. The pointer stays valid after the lock is released, since m_client is not replaced
    // once set.
    std::lock_guard lock(m_mutex);
    if (!m_client)
        m_client = m_library.create<PrintersPlugin>();
    return m_client.get();
}

template <typename T>
QFuture<T> LazyPrintersPlugin::unavailable() const
{
    const QString message = QStringLiteral("The printers could not be reached: ") + m_library.errorString();
    qWarning().noquote() << "❌" << message;
    return QtFuture::makeExceptionalFuture<T>(PrinterError(message));
}

QFuture<QStringList> LazyPrintersPlugin::getAvailablePrinters()
{
    PrintersPlugin *printers = client();
    return printers ? printers->getAvailablePrinters() : unavailable<QStringList>();
}

QFuture<QVariantMap> LazyPrintersPlugin::getPrinterProperties(const QString &printerName)
{
    PrintersPlugin *printers = client();
    return printers ? printers->getPrinterProperties(printerName) : unavailable<QVariantMap>();
}

QFuture<bool> LazyPrintersPlugin::printRawData(const QString &printerName, const QByteArray &data, bool useRawDatatype)
{
    PrintersPlugin *printers = client();
    return printers ? printers->printRawData(printerName, data, useRawDatatype) : unavailable<bool>();
}

QFuture<int> LazyPrintersPlugin::submitRawJob(const QString &printerName, const QByteArray &data, bool useRawDatatype)
{
    PrintersPlugin *printers = client();
    return printers ? printers->submitRawJob(printerName, data, useRawDatatype) : unavailable<int>();
}

QFuture<QString> LazyPrintersPlugin::getJobState(const QString &printerName, int jobId)
{
    PrintersPlugin *printers = client();
    return printers ? printers->getJobState(printerName, jobId) : unavailable<QString>();
}

}  // namespace quorvel::host

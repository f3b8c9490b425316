/*
 * Ties a library's path to the name of its factory function and resolves that name on request,
 * leaving the loading to LazyLibrary.
 */
#include "host/plugins/plugin_library.h"

#include <QCoreApplication>

namespace quorvel::host {

PluginLibrary::PluginLibrary(QString folder, QString baseName, QByteArray factorySymbol)
    : m_library(folder + QLatin1Char('/') + baseName), m_symbol(std::move(factorySymbol))
{
}

QString PluginLibrary::defaultFolder()
{
    // Qt knows this path once the application object exists, so call this after constructing it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

QFunctionPointer PluginLibrary::factory()
{
    return m_library.resolve(m_symbol.constData());
}

QString PluginLibrary::errorString() const
{
    return m_library.errorString();
}

}  // namespace quorvel::host

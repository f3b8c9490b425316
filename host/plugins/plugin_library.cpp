#include "host/plugins/plugin_library.h"

#include <QCoreApplication>
#include <QLibrary>

namespace quorvel::host {

PluginLibrary::PluginLibrary(QString folder, QString baseName, QByteArray factorySymbol)
    : m_folder(std::move(folder)), m_baseName(std::move(baseName)), m_symbol(std::move(factorySymbol))
{
}

QString PluginLibrary::defaultFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

QFunctionPointer PluginLibrary::factory()
{
    std::lock_guard lock(m_mutex);
    if (m_tried)
        return m_factory;
    m_tried = true;
    // Never unloaded: the plug-in's objects run the library's code until the
    // process ends.
    QLibrary library(m_folder + QLatin1Char('/') + m_baseName);
    if (!library.load()) {
        m_error = library.errorString();
        return nullptr;
    }
    m_factory = library.resolve(m_symbol.constData());
    if (!m_factory)
        m_error = library.errorString();
    return m_factory;
}

QString PluginLibrary::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

}  // namespace quorvel::host

/*
 * Keeps plug-ins in a map by name, filled through registrars: registrarFor() binds the name,
 * publish() hands the plug-in to add().
 */
#include "engine/plugin_registry.h"

namespace quorvel {

PluginRegistrar::PluginRegistrar(PluginRegistry &registry, QString name)
    : m_registry(registry), m_name(std::move(name))
{
}

void PluginRegistrar::publish(std::shared_ptr<Plugin> plugin)
{
    m_registry.add(m_name, std::move(plugin));
}

PluginRegistrar PluginRegistry::registrarFor(const QString &name)
{
    return PluginRegistrar(*this, name);
}

void PluginRegistry::add(const QString &name, std::shared_ptr<Plugin> plugin)
{
    // Publishing a name again replaces its plug-in but keeps its first place in m_order, without a
    // duplicate.
    if (!m_plugins.contains(name))
        m_order.append(name);
    m_plugins[name] = std::move(plugin);
}

std::shared_ptr<Plugin> PluginRegistry::find(const QString &name) const
{
    auto it = m_plugins.find(name);
    return it == m_plugins.end() ? nullptr : it->second;
}

}  // namespace quorvel

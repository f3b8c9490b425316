#pragma once

#include "engine/plugin.h"

#include <QStringList>
#include <map>
#include <memory>

namespace quorvel {

class PluginRegistry;

// Handed to one plug-in at registration, under that plug-in's own name.
class PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry &registry, QString name);
    const QString &name() const { return m_name; }
    // Publishes the plug-in's service under the registrar's name.
    void publish(std::shared_ptr<Plugin> plugin);

private:
    PluginRegistry &m_registry;
    QString m_name;
};

// The engine's table of native plug-ins, by registration name.
class PluginRegistry {
public:
    PluginRegistrar registrarFor(const QString &name);

    // Names in the order they were registered.
    QStringList registrationOrder() const { return m_order; }

    std::shared_ptr<Plugin> find(const QString &name) const;

    template <typename T>
    std::shared_ptr<T> get(const QString &name) const
    {
        return std::dynamic_pointer_cast<T>(find(name));
    }

private:
    friend class PluginRegistrar;
    void add(const QString &name, std::shared_ptr<Plugin> plugin);

    std::map<QString, std::shared_ptr<Plugin>> m_plugins;
    QStringList m_order;
};

}  // namespace quorvel

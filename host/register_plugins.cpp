#include "host/register_plugins.h"

#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"
#include "host/plugins/cups_printers_plugin.h"
#include "host/plugins/firestore/firestore_document_database.h"

#include <functional>
#include <memory>

namespace quorvel::host {

namespace {
using Registration = std::function<void(PluginRegistrar &)>;

// Publishes a stand-in for a plug-in that has no implementation here yet.
Registration unavailable(const char *name)
{
    return [n = QString::fromLatin1(name)](PluginRegistrar &r) { r.publish(std::make_shared<UnavailablePlugin>(n)); };
}
}  // namespace

void RegisterPlugins(PluginRegistry &registry)
{
    namespace names = plugin_names;
    // The document database and the cloud core share one client: setting up
    // the default cloud app configures the database.
    auto database = std::make_shared<firestore::FirestoreDocumentDatabase>();
    auto cloudCore = std::make_shared<firestore::FirestoreCloudCore>(database);
    const std::pair<const char *, Registration> plugins[] = {
        {names::kDocumentDatabase, [database](PluginRegistrar &r) { r.publish(database); }},
        {names::kConnectivity, unavailable(names::kConnectivity)},
        {names::kFileSelector, unavailable(names::kFileSelector)},
        {names::kCloudCore, [cloudCore](PluginRegistrar &r) { r.publish(cloudCore); }},
        {names::kSpeech, unavailable(names::kSpeech)},
        {names::kPermissions, unavailable(names::kPermissions)},
        {names::kBluetoothPrinter, unavailable(names::kBluetoothPrinter)},
        {names::kUrlLauncher, unavailable(names::kUrlLauncher)},
        {names::kPrinters, [](PluginRegistrar &r) { r.publish(std::make_shared<CupsPrintersPlugin>()); }},
    };
    for (const auto &[name, registerPlugin] : plugins) {
        PluginRegistrar registrar = registry.registrarFor(QString::fromLatin1(name));
        registerPlugin(registrar);
    }
}

}  // namespace quorvel::host

/*
 * Builds the table of plug-ins and publishes each through a registrar made for its name. The
 * database and printers entries are front objects that hold a reference to a process-wide
 * PluginLibrary, so registering them loads nothing. LoadPluginLibraries() later resolves the
 * factories of those same two libraries, which spares the first call the wait.
 */
#include "host/register_plugins.h"

#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"
#include "host/plugins/lazy_document_database.h"
#include "host/plugins/lazy_printers_plugin.h"
#include "host/plugins/plugin_library.h"

#include <functional>
#include <memory>

namespace quorvel::host {

namespace {
using Registration = std::function<void(PluginRegistrar &)>;

// Publishes a stand-in for a plug-in that has no implementation here yet.
Registration unavailable(const char *name)
{
    // The name is copied into the closure, which then does not depend on the pointer it came from.
    return [n = QString::fromLatin1(name)](PluginRegistrar &r) { r.publish(std::make_shared<UnavailablePlugin>(n)); };
}

// The plug-ins kept in libraries of their own, one of each per process.
PluginLibrary &documentDatabaseLibrary()
{
    // Built at the first call, and the language makes that safe when the UI thread and a loading
    // thread arrive together. Both then get the same object, as the lazy plug-ins keep a reference
    // to it.
    static PluginLibrary library(PluginLibrary::defaultFolder(), QStringLiteral("quorvel_firestore_plugin"),
                                 QByteArrayLiteral("quorvel_create_document_database"));
    return library;
}

PluginLibrary &printersLibrary()
{
    static PluginLibrary library(PluginLibrary::defaultFolder(), QStringLiteral("quorvel_cups_plugin"),
                                 QByteArrayLiteral("quorvel_create_printers_plugin"));
    return library;
}
}  // namespace

void RegisterPlugins(PluginRegistry &registry)
{
    namespace names = plugin_names;
    // The document database and the cloud core share one client: setting up
    // the default cloud app configures the database.
    auto database = std::make_shared<LazyDocumentDatabase>(documentDatabaseLibrary());
    // Both hold the same object, so settings given to cloudCore are the ones the database's first
    // query uses.
    auto cloudCore = std::make_shared<CloudCore>(database);
    const std::pair<const char *, Registration> plugins[] = {
        {names::kDocumentDatabase, [database](PluginRegistrar &r) { r.publish(database); }},
        {names::kConnectivity, unavailable(names::kConnectivity)},
        {names::kFileSelector, unavailable(names::kFileSelector)},
        {names::kCloudCore, [cloudCore](PluginRegistrar &r) { r.publish(cloudCore); }},
        {names::kSpeech, unavailable(names::kSpeech)},
        {names::kPermissions, unavailable(names::kPermissions)},
        {names::kBluetoothPrinter, unavailable(names::kBluetoothPrinter)},
        {names::kUrlLauncher, unavailable(names::kUrlLauncher)},
        {names::kPrinters, [](PluginRegistrar &r) { r.publish(std::make_shared<LazyPrintersPlugin>(printersLibrary())); }},
    };
    for (const auto &[name, registerPlugin] : plugins) {
        PluginRegistrar registrar = registry.registrarFor(QString::fromLatin1(name));
        registerPlugin(registrar);
    }
}

// The factories are resolved but no plug-in is created. The results are ignored here: a library
// that cannot be loaded is reported by the first call that needs it.
void LoadPluginLibraries()
{
    documentDatabaseLibrary().factory();
    printersLibrary().factory();
}

}  // namespace quorvel::host

#pragma once

namespace quorvel {
class PluginRegistry;
}

namespace quorvel::host {

// Registers the nine native plug-ins, each under its own name, in
// alphabetical order of those names.
void RegisterPlugins(PluginRegistry &registry);

// Loads the libraries of the plug-ins that keep their implementation in one
// (the document database, the printers). Safe on any thread; the first call
// into such a plug-in waits for a load under way.
void LoadPluginLibraries();

}  // namespace quorvel::host

#pragma once

namespace quorvel {
class PluginRegistry;
}

namespace quorvel::host {

// Registers the nine native plug-ins, each under its own name, in
// alphabetical order of those names.
void RegisterPlugins(PluginRegistry &registry);

}  // namespace quorvel::host

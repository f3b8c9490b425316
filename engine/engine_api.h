#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace quorvel {

class PluginRegistry;
class SystemAppearance;

// What the application sees of the engine: its plug-ins, its arguments, the
// view it draws into and the product's identity.
class EngineApi {
public:
    virtual ~EngineApi() = default;

    virtual PluginRegistry &plugins() = 0;
    virtual const std::vector<std::string> &entryArguments() const = 0;
    virtual QString assetsPath() const = 0;

    // The view that fills the host window. The application mounts its root
    // widget here; the next frame after that shows the window.
    virtual void mountRoot(QWidget *root) = 0;
    virtual QWidget *view() const = 0;

    virtual SystemAppearance &appearance() = 0;

    virtual QString productName() const = 0;
    virtual QString productVersion() const = 0;  // "1.0.18+57"
};

}  // namespace quorvel

// The application's exported entry. Returns 0 when the application started.
#define QUORVEL_APP_ENTRY_SYMBOL "quorvel_app_main"
extern "C" {
using QuorvelAppEntry = int (*)(quorvel::EngineApi *api);
}

#pragma once

#include "engine/engine_project.h"
#include "host/native_window.h"

#include <memory>
#include <thread>

namespace quorvel {
class Engine;
}

namespace quorvel::host {

// The main window: starts the engine for the project, puts its view in the
// window, registers the native plug-ins, runs the application and shows the
// window at the application's first frame.
class HostWindow : public NativeWindow {
    Q_OBJECT
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    Engine *engine() const { return m_engine.get(); }

protected:
    bool onWindowCreated() override;
    void onWindowDestroying() override;

private:
    void startApplication();

    EngineProject m_project;
    std::unique_ptr<Engine> m_engine;
    QWidget *m_view = nullptr;
    // Loads the plug-ins' own libraries once the window shows.
    std::jthread m_libraryLoader;  // declared last: joined before the rest goes
};

}  // namespace quorvel::host

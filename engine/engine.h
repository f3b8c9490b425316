#pragma once

#include "engine/engine_api.h"
#include "engine/engine_project.h"
#include "engine/plugin_registry.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace quorvel {

class SystemAppearance;

// Loads the application library of an engine project and runs it inside a view.
class Engine : public QObject, public EngineApi {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject *parent = nullptr);
    ~Engine() override;

    // Loads the application library and resolves its entry. False, with
    // errorString() set, when the library or the symbol is missing.
    bool load();
    QString errorString() const { return m_error; }

    // Calls the application's entry. False when it reports a failure.
    bool run();

    void setView(QWidget *view);
    // Called once, on the UI thread, when the next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws the view once if the application has mounted its root.
    void forceRedraw();

    // EngineApi
    PluginRegistry &plugins() override { return m_plugins; }
    const std::vector<std::string> &entryArguments() const override { return m_project.entryArguments; }
    QString assetsPath() const override;
    void mountRoot(QWidget *root) override;
    QWidget *view() const override { return m_view; }
    SystemAppearance &appearance() override;
    QString productName() const override;
    QString productVersion() const override;

    const EngineProject &project() const { return m_project; }

private:
    void frameDrawn();

    EngineProject m_project;
    QLibrary m_library;
    QuorvelAppEntry m_entry = nullptr;
    QString m_error;
    PluginRegistry m_plugins;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_root;
    std::function<void()> m_nextFrame;
    std::unique_ptr<SystemAppearance> m_appearance;
};

}  // namespace quorvel

#include "host/host_window.h"

#include "engine/engine.h"
#include "host/register_plugins.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QWidget>

namespace quorvel::host {

namespace {
// A window that never gets a first frame stays hidden; say so once.
constexpr int kFirstFrameWarningMs = 5000;
}

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow()
{
    destroyNativeWindow();
}

bool HostWindow::onWindowCreated()
{
    if (!NativeWindow::onWindowCreated())
        return false;

    m_engine.reset();
    auto engine = std::make_unique<Engine>(m_project);
    if (!engine->load()) {
        qWarning().noquote() << "❌ Could not start the application:" << engine->errorString();
        return false;
    }
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("engineView"));
    m_view->resize(size());
    engine->setView(m_view);
    m_engine = std::move(engine);

    RegisterPlugins(m_engine->plugins());
    setContent(m_view);

    m_engine->setNextFrameCallback([this] {
        showNativeWindow();
        // What the plug-ins are built on is loaded now, beside the UI thread,
        // rather than before the window could show.
        if (!m_libraryLoader.joinable())
            m_libraryLoader = std::jthread(LoadPluginLibraries);
    });
    // The application runs after its plug-ins are registered, on the next
    // turn of the event loop; its first mounted frame shows the window.
    QTimer::singleShot(0, this, [this] { startApplication(); });
    QTimer::singleShot(kFirstFrameWarningMs, this, [this] {
        if (isCreated() && !isVisible())
            qWarning().noquote() << "⚠️ The application has drawn no frame yet; the window stays hidden";
    });
    return true;
}

void HostWindow::startApplication()
{
    if (!m_engine)
        return;
    if (!m_engine->run()) {
        // Nothing would ever show: end the process rather than leave a hidden
        // window running that the user cannot see or close.
        qWarning().noquote() << "❌ The application's entry reported a failure";
        destroyNativeWindow();
        QCoreApplication::exit(1);
        return;
    }
    m_engine->forceRedraw();
}

void HostWindow::onWindowDestroying()
{
    if (m_engine) {
        auto engine = std::move(m_engine);
        engine.reset();
    }
}

}  // namespace quorvel::host

#include "engine/engine.h"

#include "engine/system_appearance.h"
#include "quorvel/product_info.h"

#include <QFileInfo>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

Engine::Engine(EngineProject project, QObject *parent)
    : QObject(parent), m_project(std::move(project))
{
}

Engine::~Engine()
{
    // The application's widgets live in the view; they must go before the
    // library that holds their code is unloaded.
    delete m_root.data();
    m_plugins = PluginRegistry();
    m_appearance.reset();
}

bool Engine::load()
{
    const QString path = m_project.resolvedPath(m_project.aotLibraryPath);
    // Only the exact file beside the executable: a bare name would let the
    // dynamic loader search LD_LIBRARY_PATH and the system folders.
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Application library not found: %1").arg(path);
        return false;
    }
    // Loaded with the default, lazy binding: the functions of the libraries
    // app.so is built on (Qt, the network, the keyring) are looked up at
    // their first call, not all before the first window can show. app.so's
    // own references are still all looked up here (it is linked with
    // -z now), so a library that lacks one of them fails this load with the
    // missing symbol named, instead of ending the process at its first call.
    m_library.setFileName(QFileInfo(path).absoluteFilePath());
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    const QByteArray symbol = m_project.entrypoint.empty()
                                  ? QByteArray(QUORVEL_APP_ENTRY_SYMBOL)
                                  : QByteArray::fromStdString(m_project.entrypoint);
    m_entry = reinterpret_cast<QuorvelAppEntry>(m_library.resolve(symbol.constData()));
    if (!m_entry) {
        m_error = QStringLiteral("Entry %1 not found in %2").arg(QString::fromLatin1(symbol), path);
        return false;
    }
    return true;
}

bool Engine::run()
{
    if (!m_entry)
        return false;
    return m_entry(this) == 0;
}

void Engine::setView(QWidget *view)
{
    m_view = view;
    if (m_view && !m_view->layout()) {
        auto *layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void Engine::forceRedraw()
{
    if (!m_root || !m_view)
        return;
    // The frame is ready once the mounted tree is styled and laid out at the
    // view's size: what is left is painting it, which the window does as soon
    // as it shows (rendering it off screen first would only paint it twice).
    m_view->ensurePolished();
    if (QLayout *layout = m_view->layout())
        layout->activate();
    frameDrawn();
}

void Engine::frameDrawn()
{
    if (auto callback = std::exchange(m_nextFrame, {}))
        callback();
}

void Engine::mountRoot(QWidget *root)
{
    if (!m_view || !root)
        return;
    if (m_root && m_root != root)
        m_root->deleteLater();
    m_root = root;
    m_view->layout()->addWidget(root);
    // The first frame follows the mount on the next turn of the event loop.
    QTimer::singleShot(0, this, [this] { forceRedraw(); });
}

QString Engine::assetsPath() const
{
    return m_project.resolvedPath(m_project.assetsPath);
}

SystemAppearance &Engine::appearance()
{
    if (!m_appearance)
        m_appearance = std::make_unique<SystemAppearance>();
    return *m_appearance;
}

QString Engine::productName() const
{
    return QString::fromUtf8(kProductName);
}

QString Engine::productVersion() const
{
    return QString::fromUtf8(kProductVersion);
}

}  // namespace quorvel

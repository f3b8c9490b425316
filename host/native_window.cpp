#include "host/native_window.h"

#include "host/window_destroy_watcher.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <utility>

namespace quorvel::host {

namespace {
int g_instanceCount = 0;
}

NativeWindow::NativeWindow()
{
    ++g_instanceCount;
}

NativeWindow::~NativeWindow()
{
    --g_instanceCount;
    destroyNativeWindow();
}

int NativeWindow::instanceCount()
{
    return g_instanceCount;
}

bool NativeWindow::createNativeWindow(const QString &title, QPoint origin, QSize size)
{
    destroyNativeWindow();
    setWindowTitle(title);
    // Qt applies the screen's device pixel ratio to logical geometry itself,
    // so the window comes out at origin and size times the scale.
    setGeometry(QRect(origin, size));
    m_created = true;
    m_destroyWatcher = new WindowDestroyWatcher(this);
    connect(m_destroyWatcher, &WindowDestroyWatcher::destroyedByWindowSystem, this, &NativeWindow::windowGone);
    if (!onWindowCreated())
        return false;
    return true;
}

void NativeWindow::destroyNativeWindow()
{
    if (!m_created)
        return;
    onWindowDestroying();
    m_created = false;
    if (m_destroyWatcher) {
        // This may run from the watcher's own signal: delete it later.
        m_destroyWatcher->disconnect(this);
        std::exchange(m_destroyWatcher, nullptr)->deleteLater();
    }
    hide();
}

void NativeWindow::showNativeWindow()
{
    if (m_created)
        showNormal();
}

void NativeWindow::setContent(QWidget *content)
{
    m_content = content;
    setCentralWidget(content);
    if (content)
        content->setFocus();
}

void NativeWindow::closeEvent(QCloseEvent *event)
{
    // The close may come from inside the application's own code (a dialog's
    // button, a sign-out) whose widgets tearing the window down would delete
    // under it: hide now, tear down once that code has returned.
    event->accept();
    hide();
    QMetaObject::invokeMethod(this, &NativeWindow::windowGone, Qt::QueuedConnection);
}

void NativeWindow::windowGone()
{
    const bool quit = m_quitOnDestroy;
    destroyNativeWindow();
    if (quit)
        QCoreApplication::quit();
}

}  // namespace quorvel::host

#include "host/native_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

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
    event->accept();
    const bool quit = m_quitOnDestroy;
    destroyNativeWindow();
    if (quit)
        QCoreApplication::quit();
}

}  // namespace quorvel::host

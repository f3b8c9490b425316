#include "host/window_destroy_watcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#ifndef _WIN32
#include <xcb/xcb.h>
#endif

namespace quorvel::host {

WindowDestroyWatcher::WindowDestroyWatcher(QWidget *window) : QObject(window), m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyWatcher::~WindowDestroyWatcher()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

#ifdef _WIN32
bool WindowDestroyWatcher::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    // On Windows only the thread that owns a window can destroy it.
    return false;
}
#else
bool WindowDestroyWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_reported || !m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
    const WId id = m_window->internalWinId();
    if (id == 0 || destroy->window != static_cast<xcb_window_t>(id))
        return false;
    m_reported = true;
    QMetaObject::invokeMethod(this, &WindowDestroyWatcher::destroyedByWindowSystem, Qt::QueuedConnection);
    // Let Qt see the event too; it ignores it for its own windows.
    return false;
}
#endif

}  // namespace quorvel::host

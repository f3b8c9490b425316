/*
 * Turns Qt's state changes into resumed(): any state but active sets a flag, and the next active
 * state clears it and emits once.
 */
#include "app/services/app_lifecycle.h"

#include <QGuiApplication>

namespace quorvel {

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle *lifecycle = new AppLifecycle;
    return *lifecycle;
}

AppLifecycle::AppLifecycle()
{
    // Nothing is connected unless a QGuiApplication exists when instance() is first called.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) {
                m_wasInactive = true;
                return;
            }
            if (m_wasInactive) {
                m_wasInactive = false;
                emit resumed();
            }
        });
    }
}

}  // namespace quorvel

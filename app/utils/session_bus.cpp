/*
 * Looks for signs of a session bus in the environment before letting Qt connect to one.
 */
#include "app/utils/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace quorvel {

bool sessionBusAdvertised()
{
    if (!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return true;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtimeDir) + QStringLiteral("/bus"));
}

QDBusConnection sessionBusIfAdvertised()
{
    // No connection is registered under this name, so Qt hands back a disconnected one.
    if (!sessionBusAdvertised())
        return QDBusConnection(QStringLiteral("quorvel-no-session-bus"));
    return QDBusConnection::sessionBus();
}

}  // namespace quorvel

#pragma once

#include <QDBusConnection>

namespace quorvel {

// True when the environment names a D-Bus session bus: DBUS_SESSION_BUS_ADDRESS
// is set, or XDG_RUNTIME_DIR holds the bus socket. Without either, asking Qt
// for the session bus may auto-launch a dbus-daemon that outlives the program.
bool sessionBusAdvertised();

// The session bus when one is advertised; otherwise a connection that is not
// connected, so callers report "no session bus" at once and start nothing.
QDBusConnection sessionBusIfAdvertised();

}  // namespace quorvel

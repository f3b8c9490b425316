#pragma once

#include <QProcess>
#include <QString>

namespace quorvel::test {

// A private D-Bus session bus (dbus-daemon) on a socket in a scratch folder,
// with no service activation, so that nothing on the machine can answer in
// place of the services a test registers itself. Stopped when the object
// dies, and with the test process if that dies first.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    static bool isInstalled();
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_dir;
    QString m_address;
};

}  // namespace quorvel::test

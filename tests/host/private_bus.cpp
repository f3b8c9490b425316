/*
 * Starts a dbus-daemon from a configuration written into a scratch folder and takes the first line
 * it prints as the bus address. The constructor does this in strict order, and a step that fails
 * returns early with the address still empty, which callers see as a bus that is not running. The
 * destructor stops the process first and only then deletes the folder that holds its socket.
 */
#include "tests/host/private_bus.h"

#include "tests/support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

namespace {
// A session bus that lets everyone talk to everyone and activates nothing.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}  // namespace

bool PrivateBus::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

PrivateBus::PrivateBus()
{
    if (!isInstalled())
        return;
    m_dir = makeScratchDir(QStringLiteral("quorvel-bus"));
    QFile config(m_dir + QStringLiteral("/bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QString::fromLatin1(kConfig).arg(m_dir).toUtf8());
    config.close();

    // This runs in the child between fork and exec. The setting survives the exec, so the kernel
    // sends SIGTERM to the daemon when the thread that started it ends, even if the destructor
    // never runs.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_process.waitForStarted(30000))
        return;
    // The address is printed once the bus accepts connections.
    const QDeadlineTimer deadline(30000);
    QByteArray out;
    // The line may arrive in pieces, so the output is collected until a newline shows up. A daemon
    // that exits early ends the loop too.
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    if (out.contains('\n'))
        m_address = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

}  // namespace quorvel::test

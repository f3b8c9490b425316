/*
 * Runs a virtual X server for as long as the object lives. The constructor starts it and waits for
 * the display number on its standard output; if any step fails, m_display stays empty and
 * isRunning() is false. The destructor asks it to end and kills it after ten seconds.
 */
#include "tests/host/xvfb_server.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

bool XvfbServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XvfbServer::XvfbServer()
{
    if (!isInstalled())
        return;
    // Runs in the child before Xvfb is executed, and the setting survives that step.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(30000))
        return;
    // Xvfb writes its display number once it accepts connections.
    const QDeadlineTimer deadline(30000);
    QByteArray out;
    // The number may come in pieces, so only the newline ends it: "99\n" becomes ":99".
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(number);
}

XvfbServer::~XvfbServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

}  // namespace quorvel::test

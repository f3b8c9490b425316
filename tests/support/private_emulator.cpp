/*
 * Drives one Firestore emulator by running a shell script with "start" or "stop". The scratch
 * folder and port are chosen once in the constructor and handed to each run, so both commands
 * address the same emulator. The destructor stops it if a start was tried and no stop followed.
 */
#include "tests/support/private_emulator.h"

#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace quorvel::test {

PrivateEmulator::PrivateEmulator()
    : m_dir(makeScratchDir(QStringLiteral("private-emulator")))
    , m_port(freeLoopbackPort())
{
}

PrivateEmulator::~PrivateEmulator()
{
    if (m_started)
        stop();
}

bool PrivateEmulator::start()
{
    // Set before the script runs, so that a start that fails or times out is still cleaned up by
    // stop().
    m_started = true;
    return run(QStringLiteral("start"));
}

bool PrivateEmulator::stop()
{
    if (!m_started)
        return true;
    m_started = false;
    return run(QStringLiteral("stop"));
}

QString PrivateEmulator::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool PrivateEmulator::run(const QString &command)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_FIRESTORE_EMULATOR_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("QUORVEL_EMULATOR_OWNER_PID"), QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/support/firestore-emulator.sh"), {command, m_dir});
    // The exit status and code count only once the script has ended within kScriptMs.
    return p.waitForFinished(kScriptMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace quorvel::test

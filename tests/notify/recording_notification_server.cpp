/*
 * Runs a notification server program as a child process on a given bus and reads back the JSON
 * lines it leaves in a record file. start() launches it and returns once the service name is
 * registered; stop() ends it and is also the destructor's whole work. lines() and recordSize()
 * look at the file afresh on each call, so they work while the child is running and after it has
 * gone.
 */
#include "tests/notify/recording_notification_server.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

RecordingNotificationServer::RecordingNotificationServer(QString program, QString busAddress, QString record)
    : m_program(std::move(program)), m_busAddress(std::move(busAddress)), m_record(std::move(record))
{
}

RecordingNotificationServer::~RecordingNotificationServer() { stop(); }

bool RecordingNotificationServer::start(const QDBusConnection &bus, const QStringList &extra, QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    m_process.setProcessEnvironment(env);
    // Asks the kernel to send the child SIGTERM if its parent dies, so a crashed test run leaves
    // no server behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(m_program, QStringList{QStringLiteral("--out"), m_record} + extra);
    if (!m_process.waitForStarted(30000)) {
        *error = QStringLiteral("fake_notifyd did not start: ") + m_process.errorString();
        return false;
    }
    const bool registered = QTest::qWaitFor(
        [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value(); }, 30000);
    if (!registered)
        *error = QStringLiteral("fake_notifyd did not register on the bus");
    return registered;
}

void RecordingNotificationServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QList<QJsonObject> RecordingNotificationServer::lines() const
{
    QFile file(m_record);
    QList<QJsonObject> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // The newline that ends the last record yields an empty piece, which is skipped; a line that
    // does not parse still adds an empty object.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

qint64 RecordingNotificationServer::recordSize() const { return QFileInfo(m_record).size(); }

}  // namespace quorvel::test

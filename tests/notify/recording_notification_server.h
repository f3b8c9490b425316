#pragma once

#include <QDBusConnection>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// fake_notifyd, the recording notification server, as its own process on a
// private bus: every Notify it receives becomes one JSON line in `record`.
// Killed when the object dies.
class RecordingNotificationServer {
public:
    RecordingNotificationServer(QString program, QString busAddress, QString record);
    ~RecordingNotificationServer();

    // Starts it with `extra` arguments (e.g. --caps body) and waits until it
    // owns org.freedesktop.Notifications on `bus`; false with `error` set otherwise.
    bool start(const QDBusConnection &bus, const QStringList &extra, QString *error);
    void stop();
    QList<QJsonObject> lines() const;
    // The record's size in bytes: grows with each Notify.
    qint64 recordSize() const;

private:
    QString m_program;
    QString m_busAddress;
    QString m_record;
    QProcess m_process;
};

}  // namespace quorvel::test

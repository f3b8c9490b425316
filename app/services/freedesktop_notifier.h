#pragma once

#include "app/services/desktop_notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace quorvel {

class NotificationScheduler;

// Desktop notifications through the freedesktop notification server on the
// session bus (org.freedesktop.Notifications).
//
// Every call to the server is asynchronous with a short time limit, so a
// server that hangs never holds up the user interface. The server numbers
// notifications itself; the application's ids are mapped to the server's so
// that showing an id again replaces the notification still on screen, and
// cancelAll can close what this run has shown. The payload travels as the
// "x-quorvel-payload" hint. Outside text in the body is escaped when the
// server interprets markup in bodies.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 3000;

    // `connection` defaults to the session bus; `schedulePath` to the
    // scheduler's default file.
    explicit FreedesktopNotifier(std::optional<QDBusConnection> connection = std::nullopt,
                                 QString schedulePath = QString(), QObject *parent = nullptr);
    ~FreedesktopNotifier() override;

    // The process's notifier on the session bus.
    static FreedesktopNotifier &instance();

    QCoro::Task<void> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override;
    QCoro::Task<void> cancelAll() override;
    QCoro::Task<void> schedule(int id, QString title, QString body, QDateTime due) override;

    // The server's id of the notification shown under `id`, 0 when none is open.
    uint serverId(int id) const { return m_serverIds.value(id); }
    NotificationScheduler *scheduler() const { return m_scheduler.get(); }

    // "&", "<" and ">" as entities.
    static QString escapeMarkup(const QString &text);

private slots:
    void onNotificationClosed(uint serverId, uint reason);

private:
    QCoro::Task<QStringList> capabilities();
    QCoro::Task<QDBusMessage> callServer(const QString &method, const QVariantList &arguments);
    void startScheduled(int id, const QString &title, const QString &body);
    QCoro::Task<void> showScheduled(int id, QString title, QString body);

    QDBusConnection m_connection;
    QString m_schedulePath;
    bool m_initialized = false;
    std::optional<QStringList> m_capabilities;
    QHash<int, uint> m_serverIds;
    std::unique_ptr<NotificationScheduler> m_scheduler;
};

}  // namespace quorvel

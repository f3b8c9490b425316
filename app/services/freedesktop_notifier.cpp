/*
 * Turns the application's notification requests into D-Bus calls to the freedesktop server and
 * keeps a table from the application's ids to the server's. initialize must come first: it
 * subscribes to the closing signal and builds the scheduler, and show, cancelAll and schedule
 * throw before that. Calls to the server go through callServer, which turns error replies into
 * NotifierError. A due entry travels from the scheduler through startScheduled and showScheduled
 * into the ordinary show.
 */
#include "app/services/freedesktop_notifier.h"

#include "app/services/notification_scheduler.h"
#include "app/utils/log.h"
#include "app/utils/session_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace quorvel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kGetCapabilities = QStringLiteral("GetCapabilities");
const QString kNotify = QStringLiteral("Notify");
const QString kCloseNotification = QStringLiteral("CloseNotification");

[[noreturn]] void throwNotInitialized()
{
    throw NotifierError("Desktop notifications must be initialized before use");
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(std::optional<QDBusConnection> connection, QString schedulePath, QObject *parent)
    : QObject(parent),
      m_connection(connection ? *connection : sessionBusIfAdvertised()),
      m_schedulePath(schedulePath.isEmpty() ? NotificationScheduler::defaultFilePath() : std::move(schedulePath))
{
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

FreedesktopNotifier &FreedesktopNotifier::instance()
{
    static FreedesktopNotifier notifier;
    return notifier;
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again, as could happen with chained replacements.
QString FreedesktopNotifier::escapeMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

// Without a bus this throws before any state is set, so the notifier stays uninitialized. A server
// that does not answer is only logged.
QCoro::Task<void> FreedesktopNotifier::initialize()
{
    if (m_initialized)
        co_return;
    if (!m_connection.isConnected())
        throw NotifierError("Desktop notifications are not available: no session bus");
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
    if (!m_scheduler) {
        // The scheduler's callback holds a guarded pointer, so an entry that comes due after the
        // notifier is destroyed does nothing.
        QPointer<FreedesktopNotifier> self(this);
        m_scheduler = std::make_unique<NotificationScheduler>(m_schedulePath, [self](const NotificationScheduler::Entry &e) {
            if (self)
                self->startScheduled(e.id, e.title, e.body);
        });
    }
    // Set before the wait below, so a second call made meanwhile returns at once and a silent
    // server does not leave the notifier uninitialized.
    m_initialized = true;
    // Asked now so the first notification need not wait; a server that
    // starts later is asked again at the next show.
    try {
        co_await capabilities();
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("No desktop notification server answered: %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<QDBusMessage> FreedesktopNotifier::callServer(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(m_connection.asyncCall(message, kCallTimeoutMs));
    // The signal is awaited only while the call is pending; an answer that is already there is
    // read directly.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    // A timeout also arrives as an error message, so callers see a hanging server and a refused
    // call alike as NotifierError.
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw NotifierError(QStringLiteral("%1 failed: %2 %3").arg(method, reply.errorName(), reply.errorMessage()).toStdString());
    co_return reply;
}

QCoro::Task<QStringList> FreedesktopNotifier::capabilities()
{
    if (!m_capabilities) {
        const QDBusMessage reply = co_await callServer(kGetCapabilities, QVariantList());
        const QVariant value = reply.arguments().value(0);
        // The string list may come converted or still packed in a QDBusArgument, so both forms are
        // read. A failed call throws before this assignment, which leaves the cache empty and
        // makes the next caller ask again.
        m_capabilities = value.userType() == qMetaTypeId<QDBusArgument>() ? qdbus_cast<QStringList>(value) : value.toStringList();
    }
    QStringList result = *m_capabilities;
    co_return result;
}

// Shows or replaces the notification for an id. For example, the first show of id 7 sends 0 as the
// id to replace; if the server answers 42, the table holds 7 to 42 and the next show of 7 sends
// 42.
QCoro::Task<void> FreedesktopNotifier::show(int id, QString title, QString body, QString payload)
{
    if (!m_initialized)
        throwNotInitialized();
    // The notifier can be destroyed during either wait, so members are touched again only after
    // this pointer has been checked.
    QPointer<FreedesktopNotifier> self(this);
    QStringList caps;
    caps = co_await capabilities();
    if (!self)
        co_return;
    const QString shownBody = caps.contains(QStringLiteral("body-markup")) ? escapeMarkup(body) : body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quorvel"));
    hints.insert(QStringLiteral("x-quorvel-payload"), payload);
    // Order and types follow the Notify signature: the id to replace must travel as unsigned and
    // the timeout as signed. A timeout of -1 leaves the display time to the server.
    const QVariantList arguments{QStringLiteral("Quorvel"),
                                 QVariant::fromValue<uint>(m_serverIds.value(id)),
                                 QString(),
                                 title,
                                 shownBody,
                                 QStringList(),
                                 hints,
                                 QVariant::fromValue<int>(-1)};
    const QDBusMessage reply = co_await callServer(kNotify, arguments);
    if (!self)
        co_return;
    const uint serverId = reply.arguments().value(0).toUInt();
    if (serverId != 0)
        m_serverIds.insert(id, serverId);
}

QCoro::Task<void> FreedesktopNotifier::cancelAll()
{
    if (!m_initialized)
        throwNotInitialized();
    const QList<uint> open = m_serverIds.values();
    // Cleared before the first wait, so closing signals that arrive during the loop find nothing
    // to erase, and notifications shown meanwhile keep their new entries.
    m_serverIds.clear();
    std::exception_ptr failure;
    for (qsizetype i = 0; i < open.size(); ++i) {
        QVariantList arguments;
        arguments << QVariant::fromValue<uint>(open.at(i));
        try {
            co_await callServer(kCloseNotification, arguments);
        } catch (...) {
            // One refused close does not stop the others; the last failure is kept and rethrown
            // after the loop.
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> FreedesktopNotifier::schedule(int id, QString title, QString body, QDateTime due)
{
    if (!m_initialized)
        throwNotInitialized();
    m_scheduler->schedule({id, title, body, due});
    co_return;
}

void FreedesktopNotifier::startScheduled(int id, const QString &title, const QString &body)
{
    // Nobody awaits a scheduled notification, so the task is given an empty continuation and its
    // errors are handled inside showScheduled.
    QCoro::connect(showScheduled(id, title, body), this, [] {});
}

QCoro::Task<void> FreedesktopNotifier::showScheduled(int id, QString title, QString body)
{
    try {
        co_await show(id, title, body, QString());
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Scheduled notification %1 could not be shown: %2").arg(id).arg(QString::fromUtf8(e.what())));
    }
}

// Forgets a closed notification, so the next show of its id sends 0 and opens a new one. Server
// ids that are not in the table are ignored.
void FreedesktopNotifier::onNotificationClosed(uint serverId, uint)
{
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            m_serverIds.erase(it);
            return;
        }
    }
}

}  // namespace quorvel

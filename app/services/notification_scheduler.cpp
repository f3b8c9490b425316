/*
 * Keeps a list of timed notifications in memory, mirrors it to a JSON file and hands entries to
 * the show callback when they fall due. The constructor restores the list and drops stale entries;
 * schedule and cancel change it, save it and re-arm the timer. When the timer fires, checkDue
 * takes out what is due, saves the rest, shows the due entries and arms the timer again, so the
 * chain goes on while entries remain.
 */
#include "app/services/notification_scheduler.h"

#include "app/utils/clock.h"
#include "app/utils/private_file.h"
#include "app/utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace quorvel {

namespace {

QDateTime now() { return Clock::current().now().toDateTime().toUTC(); }

}  // namespace

NotificationScheduler::NotificationScheduler(QString filePath, ShowFunction show, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_show(std::move(show))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationScheduler::checkDue);
    load();
    // Entries missed while the program was closed: long overdue ones are
    // dropped, slightly late ones are shown now.
    const QDateTime current = now();
    const auto before = m_entries.size();
    // Exactly 12 hours late is still kept: with an entry due at 08:00, a start at 20:00 shows it
    // and a start a minute later drops it.
    std::erase_if(m_entries, [&](const Entry &e) { return e.due.msecsTo(current) > kMaxLatenessMs; });
    if (m_entries.size() != before) {
        log::plain(QStringLiteral("Dropped %1 scheduled notification(s) missed while closed").arg(before - m_entries.size()));
        // A failed save does not stop construction. The dropped entries then stay in the file and
        // are dropped again at the next start.
        try {
            save();
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("Scheduled notifications could not be saved: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // Deferred to the event loop so that the show callback does not run inside the constructor.
    // This first check also arms the timer for the restored entries.
    QTimer::singleShot(0, this, &NotificationScheduler::checkDue);
}

QString NotificationScheduler::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("scheduled_notifications.json"));
}

void NotificationScheduler::schedule(const Entry &entry)
{
    // Checked before the list is touched, so a refused entry leaves an existing one with the same
    // id in place.
    if (!entry.due.isValid() || entry.due <= now())
        throw std::invalid_argument("the scheduled time must be in the future");
    std::erase_if(m_entries, [&](const Entry &e) { return e.id == entry.id; });
    m_entries.push_back(entry);
    save();
    arm();
}

void NotificationScheduler::cancel(int id)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.id == id; });
    save();
    arm();
}

void NotificationScheduler::checkDue()
{
    // One reading of the clock serves the whole pass; an entry due at exactly this instant counts
    // as due.
    const QDateTime current = now();
    std::vector<Entry> due;
    std::vector<Entry> later;
    for (const auto &entry : m_entries)
        (entry.due <= current ? due : later).push_back(entry);
    if (!due.empty()) {
        // The list is replaced before any callback runs and the loop below walks the local copy,
        // so a callback may call schedule or cancel without disturbing the iteration.
        m_entries = std::move(later);
        try {
            save();
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("Scheduled notifications could not be saved: %1").arg(QString::fromUtf8(e.what())));
        }
        for (const auto &entry : due)
            m_show(entry);
    }
    arm();
}

void NotificationScheduler::arm()
{
    m_timer.stop();
    if (m_entries.empty())
        return;
    const QDateTime current = now();
    // The wait is the time to the nearest entry, held between 0 and one minute: due in 20 s gives
    // 20,000 ms, due in 90 s gives 60,000, and overdue gives 0. The upper bound also makes the
    // cast to int below lossless.
    qint64 wait = kCheckIntervalMs;
    for (const auto &entry : m_entries)
        wait = std::min(wait, std::max<qint64>(0, current.msecsTo(entry.due)));
    m_timer.start(static_cast<int>(wait));
}

void NotificationScheduler::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        log::warning(QStringLiteral("Scheduled notifications could not be read: %1").arg(file.errorString()));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // The list stays empty here, and the next save replaces the damaged file.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        log::warning(QStringLiteral("Scheduled notifications file is damaged and is ignored: %1").arg(m_filePath));
        return;
    }
    for (const auto &value : doc.array()) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.id = object.value(QStringLiteral("id")).toInt();
        entry.title = object.value(QStringLiteral("title")).toString();
        entry.body = object.value(QStringLiteral("body")).toString();
        entry.due = QDateTime::fromString(object.value(QStringLiteral("due")).toString(), Qt::ISODateWithMs);
        // A missing or non-numeric id reads as 0, so 0 serves as the mark of a damaged entry. The
        // other entries are still loaded.
        if (entry.id == 0 || !entry.due.isValid()) {
            log::warning(QStringLiteral("A damaged scheduled notification is ignored"));
            continue;
        }
        m_entries.push_back(entry);
    }
}

void NotificationScheduler::save()
{
    QJsonArray array;
    for (const auto &entry : m_entries) {
        // Due times are written in UTC with milliseconds, so load gets back the same instant even
        // if the machine's time zone has changed.
        array.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                 {QStringLiteral("title"), entry.title},
                                 {QStringLiteral("body"), entry.body},
                                 {QStringLiteral("due"), entry.due.toUTC().toString(Qt::ISODateWithMs)}});
    }
    // The folder may not exist before the first save. The result is not checked here because a
    // missing folder makes the write below fail.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!writeFileAtomically(m_filePath, QJsonDocument(array).toJson(), &error))
        throw std::runtime_error(("the scheduled notifications could not be saved: " + error).toStdString());
}

}  // namespace quorvel

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace quorvel {

// Notifications due at a later wall-clock time, kept in a JSON file so they
// survive a restart and a sign-out. The desktop has no scheduled
// notifications of its own, so this process shows them when they fall due.
//
// Due times are compared with the wall clock (Clock::current()) at every
// check: a timer alone runs on the monotonic clock, which stands still while
// the machine is suspended. A check runs at the earliest due time and at
// least once a minute. An entry is removed from the file before it is shown,
// so a clock jump or a restart never shows it twice.
class NotificationScheduler : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int id = 0;
        QString title;
        QString body;
        QDateTime due;  // an instant
        bool operator==(const Entry &) const = default;
    };
    using ShowFunction = std::function<void(const Entry &)>;

    // Entries more than this overdue when the program starts are dropped:
    // the moment they were meant for has passed.
    static constexpr qint64 kMaxLatenessMs = 12LL * 60 * 60 * 1000;
    static constexpr int kCheckIntervalMs = 60 * 1000;

    NotificationScheduler(QString filePath, ShowFunction show, QObject *parent = nullptr);

    // Adds the entry, replacing one with the same id. Throws
    // std::invalid_argument when `due` is not after now, std::runtime_error
    // when the file cannot be written.
    void schedule(const Entry &entry);
    void cancel(int id);
    const std::vector<Entry> &entries() const { return m_entries; }
    // Shows every entry that is due now; called by the timer.
    void checkDue();

    static QString defaultFilePath();

private:
    void load();
    void save();
    void arm();

    QString m_filePath;
    ShowFunction m_show;
    std::vector<Entry> m_entries;
    QTimer m_timer;
};

}  // namespace quorvel

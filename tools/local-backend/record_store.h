#pragma once

#include "backend_json.h"
#include "http_exchange.h"

#include <QSqlDatabase>
#include <QString>
#include <QSqlQuery>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel::backend {

// Every record the back end keeps (organizations, users, products, orders...),
// one JSON object per (kind, id), held in memory and written through to a
// SQLite file so the data survives a restart.
class RecordStore
{
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // Opens (or creates) DATA_DIR/backend.sqlite and loads every record.
    bool open(const QString &dataDir, QString *error);

    // A new id for the kind: one more than the highest ever handed out,
    // starting at `first`.
    qint64 nextId(const QString &kind, qint64 first = 1);

    std::optional<Json> get(const QString &kind, qint64 id) const;
    // Records of a kind in id order, optionally filtered.
    std::vector<Json> list(const QString &kind, const std::function<bool(const Json &)> &keep = {}) const;
    // Stores the record under its "id".
    void put(const QString &kind, const Json &record);
    void remove(const QString &kind, qint64 id);
    bool isEmpty() const;

    // Groups the writes of one request into one SQLite transaction. The
    // outermost commit() answers whether every change since the outermost
    // begin() is durably stored; when it is not (a full disk, an I/O error,
    // a statement that failed on the way, or abandon()), the file is rolled
    // back and the memory copy is put back as it was before begin(), so
    // nothing is served that a restart would not find. Nested commits answer
    // whether the transaction is still sound.
    void begin();
    bool commit();
    // The transaction's changes must not be kept (the request was refused or
    // failed half way): its commit() rolls them back and answers true, as
    // nothing was lost.
    void abandon();
    bool inTransaction() const { return m_depth > 0; }

    // Cloud Firestore documents still owed: kept durably, one entry per
    // document path (a later write of the same document replaces an earlier
    // one), until a commit has written them.
    struct OwedWrite
    {
        qint64 seq = 0;
        FirestoreWrite write;
    };
    void owe(const std::vector<FirestoreWrite> &writes);
    // Owed writes in the order they were made.
    std::vector<OwedWrite> owedWrites() const;
    // Forgets the given writes unless their document was written again since.
    void settle(const std::vector<OwedWrite> &written);
    size_t owedCount() const { return m_owed.size(); }

private:
    void check(bool ok, const char *what);
    // Runs a prepared statement of the open transaction; after a failed one
    // the rest are skipped (SQLite may already have rolled the transaction
    // back, so a later statement would be stored on its own).
    void exec(QSqlQuery &q, const char *what);
    // How to put the memory copy back when the transaction is rolled back.
    void remember(std::function<void()> undo);
    void rollBack();

    QString m_connection;
    std::map<QString, std::map<qint64, Json>> m_records;
    std::map<QString, qint64> m_counters;
    int m_depth = 0;
    std::map<QString, OwedWrite> m_owed;
    qint64 m_owedSeq = 0;
    bool m_failed = false;     // a statement or the commit could not be stored
    bool m_abandoned = false;  // the request was refused: nothing of it is kept
    std::vector<std::function<void()>> m_undo;
};

}  // namespace quorvel::backend

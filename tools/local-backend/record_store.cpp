/*
 * Serves reads from maps in memory and sends each change both to those maps and to SQLite. Between
 * begin and commit, a change also leaves an undo step, so a failed or abandoned transaction can be
 * reversed in memory as well as in the file. The first failed statement sets a flag that stops
 * later ones and makes the outermost commit roll back. Documents owed to Firestore go through the
 * same transactions, numbered by a rising sequence that tells a newer write of a path from an
 * older one. open must succeed before the other operations are used.
 */
#include "record_store.h"

#include "record_shapes.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace quorvel::backend {

RecordStore::~RecordStore()
{
    // The name is set only once open gets as far as adding a connection; before that there is
    // nothing to close.
    if (m_connection.isEmpty()) return;
    {
        // The handle lives in its own scope because removeDatabase must not run while a
        // QSqlDatabase for the connection still exists.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void RecordStore::check(bool ok, const char *what)
{
    if (ok) return;
    const QSqlError err = QSqlDatabase::database(m_connection, false).lastError();
    std::fprintf(stderr, "❌ Storage failure (%s): %s\n", what, qPrintable(err.text()));
    // Outside a transaction the failure is only logged.
    if (m_depth > 0) m_failed = true;
}

void RecordStore::exec(QSqlQuery &q, const char *what)
{
    // After abandon() statements are skipped too, since their effect would be rolled back anyway.
    // The callers still change the memory copy, and the undo steps reverse that.
    if (m_failed || m_abandoned) return;
    if (q.exec()) return;
    std::fprintf(stderr, "❌ Storage failure (%s): %s\n", what, qPrintable(q.lastError().text()));
    m_failed = true;
}

void RecordStore::remember(std::function<void()> undo)
{
    // Outside a transaction the step is dropped, so the change to memory stays.
    if (m_depth > 0) m_undo.push_back(std::move(undo));
}

bool RecordStore::open(const QString &dataDir, QString *error)
{
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create data folder %1").arg(dataDir);
        return false;
    }
    // Qt keeps connections in a registry by name, so a unique name keeps two stores in one process
    // apart.
    m_connection = QStringLiteral("records-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("backend.sqlite")));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    const char *schema[] = {
        "PRAGMA journal_mode=WAL",
        // Each commit is on disk (the WAL synced) before it returns.
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS records (kind TEXT NOT NULL, id INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY (kind, id))",
        "CREATE TABLE IF NOT EXISTS counters (kind TEXT PRIMARY KEY, last INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS firestore_outbox (path TEXT PRIMARY KEY, seq INTEGER NOT NULL, data TEXT NOT NULL)",
    };
    for (const char *sql : schema) {
        if (!q.exec(QString::fromLatin1(sql))) {
            *error = q.lastError().text();
            return false;
        }
    }
    if (!q.exec(QStringLiteral("SELECT kind, id, data FROM records"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        // With exceptions turned off, bad JSON gives a discarded value instead of throwing, so one
        // bad row can't stop the load.
        Json record = Json::parse(q.value(2).toString().toStdString(), nullptr, false);
        const QString why = record.is_discarded() ? QStringLiteral("not JSON") : recordShapeProblem(q.value(0).toString(), record);
        // The id is read only when why is empty, which means it is known to be a whole number. It
        // must equal the row's key, because later puts and removes address the row by that id.
        if (!why.isEmpty() || record["id"].get<qint64>() != q.value(1).toLongLong()) {
            // Logged and left out: the rest of its kind is still served.
            std::printf("⚠️ Skipping unreadable stored record %s/%lld: %s\n", qPrintable(q.value(0).toString()),
                        q.value(1).toLongLong(), qPrintable(why.isEmpty() ? QStringLiteral("its id differs") : why));
            std::fflush(stdout);
            continue;
        }
        m_records[q.value(0).toString()][q.value(1).toLongLong()] = std::move(record);
    }
    // Counters are loaded apart from the records, so the ids of removed or skipped records are not
    // handed out again.
    if (!q.exec(QStringLiteral("SELECT kind, last FROM counters"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        m_counters[q.value(0).toString()] = q.value(1).toLongLong();
    if (!q.exec(QStringLiteral("SELECT path, seq, data FROM firestore_outbox"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const Json data = Json::parse(q.value(2).toString().toStdString(), nullptr, false);
        if (!data.is_object()) continue;
        OwedWrite owed{q.value(1).toLongLong(),
                       FirestoreWrite{q.value(0).toString(), data.value("fields", Json::object()), data.value("remove", false)}};
        // Continues numbering above the highest stored sequence, so new writes sort after those
        // left from the last run.
        m_owedSeq = std::max(m_owedSeq, owed.seq);
        m_owed[owed.write.path] = std::move(owed);
    }
    return true;
}

void RecordStore::owe(const std::vector<FirestoreWrite> &writes)
{
    // Noted before begin() raises the depth: it tells whether this call owns the transaction or
    // joins a caller's.
    const bool alone = m_depth == 0;
    begin();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO firestore_outbox (path, seq, data) VALUES (?, ?, ?)"));
    remember([this, seq = m_owedSeq]() { m_owedSeq = seq; });
    for (const FirestoreWrite &w : writes) {
        const qint64 seq = ++m_owedSeq;
        auto it = m_owed.find(w.path);
        std::optional<OwedWrite> before;
        if (it != m_owed.end()) before = std::move(it->second);
        // If a path occurs twice in writes, the second step restores the first write and the first
        // step restores the original, which works because undo runs backwards.
        remember([this, path = w.path, before = std::move(before)]() {
            if (before) m_owed[path] = *before;
            else m_owed.erase(path);
        });
        m_owed[w.path] = OwedWrite{seq, w};
        q.bindValue(0, w.path);
        q.bindValue(1, seq);
        q.bindValue(2, QString::fromStdString(Json{{"fields", w.fields}, {"remove", w.remove}}.dump()));
        exec(q, "outbox");
    }
    // When this call owns the transaction, the rollback has already taken the entries out of
    // memory, so they are entered again with new numbers. Inside a caller's transaction the
    // failure is left to the outermost commit.
    if (!commit() && alone) {
        // Documents of records already stored (the start-up or resync copy):
        // they are still sent from memory, and owed again at the next start.
        for (const FirestoreWrite &w : writes) m_owed[w.path] = OwedWrite{++m_owedSeq, w};
    }
}

std::vector<RecordStore::OwedWrite> RecordStore::owedWrites() const
{
    std::vector<OwedWrite> out;
    out.reserve(m_owed.size());
    for (const auto &[path, owed] : m_owed) out.push_back(owed);
    // The map is ordered by path, so the order of writing has to be restored from seq.
    std::sort(out.begin(), out.end(), [](const OwedWrite &a, const OwedWrite &b) { return a.seq < b.seq; });
    return out;
}

void RecordStore::settle(const std::vector<OwedWrite> &written)
{
    begin();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM firestore_outbox WHERE path = ? AND seq = ?"));
    std::vector<OwedWrite> settled;
    for (const OwedWrite &w : written) {
        auto it = m_owed.find(w.write.path);
        // For example, if seq 5 was sent while owe() stored seq 8 for the same path, the entry
        // stays. The DELETE below matches on seq for the same reason.
        if (it == m_owed.end() || it->second.seq != w.seq) continue;  // written again since: still owed
        settled.push_back(std::move(it->second));
        m_owed.erase(it);
        remember([this, owed = settled.back()]() { m_owed[owed.write.path] = owed; });
        q.bindValue(0, w.write.path);
        q.bindValue(1, w.seq);
        exec(q, "outbox settle");
    }
    if (!commit()) {
        // The documents are written all the same: not sent again in this run
        // (the file still owes them, so a restart sends them once more).
        for (const OwedWrite &w : settled) {
            // The rollback put these entries back, so they are erased a second time, again only if
            // the sequence still matches.
            auto it = m_owed.find(w.write.path);
            if (it != m_owed.end() && it->second.seq == w.seq) m_owed.erase(it);
        }
    }
}

qint64 RecordStore::nextId(const QString &kind, qint64 first)
{
    qint64 &last = m_counters[kind];
    remember([this, kind, before = last]() { m_counters[kind] = before; });
    // With no counter yet and first 1000, this gives max(1, 1000) = 1000, then 1001. A rollback
    // restores the old value, so an id from a failed transaction can be given out again.
    last = std::max(last + 1, first);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO counters (kind, last) VALUES (?, ?) ON CONFLICT(kind) DO UPDATE SET last = excluded.last"));
    q.addBindValue(kind);
    q.addBindValue(last);
    exec(q, "counter");
    return last;
}

std::optional<Json> RecordStore::get(const QString &kind, qint64 id) const
{
    auto k = m_records.find(kind);
    if (k == m_records.end()) return std::nullopt;
    auto r = k->second.find(id);
    if (r == k->second.end()) return std::nullopt;
    return r->second;
}

// An empty keep lets every record through. The results are copies, so changing one has no effect
// on the store until it is put back.
std::vector<Json> RecordStore::list(const QString &kind, const std::function<bool(const Json &)> &keep) const
{
    std::vector<Json> out;
    auto k = m_records.find(kind);
    if (k == m_records.end()) return out;
    for (const auto &[id, record] : k->second)
        if (!keep || keep(record)) out.push_back(record);
    return out;
}

void RecordStore::put(const QString &kind, const Json &record)
{
    // Throws if the id is missing or not a number, before memory or the file is touched.
    const qint64 id = record.at("id").get<qint64>();
    Json &slot = m_records[kind][id];
    std::optional<Json> before;
    // A slot just created by the lookup is null, whereas a stored record is an object, so null
    // means there was no earlier version to restore.
    if (!slot.is_null()) before = std::move(slot);
    remember([this, kind, id, before = std::move(before)]() {
        if (before) m_records[kind][id] = *before;
        else m_records[kind].erase(id);
    });
    slot = record;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO records (kind, id, data) VALUES (?, ?, ?)"));
    q.addBindValue(kind);
    q.addBindValue(id);
    q.addBindValue(QString::fromStdString(record.dump()));
    exec(q, "put");
}

void RecordStore::remove(const QString &kind, qint64 id)
{
    auto &records = m_records[kind];
    if (auto it = records.find(id); it != records.end()) {
        remember([this, kind, id, before = std::move(it->second)]() { m_records[kind][id] = before; });
        records.erase(it);
    }
    // Runs even when memory has no such record, so it also deletes a row that open() skipped as
    // unreadable.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"));
    q.addBindValue(kind);
    q.addBindValue(id);
    exec(q, "remove");
}

bool RecordStore::isEmpty() const
{
    // A kind can remain as an empty map after its last record is removed or a put is undone, so
    // the inner maps are what count.
    for (const auto &[kind, records] : m_records)
        if (!records.empty()) return false;
    return true;
}

void RecordStore::begin()
{
    // Nested calls only raise the depth; clearing the flags or undo steps here would lose what the
    // outer transaction has recorded.
    if (m_depth++ > 0) return;
    m_failed = false;
    m_abandoned = false;
    m_undo.clear();
    // The depth is already above zero, so a failed start marks the transaction as failed and its
    // statements are skipped.
    check(QSqlDatabase::database(m_connection, false).transaction(), "begin");
}

void RecordStore::abandon()
{
    if (m_depth > 0) m_abandoned = true;
}

bool RecordStore::commit()
{
    if (m_depth == 0) return true;
    // An inner commit stores nothing yet. At depth 2 it drops to 1 and reports only whether a
    // statement has failed so far.
    if (--m_depth > 0) return !m_failed;
    if (!m_failed && !m_abandoned) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.commit()) {
            std::fprintf(stderr, "❌ Storage failure (commit): %s\n", qPrintable(db.lastError().text()));
            m_failed = true;
        }
    }
    if (m_failed || m_abandoned) rollBack();
    // Taken before the flags are reset. An abandoned transaction without a failure gives true,
    // although its changes were rolled back.
    const bool stored = !m_failed;
    m_failed = false;
    m_abandoned = false;
    m_undo.clear();
    return stored;
}

void RecordStore::rollBack()
{
    // SQLite may have ended the transaction itself already; either way the
    // file holds nothing of it afterwards.
    QSqlDatabase::database(m_connection, false).rollback();
    // Newest first: if a record was A and was put as B, then C, the steps restore B and then A.
    // The other order would end at B. The steps write straight to the maps, so they issue no SQL.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) (*it)();
    m_undo.clear();
}

}  // namespace quorvel::backend

#pragma once

#include "firestore_writer.h"
#include "record_store.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace quorvel::backend {

// Brings Cloud Firestore up to date with the writes the record store owes it.
// One commit is in flight at a time, so documents arrive in the order they
// were changed; each round sends every owed write (the newest version of each
// document) in commits of at most 500. A round that fails for want of Cloud
// Firestore is tried again (backing off up to the retry ceiling, or at once
// when a new write comes); writes Cloud Firestore refuses as invalid are
// sent one by one so that one bad document never holds the others back, and
// a document refused on its own is logged and given up.
class FirestoreSync : public QObject
{
    Q_OBJECT
public:
    FirestoreSync(FirestoreWriter *writer, RecordStore *store, QObject *parent = nullptr);

    void setRetryCeilingMs(int ms) { m_retryCeilingMs = std::max(50, ms); }

    // Runs `done` once a round that includes every write owed now has ended:
    // with an empty text when they are all written, else the failure.
    void flush(std::function<void(QString)> done);

private:
    void startRound();
    void sendChunk();
    void sendAlone();
    void endRound(const QString &error);
    void scheduleRetry();

    FirestoreWriter *m_writer;
    RecordStore *m_store;
    QTimer m_retry;
    int m_retryCeilingMs = 5000;
    int m_backoffMs = 0;
    bool m_running = false;
    bool m_again = false;  // owed writes arrived during the round
    std::vector<RecordStore::OwedWrite> m_round;
    size_t m_next = 0;
    std::vector<RecordStore::OwedWrite> m_alone;  // a refused chunk, sent one by one
    QString m_roundError;
    struct Waiter
    {
        qint64 seq;
        std::function<void(QString)> done;
    };
    std::vector<Waiter> m_waiting;  // for the next round
    std::vector<Waiter> m_inRound;  // for the round under way
};

}  // namespace quorvel::backend

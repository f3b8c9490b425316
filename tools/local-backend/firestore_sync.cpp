/*
 * Drains the store's owed writes in rounds. flush starts a round, or marks that another is needed
 * while one runs; the round takes a snapshot of the owed writes, and each commit's answer sends
 * the next part until endRound reports to the waiters. A write is settled only after it was
 * accepted or refused on its own, so an unreachable server loses nothing. m_running keeps rounds
 * from overlapping, and endRound picks what follows: another round, the retry timer, or rest.
 */
#include "firestore_sync.h"

#include <cstdio>

namespace quorvel::backend {

FirestoreSync::FirestoreSync(FirestoreWriter *writer, RecordStore *store, QObject *parent)
    : QObject(parent), m_writer(writer), m_store(store)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this]() {
        if (!m_running && m_store->owedCount() > 0) startRound();
    });
}

void FirestoreSync::flush(std::function<void(QString)> done)
{
    if (!m_writer->enabled() || m_store->owedCount() == 0) {
        if (done) done({});
        return;
    }
    // A round under way has its snapshot already, so a caller arriving now waits for the next one.
    if (done) m_waiting.push_back(Waiter{0, std::move(done)});
    if (m_running) {
        m_again = true;
        return;
    }
    m_retry.stop();
    startRound();
}

void FirestoreSync::startRound()
{
    m_running = true;
    m_again = false;
    m_round = m_store->owedWrites();
    m_next = 0;
    m_alone.clear();
    m_roundError.clear();
    m_inRound = std::move(m_waiting);
    m_waiting.clear();
    sendChunk();
}

void FirestoreSync::sendChunk()
{
    if (!m_alone.empty()) return sendAlone();
    if (m_next >= m_round.size()) return endRound(m_roundError);
    // 1200 owed writes go out as 500, 500 and 200.
    const size_t end = std::min(m_round.size(), m_next + FirestoreWriter::kMaxWrites);
    std::vector<RecordStore::OwedWrite> chunk(m_round.begin() + qsizetype(m_next), m_round.begin() + qsizetype(end));
    m_next = end;
    std::vector<FirestoreWrite> writes;
    for (const auto &o : chunk) writes.push_back(o.write);
    m_writer->commit(writes, [this, chunk](const QString &error, bool refused) {
        if (error.isEmpty()) {
            m_store->settle(chunk);
        } else if (refused && chunk.size() > 1) {
            m_alone = chunk;  // find the bad document(s) one by one
        } else if (refused) {
            std::printf("❌ Cloud Firestore refused %s, given up: %s\n", qPrintable(chunk.front().write.path), qPrintable(error));
            m_store->settle(chunk);
        } else {
            endRound(error);  // Cloud Firestore unreachable: the rest would fail as well
            return;
        }
        sendChunk();
    });
}

void FirestoreSync::sendAlone()
{
    const RecordStore::OwedWrite one = m_alone.front();
    m_alone.erase(m_alone.begin());
    m_writer->commit({one.write}, [this, one](const QString &error, bool refused) {
        if (!error.isEmpty() && !refused) {
            m_alone.clear();
            endRound(error);
            return;
        }
        // A refusal is remembered for the waiters but does not stop the round; the write is
        // settled below like an accepted one, or it would come back every round.
        if (!error.isEmpty()) {
            std::printf("❌ Cloud Firestore refused %s, given up: %s\n", qPrintable(one.write.path), qPrintable(error));
            if (m_roundError.isEmpty()) m_roundError = error;
        }
        m_store->settle({one});
        sendChunk();
    });
}

void FirestoreSync::endRound(const QString &error)
{
    m_running = false;
    // Moved out first: a waiter may call flush, and the new round fills m_inRound again.
    std::vector<Waiter> waiters = std::move(m_inRound);
    m_inRound.clear();
    if (!error.isEmpty() && m_store->owedCount() > 0) {
        std::printf("❌ Cloud Firestore write failed: %s (%zu document(s) kept to send again)\n", qPrintable(error), m_store->owedCount());
        std::fflush(stdout);
    }
    if (m_store->owedCount() == 0) m_backoffMs = 0;
    for (Waiter &w : waiters) w.done(error);
    if (m_running) return;  // a waiter's answer started a new round
    if (m_again || !m_waiting.empty()) {
        startRound();
    } else if (m_store->owedCount() > 0) {
        scheduleRetry();
    }
}

void FirestoreSync::scheduleRetry()
{
    // With the default ceiling the waits run 250, 500, 1000, 2000, 4000, then 5000 ms; endRound
    // resets them once nothing is owed.
    m_backoffMs = m_backoffMs == 0 ? 250 : std::min(m_retryCeilingMs, m_backoffMs * 2);
    m_retry.start(m_backoffMs);
}

}  // namespace quorvel::backend

/*
 * Reads the marker document on a timer and, on a 404, calls the resync callback, with m_checking
 * holding back a second read and m_resyncing any further check until resynced is called.
 */
#include "firestore_watch.h"

#include <cstdio>

namespace quorvel::backend {

FirestoreWatch::FirestoreWatch(FirestoreWriter *writer, int intervalMs, std::function<void()> resync, QObject *parent)
    : QObject(parent), m_writer(writer), m_resync(std::move(resync))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FirestoreWatch::check);
}

FirestoreWrite FirestoreWatch::markerWrite(const QString &utcIso)
{
    Json fields = Json::object();
    fields["written_on"] = FirestoreWriter::timestamp(utcIso);
    return FirestoreWrite{QString::fromLatin1(kMarkerPath), fields, false};
}

void FirestoreWatch::start()
{
    // An interval of 0 leaves the watch off.
    if (m_writer->enabled() && m_timer.interval() > 0) m_timer.start();
}

void FirestoreWatch::resynced()
{
    m_resyncing = false;
}

void FirestoreWatch::check()
{
    if (m_checking || m_resyncing) return;
    m_checking = true;
    m_writer->read(QString::fromLatin1(kMarkerPath), [this](int status) {
        m_checking = false;
        if (status != 404 || m_resyncing) return;  // there, or Cloud Firestore not reachable
        std::printf("⚠️ Cloud Firestore lost the back end's documents (emulator restarted or cleared): writing every record again\n");
        std::fflush(stdout);
        // Set before the call in case the callback runs resynced before it returns; set
        // afterwards, the flag would stay on and stop every later check.
        m_resyncing = true;
        m_resync();
    });
}

}  // namespace quorvel::backend

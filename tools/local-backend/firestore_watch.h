#pragma once

#include "firestore_writer.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace quorvel::backend {

// Notices when Cloud Firestore has lost what the back end wrote (the emulator
// restarted, or its data was cleared): every full write-out ends with a
// marker document, and the marker is read back every `intervalMs`. A marker
// that is gone calls `resync`, which writes every record again; the watch
// waits for that round (resynced()) before it looks again. Not reaching Cloud
// Firestore is no loss: the owed writes are sent when it returns.
class FirestoreWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kMarkerPath = "backend_sync/marker";

    FirestoreWatch(FirestoreWriter *writer, int intervalMs, std::function<void()> resync, QObject *parent = nullptr);

    // The marker's write, added to every full write-out.
    static FirestoreWrite markerWrite(const QString &utcIso);
    // Starts looking (after the first full write-out).
    void start();
    // The full write-out asked for has ended.
    void resynced();

private:
    void check();

    FirestoreWriter *m_writer;
    std::function<void()> m_resync;
    QTimer m_timer;
    bool m_checking = false;
    bool m_resyncing = false;
};

}  // namespace quorvel::backend

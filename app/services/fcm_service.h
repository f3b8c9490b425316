#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace quorvel {

class PushMessageHandler;

// The push-message service. No push client delivers messages on this
// desktop platform, so starting it registers nothing: it reports that push
// messages are not available here and completes at once. Orders reach the
// till through the live order documents instead. The handler that would turn
// a delivered message into announcements is built and ready for a client.
class FCMService {
public:
    static inline const QString kNotAvailable = QStringLiteral("Push messages are not available on this platform");

    static FCMService &instance();
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    // Always false here; availability() says why.
    bool isAvailable() const { return false; }
    QString availability() const { return kNotAvailable; }
    // The handler over the process's preference store and announcements.
    PushMessageHandler &backgroundHandler();

private:
    bool m_initialized = false;
};

}  // namespace quorvel

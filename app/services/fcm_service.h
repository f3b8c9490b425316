#pragma once

#include <qcoro/qcorotask.h>

namespace quorvel {

// The push-message service. Push messages do not reach this desktop platform,
// so starting it registers nothing and completes at once.
class FcmService {
public:
    static FcmService &instance();
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

private:
    bool m_initialized = false;
};

}  // namespace quorvel

#pragma once

#include <QCoro/QCoroTask>

namespace quorvel {

// Starts the application's self-update (check, download, verify, launch).
// The start-up calls it one second after the preference store is open.
class SelfUpdater {
public:
    virtual ~SelfUpdater() = default;
    virtual QCoro::Task<void> performUpdate() = 0;
};

// Until the update service is built, the update step does nothing.
class NoSelfUpdate final : public SelfUpdater {
public:
    QCoro::Task<void> performUpdate() override { co_return; }
};

}  // namespace quorvel

#pragma once

#include <QCoro/QCoroTask>

namespace quorvel {

// The over-the-air code-patch check of the start-up. Native code is never
// patched at run time: the check always answers that no patch exists, and
// nothing is ever downloaded or run.
class CodePatchUpdater {
public:
    enum class Status { UpToDate, Outdated };

    bool isAvailable() const { return true; }
    QCoro::Task<Status> checkForUpdate() { co_return Status::UpToDate; }
    QCoro::Task<void> update() { co_return; }
};

}  // namespace quorvel

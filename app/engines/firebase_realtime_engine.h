#pragma once

#include <QCoro/QCoroTask>

namespace quorvel {

class IDocumentDatabase;

// Start-up step of the live document database.
class FirebaseRealtimeEngine {
public:
    // Lets the document database's client connect for the default cloud app.
    // Throws when there is no usable client (after writing the failure to the
    // debug console); the start-up sequence ignores the failure.
    static QCoro::Task<void> initialize(IDocumentDatabase *database);
};

}  // namespace quorvel

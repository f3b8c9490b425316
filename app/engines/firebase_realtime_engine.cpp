/*
 * Checks that the document database can be used and switches its network on, logging a failure
 * before passing it to the caller.
 */
#include "app/engines/firebase_realtime_engine.h"

#include "app/utils/log.h"
#include "engine/document_database.h"

#include <stdexcept>

namespace quorvel {

QCoro::Task<void> FirebaseRealtimeEngine::initialize(IDocumentDatabase *database)
{
    try {
        // Null is tested first, and a missing database is reported like an unavailable one.
        if (!database || !database->isAvailable())
            throw std::runtime_error("The document database is not available");
        if (!database->isConfigured())
            throw std::runtime_error("No cloud app has been set up");
        database->enableNetwork();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Failed to initialize Firebase Realtime Engine: %1").arg(QString::fromUtf8(e.what())));
        // Passes on the same exception, so the caller still has to handle it.
        throw;
    }
    co_return;
}

}  // namespace quorvel

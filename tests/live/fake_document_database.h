#pragma once

#include "engine/document_database.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace quorvel::test {

// An in-memory document database for state-holder tests: it records every
// live query and lets the test push snapshots and errors to it at once.
class FakeDocumentDatabase final : public IDocumentDatabase {
public:
    struct Listener {
        CollectionQuery query;
        SnapshotHandler onSnapshot;
        ErrorHandler onError;
        bool active = true;
    };

    QString registrationName() const override { return QStringLiteral("cloud_firestore"); }
    void configure(const DocumentDatabaseSettings &) override {}
    bool isConfigured() const override { return true; }
    std::unique_ptr<DocumentSubscription> listen(const CollectionQuery &query, QObject *context,
                                                 SnapshotHandler onSnapshot, ErrorHandler onError) override;
    void getDocument(const QString &, QObject *, DocumentHandler onResult, ErrorHandler) override { onResult(std::nullopt); }
    void enableNetwork() override { ++networkEnabled; }

    // "orders/acme/orders" style key: parent path + "/" + collection.
    static QString keyOf(const CollectionQuery &q) { return q.parentPath + QLatin1Char('/') + q.collectionId; }
    // Pushes to the newest active listener of that collection; false when none.
    bool push(const QString &key, const std::vector<StoredDocument> &docs);
    bool fail(const QString &key, const QString &message);
    int activeCount(const QString &key) const;
    int activeTotal() const;
    int listensOf(const QString &key) const;  // ever started
    const CollectionQuery *lastQuery(const QString &key) const;

    std::vector<std::shared_ptr<Listener>> listeners;
    int networkEnabled = 0;
    bool throwOnListen = false;
};

}  // namespace quorvel::test

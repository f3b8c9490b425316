#pragma once

#include "engine/plugin.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// The fields of a stored document as the application reads them (the same
// form as app/models/firestore_value.h): null, booleans, integers (never
// reals), doubles and strings as themselves; arrays and maps as arrays and
// objects; a timestamp as {"$timestamp": {"seconds": int, "nanos": int}};
// bytes as {"$bytes": base64}; a reference as {"$reference": full name};
// a geo point as {"$geopoint": {"latitude": real, "longitude": real}}.
using DocumentData = nlohmann::ordered_json;

// One stored document.
struct StoredDocument {
    QString id;    // last path segment
    QString path;  // "orders/acme/orders/12", relative to the database root
    DocumentData data;
};

// A timestamp value for query filters.
struct DocumentTimestamp {
    int64_t seconds = 0;
    int32_t nanos = 0;
};

using FilterValue = std::variant<std::nullptr_t, bool, int64_t, double, QString, DocumentTimestamp>;

struct FieldFilter {
    enum class Op { LessThan, LessThanOrEqual, GreaterThan, GreaterThanOrEqual, Equal, NotEqual };
    QString field;
    Op op = Op::Equal;
    FilterValue value;
};

struct FieldOrder {
    QString field;
    bool descending = false;
};

// A query on one collection below a parent document ("" is the root).
struct CollectionQuery {
    QString parentPath;    // e.g. "orders/acme"
    QString collectionId;  // e.g. "orders"
    std::vector<FieldFilter> filters;
    std::vector<FieldOrder> orderBy;
};

// One state of a live query's result set, handed over as what changed since
// the state before. `documents` is the whole set in the query's order; the
// documents are shared, not copied, and one that did not change is the same
// object as in the state before. `changes` names what is new, different or
// gone since then (the first state of a query lists every document as added).
struct DocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    std::shared_ptr<const StoredDocument> document;  // as it is now; as it was when removed
};
struct QuerySnapshot {
    std::vector<std::shared_ptr<const StoredDocument>> documents;
    std::vector<DocumentChange> changes;
};

// A live query. cancel() is synchronous: once it returns, neither callback of
// the subscription runs again. Destroying the subscription cancels it.
class DocumentSubscription {
public:
    virtual ~DocumentSubscription() = default;
    virtual void cancel() = 0;
};

// Where and as whom the client talks to the document database.
struct DocumentDatabaseSettings {
    QString projectId;
    QString databaseId = QStringLiteral("(default)");
    QString endpoint;  // "host:port"
    bool useTls = true;
    QString apiKey;    // sent as x-goog-api-key when not empty

    // Enough to connect: a project and where to reach it.
    bool isComplete() const { return !projectId.isEmpty() && !endpoint.isEmpty(); }
};

// The document-database plug-in (registered as plugin_names::kDocumentDatabase).
// Callbacks run on the thread of `context` (the UI thread) and never after the
// context is destroyed.
class IDocumentDatabase : public Plugin {
public:
    using SnapshotHandler = std::function<void(const std::vector<StoredDocument> &)>;
    using ErrorHandler = std::function<void(const QString &)>;
    using DocumentHandler = std::function<void(const std::optional<StoredDocument> &)>;
    using ChangesHandler = std::function<void(const QuerySnapshot &)>;

    // What a live query does when the connection behind it breaks.
    enum class Interruptions {
        Mend,    // reconnect and carry on, telling nobody
        Report,  // report the break through onError and end the query
    };

    // Settings must be given before the first query; a later call applies to
    // the next connection.
    virtual void configure(const DocumentDatabaseSettings &settings) = 0;
    virtual bool isConfigured() const = 0;

    // Starts a live query. Every consistent state of the result set arrives
    // whole, sorted by the query's order (the first one even when empty).
    // Errors that retrying cannot mend end the query and reach onError.
    virtual std::unique_ptr<DocumentSubscription> listen(
        const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot, ErrorHandler onError) = 0;

    // The same live query, each state handed over as what changed (see
    // QuerySnapshot). With Interruptions::Report a connection that breaks or
    // stalls ends the query with an error, so that its owner can say so and
    // start it again. This default builds the changes from whole snapshots;
    // a client that knows them better hands them over directly.
    virtual std::unique_ptr<DocumentSubscription> listenChanges(const CollectionQuery &query, QObject *context,
        ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions = Interruptions::Mend);

    // Reads one document ("app_version/windows"); nullopt when it does not exist.
    virtual void getDocument(const QString &path, QObject *context, DocumentHandler onResult, ErrorHandler onError) = 0;

    // Lets the client connect (again) at once, dropping any back-off wait.
    virtual void enableNetwork() = 0;
};

// The cloud-core plug-in (plugin_names::kCloudCore): set-up of the default
// cloud app, whose settings the document database then uses.
class ICloudCore : public Plugin {
public:
    virtual void initializeApp(const DocumentDatabaseSettings &settings) = 0;
    virtual bool isAppInitialized() const = 0;
};

}  // namespace quorvel

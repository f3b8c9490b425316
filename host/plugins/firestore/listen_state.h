#pragma once

#include "engine/document_database.h"

#include "google/firestore/v1/firestore.pb.h"

#include <QString>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

namespace quorvel::firestore {

// The client side of one Listen stream: the targets it carries, the document
// set of each, and when a target's set is consistent enough to hand out.
// Pure state, no I/O; the stream feeds it the server's responses.
class ListenState {
public:
    struct Snapshot {
        int targetId = 0;
        QuerySnapshot state;  // the whole set in the query's order, and what changed
    };
    struct TargetFailure {
        int targetId = 0;
        QString message;
    };
    struct Outcome {
        std::vector<Snapshot> snapshots;
        std::vector<TargetFailure> failures;  // these targets are gone
        std::vector<int> relisten;            // listen again from scratch (no resume token)
    };

    // `documentsRoot`: "projects/p/databases/d/documents".
    explicit ListenState(std::string documentsRoot) : m_root(std::move(documentsRoot)) {}

    void addTarget(int targetId, std::vector<FieldOrder> order);
    void removeTarget(int targetId);
    bool hasTarget(int targetId) const { return m_targets.count(targetId) != 0; }
    std::vector<int> targetIds() const;
    std::string resumeToken(int targetId) const;

    Outcome apply(const google::firestore::v1::ListenResponse &response);

    // The stream broke: every target waits for the server to call it current
    // again. Documents and resume tokens are kept for the next stream.
    void connectionLost();
    // Nothing of this target's present state can be trusted any more.
    void resetTarget(int targetId);
    // Whether the server has acknowledged the target on this stream.
    bool isAcknowledged(int targetId) const;
    // Targets the server has called current on this stream.
    int currentCount() const;
    // Whether some target still waits for the server to call it current.
    bool anyPending() const;

    // Documents of a target as the stream holds them now, sorted.
    std::vector<std::shared_ptr<const StoredDocument>> sortedDocuments(int targetId) const;
    size_t documentCount(int targetId) const;

private:
    struct Entry {
        std::shared_ptr<const StoredDocument> document;  // replaced, never changed, when the server changes it
        std::vector<google::firestore::v1::Value> orderValues;  // one per order field
        int64_t updateSeconds = 0;  // the server's update time: same time, same contents
        int32_t updateNanos = 0;
        bool stale = false;  // held over a reset, not yet sent again
    };
    struct Target {
        std::vector<FieldOrder> order;
        // By full document name; handed out sorted by the query's order.
        std::unordered_map<std::string, Entry> documents;
        std::string resumeToken;
        bool acknowledged = false;
        bool current = false;
        bool resetting = false;  // the server is sending the whole set again
        bool changed = false;
        bool emitted = false;
        // The set as last handed out, by full document name: what the next
        // hand-out reports as added, modified or removed is measured against it.
        std::unordered_map<std::string, std::shared_ptr<const StoredDocument>> handedOut;
    };

    Entry makeEntry(const google::firestore::v1::Document &document, const Target &target) const;
    // Takes a document the server sent for a target; false when the target
    // already held it unchanged.
    bool store(Target &target, const google::firestore::v1::Document &document);
    // The server sends the target's whole set again: what it held is kept
    // aside (to be reused when it comes back unchanged) until then.
    static void beginReset(Target &target);
    // The re-sent set is complete: what did not come back is gone.
    static void endReset(Target &target);
    static std::vector<std::shared_ptr<const StoredDocument>> sorted(const Target &target);
    // The target's present set, with what changed since it was last handed out.
    QuerySnapshot handOut(Target &target) const;
    std::vector<Target *> targetsFor(const google::protobuf::RepeatedField<int32_t> &ids);
    void applyTargetChange(const google::firestore::v1::TargetChange &change, Outcome &out);

    std::string m_root;
    std::map<int, Target> m_targets;
};

}  // namespace quorvel::firestore

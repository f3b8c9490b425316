#pragma once

#include "engine/document_database.h"

#include "google/firestore/v1/firestore.pb.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // The same for a response as the server encoded it; nothing when it is
    // not a valid response. A document that every target it is sent for
    // already holds at the same update time (the server re-sending a whole
    // set) is recognised by its name and update time and never decoded.
    std::optional<Outcome> applyEncoded(std::string_view encoded);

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
        // The document as last handed out; none when it was not part of the last hand-out.
        std::shared_ptr<const StoredDocument> handedOut;
        std::vector<google::firestore::v1::Value> orderValues;  // one per order field
        int64_t updateSeconds = 0;  // the server's update time: same time, same contents
        int32_t updateNanos = 0;
        bool stale = false;  // held over a reset, not yet sent again
        bool moving = false;  // new or replaced, while a hand-out puts it in its place
    };
    // Full document names, looked up by views as well.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    struct Target {
        int id = 0;
        std::vector<FieldOrder> order;
        // By full document name; handed out sorted by the query's order.
        std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> documents;
        // Handed out before and gone since, by full document name: reported
        // removed at the next hand-out, or modified when written again.
        std::unordered_map<std::string, std::shared_ptr<const StoredDocument>> gone;
        // The target's own resume token, and when it was set: a token sent for
        // every target later than that stands instead (see resumeToken()).
        std::string resumeToken;
        uint64_t tokenSerial = 0;
        bool acknowledged = false;
        bool current = false;
        bool resetting = false;  // the server is sending the whole set again
        bool changed = false;
        bool emitted = false;
        bool queued = false;  // in m_toHandOut
        // The result as last handed out, in the query's order, while no
        // document has left the target since: the next hand-out only moves
        // what is new or replaced into its place.
        std::vector<std::pair<const std::string *, Entry *>> ordered;
        bool orderedValid = false;
    };

    Entry makeEntry(const google::firestore::v1::Document &document, const Target &target) const;
    // Takes a document the server sent for a target; false when the target
    // already held it unchanged.
    bool store(Target &target, const google::firestore::v1::Document &document);
    // Drops a document from a target; false when it did not hold it.
    static bool erase(Target &target, const std::string &name);
    static void dropEntry(Target &target, std::string name, Entry &entry);
    // Whether `encoded` only re-sends documents its targets hold unchanged;
    // if so, it has been taken.
    bool takeUnchangedResend(std::string_view encoded);
    // The target's set differs from what was last handed out (or was never
    // handed out): it goes out at the next consistent point where it is current.
    void markChanged(Target &target);
    std::string effectiveResumeToken(const Target &target) const;
    // The server sends the target's whole set again: what it held is kept
    // aside (to be reused when it comes back unchanged) until then.
    static void beginReset(Target &target);
    // The re-sent set is complete: what did not come back is gone.
    void endReset(Target &target);
    static std::vector<std::shared_ptr<const StoredDocument>> sorted(const Target &target);
    // Whether `a` comes before `b` in the target's query order.
    static bool before(const Target &target, const std::string &nameA, const Entry &a, const std::string &nameB, const Entry &b);
    // The target's present set, with what changed since it was last handed out.
    QuerySnapshot handOut(Target &target) const;
    std::vector<Target *> targetsFor(const google::protobuf::RepeatedField<int32_t> &ids);
    void applyTargetChange(const google::firestore::v1::TargetChange &change, Outcome &out);

    std::string m_root;
    std::map<int, Target> m_targets;
    // Targets that changed, or were never handed out, since the last
    // consistent point: the only ones a consistent point has to look at.
    std::vector<int> m_toHandOut;
    // A resume token the server sent for all targets at once, kept once for
    // all of them instead of in each (see resumeToken()).
    std::string m_sharedToken;
    uint64_t m_sharedTokenSerial = 0;
    uint64_t m_serial = 0;  // orders token updates and target additions
    // Reused by takeUnchangedResend() for every document the server sends.
    std::vector<int> m_scratchIds;
    std::vector<Entry *> m_scratchEntries;
};

}  // namespace quorvel::firestore

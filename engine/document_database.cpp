/*
 * Turns the whole snapshots that listen() delivers into lists of changes by comparing each with
 * the one before, matched by path. The snapshot handler owns the map of the last state, so each
 * subscription has its own history and its first snapshot lists everything as added.
 */
#include "engine/document_database.h"

#include <unordered_map>

namespace quorvel {

std::unique_ptr<DocumentSubscription> IDocumentDatabase::listenChanges(const CollectionQuery &query, QObject *context,
    ChangesHandler onChanges, ErrorHandler onError, Interruptions)
{
    // The state handed out last, by path, to tell what changed.
    auto held = std::make_shared<std::unordered_map<QString, std::shared_ptr<const StoredDocument>>>();
    SnapshotHandler onSnapshot = [held, onChanges = std::move(onChanges)](const std::vector<StoredDocument> &docs) {
        QuerySnapshot snapshot;
        snapshot.documents.reserve(docs.size());
        std::unordered_map<QString, std::shared_ptr<const StoredDocument>> next;
        next.reserve(docs.size());
        for (const StoredDocument &doc : docs) {
            std::shared_ptr<const StoredDocument> shared;
            const auto before = held->find(doc.path);
            if (before == held->end()) {
                shared = std::make_shared<const StoredDocument>(doc);
                snapshot.changes.push_back({DocumentChange::Type::Added, shared});
            } else if (before->second->data != doc.data || before->second->id != doc.id) {
                shared = std::make_shared<const StoredDocument>(doc);
                snapshot.changes.push_back({DocumentChange::Type::Modified, shared});
            } else {
                // Passing on the old object keeps its address; a document that only moved within
                // the order gets no change entry.
                shared = before->second;
            }
            snapshot.documents.push_back(shared);
            next.emplace(doc.path, std::move(shared));
        }
        // With a and b held and b and c arriving, the loop above adds c and this one removes a.
        for (const auto &[path, doc] : *held) {
            if (!next.count(path))
                snapshot.changes.push_back({DocumentChange::Type::Removed, doc});
        }
        *held = std::move(next);
        // The held state is replaced before this call, so it moves on even without a handler.
        if (onChanges)
            onChanges(snapshot);
    };
    return listen(query, context, std::move(onSnapshot), std::move(onError));
}

}  // namespace quorvel

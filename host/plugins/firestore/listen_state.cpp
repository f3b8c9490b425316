/*
 * Keeps the documents the server has sent for each listen target and turns its responses into
 * snapshots. applyEncoded() first tries a cheap check for documents re-sent unchanged, then
 * decodes the response for apply(). Document messages update the targets through store() and
 * erase(), and targets that changed are queued in m_toHandOut. Nothing is handed out until the
 * server marks a consistent point of the whole stream; current targets in the queue then get a
 * snapshot from handOut(). Resume tokens, kept per target and once for all, let a new stream carry
 * on after connectionLost(). Nothing here locks, so calls must not overlap.
 */
#include "host/plugins/firestore/listen_state.h"

#include "host/plugins/firestore/value_conversion.h"
#include "host/plugins/firestore/value_ordering.h"
#include "host/plugins/firestore/wire_reader.h"

#include <algorithm>

namespace quorvel::firestore {

namespace v1 = google::firestore::v1;

void ListenState::addTarget(int targetId, std::vector<FieldOrder> order)
{
    Target t;
    t.id = targetId;
    t.order = std::move(order);
    t.tokenSerial = ++m_serial;  // tokens sent for all targets before it are not its own
    Target &added = m_targets[targetId] = std::move(t);
    markChanged(added);  // never handed out
}

void ListenState::removeTarget(int targetId)
{
    // The id may stay behind in m_toHandOut. The next consistent point skips ids without a target.
    m_targets.erase(targetId);
}

std::vector<int> ListenState::targetIds() const
{
    std::vector<int> ids;
    for (const auto &[id, t] : m_targets)
        ids.push_back(id);
    return ids;
}

std::string ListenState::resumeToken(int targetId) const
{
    const auto it = m_targets.find(targetId);
    return it == m_targets.end() ? std::string() : effectiveResumeToken(it->second);
}

// The serials order the tokens by arrival. With a shared token at serial 5 and a target added at
// 6, the target's own empty token counts and it starts from nothing. A shared token at 7 then
// applies to it too, until it gets one of its own at 8.
std::string ListenState::effectiveResumeToken(const Target &t) const
{
    // Whichever came last: the target's own token (or its start, or its
    // reset), or one sent for all targets.
    return m_sharedTokenSerial > t.tokenSerial ? m_sharedToken : t.resumeToken;
}

// The queued flag says that the id already waits in m_toHandOut, so a thousand changed documents
// still add it only once.
void ListenState::markChanged(Target &t)
{
    t.changed = true;
    if (!t.queued) {
        t.queued = true;
        m_toHandOut.push_back(t.id);
    }
}

bool ListenState::isAcknowledged(int targetId) const
{
    const auto it = m_targets.find(targetId);
    return it != m_targets.end() && it->second.acknowledged;
}

bool ListenState::anyPending() const
{
    return std::any_of(m_targets.begin(), m_targets.end(), [](const auto &t) { return !t.second.current; });
}

int ListenState::currentCount() const
{
    int n = 0;
    for (const auto &[id, t] : m_targets)
        n += t.current ? 1 : 0;
    return n;
}

// Counts every document held, including those that sorted() leaves out for lack of an order field.
// The filter check in apply() compares the same number.
size_t ListenState::documentCount(int targetId) const
{
    const auto it = m_targets.find(targetId);
    return it == m_targets.end() ? 0 : it->second.documents.size();
}

// Documents and tokens are kept for the next stream, but no target counts as current until that
// stream says so, which holds back snapshots meanwhile.
void ListenState::connectionLost()
{
    for (auto &[id, t] : m_targets) {
        t.current = false;
        t.acknowledged = false;
        // Without a token the next stream sends the whole set, so the reset stays open and
        // endReset() can still drop what does not come again.
        if (t.resetting && !effectiveResumeToken(t).empty()) {
            // The next stream resumes from the token and sends only what
            // changed since: what was held then still stands.
            for (auto &[name, e] : t.documents)
                e.stale = false;
            t.resetting = false;
        }
    }
}

// Prepares a target to be listened to again from nothing. Unlike a reset by the server, it also
// gives up the resume token.
void ListenState::resetTarget(int targetId)
{
    const auto it = m_targets.find(targetId);
    if (it == m_targets.end())
        return;
    Target &t = it->second;
    beginReset(t);
    t.resumeToken.clear();
    // Clearing the token is not enough: a shared token received earlier would still count. With
    // that one at serial 7 and this at 8, the empty token wins and the server sends the full set.
    t.tokenSerial = ++m_serial;
    t.acknowledged = false;
}

// Documents are marked, not erased. One that is sent again unchanged then keeps its object, and
// handOut() reports no change for it.
void ListenState::beginReset(Target &t)
{
    for (auto &[name, e] : t.documents)
        e.stale = true;
    t.current = false;
    t.resetting = true;
}

// Called when the server declares the target current. Documents still marked stale were not sent
// again, so they have left the result.
void ListenState::endReset(Target &t)
{
    if (!t.resetting)
        return;
    t.resetting = false;
    bool erased = false;
    for (auto it = t.documents.begin(); it != t.documents.end();) {
        if (!it->second.stale) {
            ++it;
            continue;
        }
        // The iterator moves on before its node is taken out, which would otherwise leave it
        // invalid. Taking the node lets the key be moved instead of copied.
        auto node = t.documents.extract(it++);
        dropEntry(t, std::move(node.key()), node.mapped());
        erased = true;
    }
    if (erased)
        markChanged(t);
}

// The sorted list holds pointers to the key and entry inside the map, so it must be rebuilt once
// an entry goes.
void ListenState::dropEntry(Target &t, std::string name, Entry &entry)
{
    t.orderedValid = false;  // its place in the order is about to dangle
    // Only a document already handed out needs to be reported as removed. One that came and went
    // between two snapshots leaves no trace.
    if (entry.handedOut)
        t.gone.insert_or_assign(std::move(name), std::move(entry.handedOut));
}

bool ListenState::erase(Target &t, const std::string &name)
{
    const auto it = t.documents.find(name);
    if (it == t.documents.end())
        return false;
    auto node = t.documents.extract(it);
    dropEntry(t, std::move(node.key()), node.mapped());
    return true;
}

// Returns whether the target changed and so needs a new snapshot. A document without an update
// time cannot be compared and replaces the held one each time.
bool ListenState::store(Target &t, const v1::Document &document)
{
    const auto it = t.documents.find(document.name());
    if (it != t.documents.end() && document.has_update_time()) {
        Entry &held = it->second;
        if (held.updateSeconds == document.update_time().seconds() && held.updateNanos == document.update_time().nanos()) {
            // Sent again unchanged (the server re-sends whole sets): the
            // document as read before still stands.
            held.stale = false;
            return false;
        }
    }
    Entry e = makeEntry(document, t);
    if (it != t.documents.end()) {
        // The object last handed out moves over to the new entry; handOut() sees that it differs
        // from the new document and reports a modification.
        e.handedOut = std::move(it->second.handedOut);
        // Assigned in place, so that pointers to this entry in the sorted list stay valid.
        // handOut() then moves it to its new position.
        it->second = std::move(e);
    } else {
        // Deleted and written again since the last hand-out: a modification.
        if (const auto gone = t.gone.find(document.name()); gone != t.gone.end()) {
            e.handedOut = std::move(gone->second);
            t.gone.erase(gone);
        }
        t.documents.emplace(document.name(), std::move(e));
    }
    return true;
}

ListenState::Entry ListenState::makeEntry(const v1::Document &document, const Target &target) const
{
    Entry e;
    const std::string &name = document.name();
    const std::string prefix = m_root + "/";
    const std::string relative = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
    auto stored = std::make_shared<StoredDocument>();
    stored->path = QString::fromStdString(relative);
    // Without a slash, rfind gives npos, and adding one wraps to 0, so the whole name is the id.
    // "users/a" has its slash at 5 and gives "a".
    stored->id = QString::fromStdString(relative.substr(relative.rfind('/') + 1));
    stored->data = fieldsToJson(document, m_root);
    e.document = std::move(stored);
    if (document.has_update_time()) {
        e.updateSeconds = document.update_time().seconds();
        e.updateNanos = document.update_time().nanos();
    }
    for (const auto &o : target.order) {
        const v1::Value *v = fieldValue(document, o.field.toStdString());
        // One missing order field empties the whole list. Its length then differs from the number
        // of order fields, which is how sorted() and handOut() know to leave the document out.
        if (!v) {
            e.orderValues.clear();
            break;
        }
        e.orderValues.push_back(*v);
    }
    return e;
}

// An empty id list stands for all targets, and ids no longer held are skipped. The pointers are
// good only until a target is removed.
std::vector<ListenState::Target *> ListenState::targetsFor(const google::protobuf::RepeatedField<int32_t> &ids)
{
    std::vector<Target *> out;
    if (ids.empty()) {
        for (auto &[id, t] : m_targets)
            out.push_back(&t);
    } else {
        for (const int id : ids) {
            const auto it = m_targets.find(id);
            if (it != m_targets.end())
                out.push_back(&it->second);
        }
    }
    return out;
}

std::vector<std::shared_ptr<const StoredDocument>> ListenState::sortedDocuments(int targetId) const
{
    const auto it = m_targets.find(targetId);
    return it == m_targets.end() ? std::vector<std::shared_ptr<const StoredDocument>>() : sorted(it->second);
}

// Both entries must have a value for each order field, which callers ensure by comparing the
// lengths first. With descending ages 30 and 20, the comparison is above zero and 30 goes first;
// an equal age falls through to the next field, then to the name.
bool ListenState::before(const Target &t, const std::string &nameA, const Entry &a, const std::string &nameB, const Entry &b)
{
    for (size_t i = 0; i < t.order.size(); ++i) {
        const int c = compareValues(a.orderValues[i], b.orderValues[i]);
        if (c != 0)
            return t.order[i].descending ? c > 0 : c < 0;
    }
    // Ties go by name, in the direction of the last order field.
    const int c = compareDocumentNames(nameA, nameB);
    return !t.order.empty() && t.order.back().descending ? c > 0 : c < 0;
}

std::vector<std::shared_ptr<const StoredDocument>> ListenState::sorted(const Target &t)
{
    std::vector<std::shared_ptr<const StoredDocument>> out;
    std::vector<std::pair<const std::string *, const Entry *>> entries;
    entries.reserve(t.documents.size());
    for (const auto &[name, e] : t.documents) {
        // A query ordered by a field never holds documents without it.
        if (e.orderValues.size() == t.order.size())
            entries.emplace_back(&name, &e);
    }
    std::sort(entries.begin(), entries.end(),
              [&t](const auto &a, const auto &b) { return before(t, *a.first, *a.second, *b.first, *b.second); });
    out.reserve(entries.size());
    for (const auto &[name, e] : entries)
        out.push_back(e->document);
    return out;
}

// Compares object identity, not content: an unchanged document keeps its object, and a replaced
// one gets a new one. No earlier object means added, a different one modified. Afterwards the
// current objects become the basis for the next comparison.
QuerySnapshot ListenState::handOut(Target &t) const
{
    QuerySnapshot snapshot;
    std::vector<std::pair<const std::string *, Entry *>> moving;
    for (auto &[name, e] : t.documents) {
        if (e.orderValues.size() != t.order.size()) {
            // Never part of the result (see sortedDocuments).
            if (e.handedOut) {
                snapshot.changes.push_back({DocumentChange::Type::Removed, std::move(e.handedOut)});
                // The entry may still stand in the sorted list but has no values left to compare
                // by, so the list must be rebuilt.
                t.orderedValid = false;
            }
            e.handedOut.reset();
            continue;
        }
        if (!e.handedOut)
            snapshot.changes.push_back({DocumentChange::Type::Added, e.document});
        else if (e.handedOut != e.document)
            snapshot.changes.push_back({DocumentChange::Type::Modified, e.document});
        if (e.handedOut != e.document) {
            e.moving = true;
            moving.emplace_back(&name, &e);
        }
        e.handedOut = e.document;
    }
    for (auto &[name, document] : t.gone)
        snapshot.changes.push_back({DocumentChange::Type::Removed, std::move(document)});
    t.gone.clear();

    // The result in the query's order: what did not change keeps its order,
    // so only what is new or replaced is put in its place - unless much
    // changed, or something left and the order kept has gaps.
    auto less = [&t](const auto &a, const auto &b) { return before(t, *a.first, *a.second, *b.first, *b.second); };
    constexpr size_t kFewMoves = 32;
    // With 1000 documents and one change, this takes one pass to remove it and about ten
    // comparisons to find its place, instead of a full sort.
    if (t.orderedValid && moving.size() <= kFewMoves) {
        // All moved entries leave before any goes back in. Their values are already the new ones,
        // and at their old places they would break the order that the binary search relies on.
        std::erase_if(t.ordered, [](const auto &p) { return p.second->moving; });
        for (const auto &m : moving)
            t.ordered.insert(std::upper_bound(t.ordered.begin(), t.ordered.end(), m, less), m);
    } else {
        t.ordered.clear();
        for (auto &[name, e] : t.documents) {
            if (e.orderValues.size() == t.order.size())
                t.ordered.emplace_back(&name, &e);
        }
        std::sort(t.ordered.begin(), t.ordered.end(), less);
        t.orderedValid = true;
    }
    // A mark left set would make the next call drop an unchanged document from the list without
    // putting it back.
    for (const auto &m : moving)
        m.second->moving = false;
    snapshot.documents.reserve(t.ordered.size());
    for (const auto &[name, e] : t.ordered)
        snapshot.documents.push_back(e->document);
    return snapshot;
}

void ListenState::applyTargetChange(const v1::TargetChange &change, Outcome &out)
{
    const auto &ids = change.target_ids();
    switch (change.target_change_type()) {
    case v1::TargetChange::NO_CHANGE:
        if (ids.empty() && change.has_read_time()) {
            // A consistent point of the whole stream: every current target
            // that changed, or has never been handed out, is handed out now,
            // in the order of their ids.
            std::sort(m_toHandOut.begin(), m_toHandOut.end());
            // An id can be queued twice when its target was removed and added again under the same
            // id; it must give only one snapshot.
            m_toHandOut.erase(std::unique(m_toHandOut.begin(), m_toHandOut.end()), m_toHandOut.end());
            std::vector<int> waiting;
            for (const int id : m_toHandOut) {
                const auto it = m_targets.find(id);
                if (it == m_targets.end())
                    continue;
                Target &t = it->second;
                if (!t.current) {
                    // Stays in the queue with its queued flag set, so further changes do not add
                    // it a second time. It goes out at the first consistent point after the target
                    // becomes current.
                    waiting.push_back(id);
                    continue;
                }
                // A new target is queued when it is added, so a query that matches nothing still
                // gets one empty snapshot.
                out.snapshots.push_back({id, handOut(t)});
                t.emitted = true;
                t.changed = false;
                t.queued = false;
            }
            m_toHandOut = std::move(waiting);
        }
        break;
    case v1::TargetChange::ADD:
        for (Target *t : targetsFor(ids))
            t->acknowledged = true;
        break;
    case v1::TargetChange::REMOVE:
        // A removal without an error cause is not reported as a failure.
        if (change.has_cause() && change.cause().code() != 0) {
            const QString message = QString::fromStdString(change.cause().message());
            for (const int id : ids) {
                // A target already removed on our side erases nothing, so no failure is reported
                // for it.
                if (m_targets.erase(id))
                    out.failures.push_back({id, message.isEmpty() ? QStringLiteral("Listen target removed (code %1)").arg(change.cause().code()) : message});
            }
        }
        return;  // a removal carries no resume token worth keeping
    case v1::TargetChange::CURRENT:
        for (Target *t : targetsFor(ids)) {
            // Must come before the target counts as current: it drops what the server did not send
            // again, so the next snapshot holds no leftovers.
            endReset(*t);
            t->current = true;
            t->acknowledged = true;
        }
        break;
    // The token is kept here, unlike in resetTarget(). If the connection breaks midway, the next
    // stream can resume from it, and connectionLost() lifts the stale marks.
    case v1::TargetChange::RESET:
        // The set is being sent again from the start: until the server calls
        // the target current, what it holds is partial and is not handed out.
        for (Target *t : targetsFor(ids))
            beginReset(*t);
        break;
    default:
        break;
    }
    // Reached after the snapshots are made, for each kind of change except a removal.
    if (!change.resume_token().empty()) {
        if (ids.empty()) {
            // For every target: kept once, not copied into each.
            m_sharedToken = change.resume_token();
            m_sharedTokenSerial = ++m_serial;
        } else {
            for (Target *t : targetsFor(ids)) {
                t->resumeToken = change.resume_token();
                t->tokenSerial = ++m_serial;
            }
        }
    }
}

ListenState::Outcome ListenState::apply(const v1::ListenResponse &response)
{
    Outcome out;
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange:
        applyTargetChange(response.target_change(), out);
        break;
    case v1::ListenResponse::kDocumentChange: {
        const auto &dc = response.document_change();
        const std::string &name = dc.document().name();
        for (const int id : dc.target_ids()) {
            const auto it = m_targets.find(id);
            if (it == m_targets.end())
                continue;
            // A document sent again with the same update time does not mark the target, so it
            // causes no snapshot.
            if (store(it->second, dc.document()))
                markChanged(it->second);
        }
        for (const int id : dc.removed_target_ids()) {
            const auto it = m_targets.find(id);
            if (it != m_targets.end() && erase(it->second, name))
                markChanged(it->second);
        }
        break;
    }
    case v1::ListenResponse::kDocumentDelete: {
        const auto &dd = response.document_delete();
        // An empty id list drops the document from every target that holds it.
        for (Target *t : targetsFor(dd.removed_target_ids())) {
            if (erase(*t, dd.document()))
                markChanged(*t);
        }
        break;
    }
    case v1::ListenResponse::kDocumentRemove: {
        const auto &dr = response.document_remove();
        for (Target *t : targetsFor(dr.removed_target_ids())) {
            if (erase(*t, dr.document()))
                markChanged(*t);
        }
        break;
    }
    case v1::ListenResponse::kFilter: {
        // The server's count disagrees with ours: something was missed while
        // resuming. Start this target again from nothing.
        const auto &f = response.filter();
        const auto it = m_targets.find(f.target_id());
        // If the server counts 9 and 10 are held, the target starts over. Equal counts change
        // nothing.
        if (it != m_targets.end() && static_cast<size_t>(f.count()) != it->second.documents.size()) {
            resetTarget(f.target_id());
            // Only the state has been prepared here; the caller must send the target to the server
            // again.
            out.relisten.push_back(f.target_id());
        }
        break;
    }
    default:
        break;
    }
    return out;
}

// An empty optional means that the bytes could not be decoded, while an empty outcome means that
// they were understood and bring nothing to report.
std::optional<ListenState::Outcome> ListenState::applyEncoded(std::string_view encoded)
{
    if (takeUnchangedResend(encoded))
        return Outcome{};
    v1::ListenResponse response;
    if (!response.ParseFromArray(encoded.data(), static_cast<int>(encoded.size())))
        return std::nullopt;
    return apply(response);
}

// Reads just enough of the encoded bytes to recognise a document already held, which saves
// decoding all its fields. Returning false leaves the targets untouched, so the full decoding can
// take over at any step.
bool ListenState::takeUnchangedResend(std::string_view encoded)
{
    // Field numbers of ListenResponse.document_change, of DocumentChange,
    // Document and Timestamp. Anything unexpected is left to the full decoding.
    enum : uint32_t { kResponseDocumentChange = 3 };
    enum : uint32_t { kChangeDocument = 1, kChangeTargetIds = 5, kChangeRemovedTargetIds = 6 };
    enum : uint32_t { kDocumentName = 1, kDocumentUpdateTime = 4 };
    enum : uint32_t { kSeconds = 1, kNanos = 2 };
    using Kind = WireReader::Kind;
    WireReader::Field field;

    std::string_view change;
    {
        WireReader response(encoded);
        int count = 0;
        while (response.next(field)) {
            if (field.number != kResponseDocumentChange || field.kind != Kind::Bytes || ++count > 1)
                return false;
            change = field.bytes;
        }
        if (response.failed() || count != 1)
            return false;
    }

    std::string_view document;
    m_scratchIds.clear();
    {
        WireReader reader(change);
        int documents = 0;
        while (reader.next(field)) {
            if (field.number == kChangeDocument && field.kind == Kind::Bytes && ++documents == 1) {
                document = field.bytes;
            } else if (field.number == kChangeTargetIds && field.kind == Kind::Varint) {
                m_scratchIds.push_back(static_cast<int32_t>(field.value));
            } else if (field.number == kChangeTargetIds && field.kind == Kind::Bytes) {
                // Repeated numbers may be encoded one by one or packed into a single run of bytes,
                // and a reader must accept both. The packed bytes 02 04 give the ids 2 and 4.
                std::string_view packed = field.bytes;
                uint64_t id = 0;
                while (!packed.empty()) {
                    if (!WireReader::readVarint(packed, id))
                        return false;
                    m_scratchIds.push_back(static_cast<int32_t>(id));
                }
            } else {
                return false;  // removed from a target, a second document, or unknown
            }
        }
        if (reader.failed() || documents != 1)
            return false;
    }

    std::string_view name;
    std::optional<std::pair<int64_t, int32_t>> updated;
    {
        WireReader reader(document);
        // Other fields, the document's contents among them, are passed over: the same update time
        // stands for the same contents, as in store().
        while (reader.next(field)) {
            if (field.number == kDocumentName && field.kind == Kind::Bytes) {
                name = field.bytes;
            } else if (field.number == kDocumentUpdateTime && field.kind == Kind::Bytes) {
                // A zero is normally left out of the encoding, so a part that is absent counts as
                // 0.
                std::pair<int64_t, int32_t> time{0, 0};
                WireReader timestamp(field.bytes);
                WireReader::Field part;
                while (timestamp.next(part)) {
                    if (part.number == kSeconds && part.kind == Kind::Varint)
                        time.first = static_cast<int64_t>(part.value);
                    else if (part.number == kNanos && part.kind == Kind::Varint)
                        time.second = static_cast<int32_t>(part.value);
                    else
                        return false;
                }
                if (timestamp.failed())
                    return false;
                updated = time;
            }
        }
        // Without an update time there is nothing to compare, and store() would replace the
        // document, so the full decoding must run.
        if (reader.failed() || !updated)
            return false;
    }

    // Every target it is sent for must hold it at this update time (as
    // store() would find); only then is nothing new in it.
    std::vector<Entry *> &held = m_scratchEntries;
    held.clear();
    for (const int id : m_scratchIds) {
        const auto target = m_targets.find(id);
        // Ids without a target are skipped, as apply() does. If none is left, there is nothing to
        // do and the message still counts as taken.
        if (target == m_targets.end())
            continue;
        const auto it = target->second.documents.find(name);
        if (it == target->second.documents.end() || it->second.updateSeconds != updated->first
            || it->second.updateNanos != updated->second)
            return false;
        // Collected first and unmarked only once every target has matched, so a mismatch at the
        // second target does not leave the first one half handled.
        held.push_back(&it->second);
    }
    for (Entry *e : held)
        e->stale = false;  // sent again unchanged: the document as read before still stands
    return true;
}

}  // namespace quorvel::firestore

#include "host/plugins/firestore/listen_state.h"

#include "host/plugins/firestore/value_conversion.h"
#include "host/plugins/firestore/value_ordering.h"

#include <algorithm>

namespace quorvel::firestore {

namespace v1 = google::firestore::v1;

void ListenState::addTarget(int targetId, std::vector<FieldOrder> order)
{
    Target t;
    t.order = std::move(order);
    m_targets[targetId] = std::move(t);
}

void ListenState::removeTarget(int targetId)
{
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
    return it == m_targets.end() ? std::string() : it->second.resumeToken;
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

size_t ListenState::documentCount(int targetId) const
{
    const auto it = m_targets.find(targetId);
    return it == m_targets.end() ? 0 : it->second.documents.size();
}

void ListenState::connectionLost()
{
    for (auto &[id, t] : m_targets) {
        t.current = false;
        t.acknowledged = false;
        if (t.resetting && !t.resumeToken.empty()) {
            // The next stream resumes from the token and sends only what
            // changed since: what was held then still stands.
            for (auto &[name, e] : t.documents)
                e.stale = false;
            t.resetting = false;
        }
    }
}

void ListenState::resetTarget(int targetId)
{
    const auto it = m_targets.find(targetId);
    if (it == m_targets.end())
        return;
    Target &t = it->second;
    beginReset(t);
    t.resumeToken.clear();
    t.acknowledged = false;
}

void ListenState::beginReset(Target &t)
{
    for (auto &[name, e] : t.documents)
        e.stale = true;
    t.current = false;
    t.resetting = true;
}

void ListenState::endReset(Target &t)
{
    if (!t.resetting)
        return;
    t.resetting = false;
    const size_t erased = std::erase_if(t.documents, [](const auto &kv) { return kv.second.stale; });
    if (erased)
        t.changed = true;
}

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
    if (it != t.documents.end())
        it->second = std::move(e);
    else
        t.documents.emplace(document.name(), std::move(e));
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
    stored->id = QString::fromStdString(relative.substr(relative.rfind('/') + 1));
    stored->data = fieldsToJson(document, m_root);
    e.document = std::move(stored);
    if (document.has_update_time()) {
        e.updateSeconds = document.update_time().seconds();
        e.updateNanos = document.update_time().nanos();
    }
    for (const auto &o : target.order) {
        const v1::Value *v = fieldValue(document, o.field.toStdString());
        if (!v) {
            e.orderValues.clear();
            break;
        }
        e.orderValues.push_back(*v);
    }
    return e;
}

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
    const bool lastDescending = !t.order.empty() && t.order.back().descending;
    std::sort(entries.begin(), entries.end(), [&t, lastDescending](const auto &a, const auto &b) {
        for (size_t i = 0; i < t.order.size(); ++i) {
            const int c = compareValues(a.second->orderValues[i], b.second->orderValues[i]);
            if (c != 0)
                return t.order[i].descending ? c > 0 : c < 0;
        }
        const int c = compareDocumentNames(*a.first, *b.first);
        return lastDescending ? c > 0 : c < 0;
    });
    out.reserve(entries.size());
    for (const auto &[name, e] : entries)
        out.push_back(e->document);
    return out;
}

QuerySnapshot ListenState::handOut(Target &t) const
{
    QuerySnapshot snapshot;
    std::unordered_map<std::string, std::shared_ptr<const StoredDocument>> next;
    next.reserve(t.documents.size());
    for (const auto &[name, e] : t.documents) {
        if (e.orderValues.size() != t.order.size())
            continue;  // never part of the result (see sortedDocuments)
        const auto before = t.handedOut.find(name);
        if (before == t.handedOut.end())
            snapshot.changes.push_back({DocumentChange::Type::Added, e.document});
        else if (before->second != e.document)
            snapshot.changes.push_back({DocumentChange::Type::Modified, e.document});
        next.emplace(name, e.document);
    }
    for (const auto &[name, document] : t.handedOut) {
        if (!next.count(name))
            snapshot.changes.push_back({DocumentChange::Type::Removed, document});
    }
    t.handedOut = std::move(next);
    snapshot.documents = sorted(t);
    return snapshot;
}

void ListenState::applyTargetChange(const v1::TargetChange &change, Outcome &out)
{
    const auto &ids = change.target_ids();
    switch (change.target_change_type()) {
    case v1::TargetChange::NO_CHANGE:
        if (ids.empty() && change.has_read_time()) {
            // A consistent point of the whole stream: every current target
            // that changed, or has never been handed out, is handed out now.
            for (auto &[id, t] : m_targets) {
                if (!t.current || (t.emitted && !t.changed))
                    continue;
                out.snapshots.push_back({id, handOut(t)});
                t.emitted = true;
                t.changed = false;
            }
        }
        break;
    case v1::TargetChange::ADD:
        for (Target *t : targetsFor(ids))
            t->acknowledged = true;
        break;
    case v1::TargetChange::REMOVE:
        if (change.has_cause() && change.cause().code() != 0) {
            const QString message = QString::fromStdString(change.cause().message());
            for (const int id : ids) {
                if (m_targets.erase(id))
                    out.failures.push_back({id, message.isEmpty() ? QStringLiteral("Listen target removed (code %1)").arg(change.cause().code()) : message});
            }
        }
        return;  // a removal carries no resume token worth keeping
    case v1::TargetChange::CURRENT:
        for (Target *t : targetsFor(ids)) {
            endReset(*t);
            t->current = true;
            t->acknowledged = true;
        }
        break;
    case v1::TargetChange::RESET:
        // The set is being sent again from the start: until the server calls
        // the target current, what it holds is partial and is not handed out.
        for (Target *t : targetsFor(ids))
            beginReset(*t);
        break;
    default:
        break;
    }
    if (!change.resume_token().empty()) {
        for (Target *t : targetsFor(ids))
            t->resumeToken = change.resume_token();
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
            if (store(it->second, dc.document()))
                it->second.changed = true;
        }
        for (const int id : dc.removed_target_ids()) {
            const auto it = m_targets.find(id);
            if (it != m_targets.end() && it->second.documents.erase(name))
                it->second.changed = true;
        }
        break;
    }
    case v1::ListenResponse::kDocumentDelete: {
        const auto &dd = response.document_delete();
        for (Target *t : targetsFor(dd.removed_target_ids())) {
            if (t->documents.erase(dd.document()))
                t->changed = true;
        }
        break;
    }
    case v1::ListenResponse::kDocumentRemove: {
        const auto &dr = response.document_remove();
        for (Target *t : targetsFor(dr.removed_target_ids())) {
            if (t->documents.erase(dr.document()))
                t->changed = true;
        }
        break;
    }
    case v1::ListenResponse::kFilter: {
        // The server's count disagrees with ours: something was missed while
        // resuming. Start this target again from nothing.
        const auto &f = response.filter();
        const auto it = m_targets.find(f.target_id());
        if (it != m_targets.end() && static_cast<size_t>(f.count()) != it->second.documents.size()) {
            resetTarget(f.target_id());
            out.relisten.push_back(f.target_id());
        }
        break;
    }
    default:
        break;
    }
    return out;
}

}  // namespace quorvel::firestore

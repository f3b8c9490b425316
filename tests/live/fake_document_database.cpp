/*
 * Stands in for the document database by keeping a list of listeners instead of a connection.
 * Starting a listen appends an entry and returns a subscription sharing it; cancelling only clears
 * the entry's active flag, so counts of past listens and the last query still see it. Snapshots
 * and errors reach the handler synchronously, inside the test's own call.
 */
#include "tests/live/fake_document_database.h"

#include <stdexcept>

namespace quorvel::test {

namespace {
class FakeSubscription final : public DocumentSubscription {
public:
    explicit FakeSubscription(std::shared_ptr<FakeDocumentDatabase::Listener> l) : m_listener(std::move(l)) {}
    ~FakeSubscription() override { cancel(); }
    // Safe to repeat, as the destructor cancels again after an explicit cancel. The shared pointer
    // keeps the entry valid even if the database goes first.
    void cancel() override { m_listener->active = false; }

private:
    std::shared_ptr<FakeDocumentDatabase::Listener> m_listener;
};
}  // namespace

std::unique_ptr<DocumentSubscription> FakeDocumentDatabase::listen(const CollectionQuery &query, QObject *,
                                                                   SnapshotHandler onSnapshot, ErrorHandler onError)
{
    // Thrown before anything is recorded, so a refused listen does not count in listensOf.
    if (throwOnListen)
        throw std::runtime_error("listen refused");
    auto l = std::make_shared<Listener>(Listener{query, std::move(onSnapshot), std::move(onError), true});
    listeners.push_back(l);
    return std::make_unique<FakeSubscription>(l);
}

bool FakeDocumentDatabase::push(const QString &key, const std::vector<StoredDocument> &docs)
{
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        if ((*it)->active && keyOf((*it)->query) == key) {
            auto l = *it;  // the handler may cancel or add listeners
            l->onSnapshot(docs);
            return true;
        }
    }
    return false;
}

bool FakeDocumentDatabase::fail(const QString &key, const QString &message)
{
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        if ((*it)->active && keyOf((*it)->query) == key) {
            auto l = *it;
            // The listener stays active after an error: activeCount still includes it and a later
            // push can reach it.
            l->onError(message);
            return true;
        }
    }
    return false;
}

int FakeDocumentDatabase::activeCount(const QString &key) const
{
    int n = 0;
    for (const auto &l : listeners)
        n += l->active && keyOf(l->query) == key;
    return n;
}

int FakeDocumentDatabase::activeTotal() const
{
    int n = 0;
    for (const auto &l : listeners)
        n += l->active;
    return n;
}

int FakeDocumentDatabase::listensOf(const QString &key) const
{
    int n = 0;
    for (const auto &l : listeners)
        n += keyOf(l->query) == key;
    return n;
}

const CollectionQuery *FakeDocumentDatabase::lastQuery(const QString &key) const
{
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        // Cancelled listeners match too. The pointer leads into the shared Listener, so it
        // survives growth of the vector.
        if (keyOf((*it)->query) == key)
            return &(*it)->query;
    }
    return nullptr;
}

}  // namespace quorvel::test

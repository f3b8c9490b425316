#pragma once

#include "engine/document_database.h"
#include "host/plugins/firestore/listen_state.h"
#include "host/plugins/firestore/listen_timings.h"

#include "google/firestore/v1/firestore.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvel::firestore {

// One Listen stream carrying every live query of the client, one target per
// query. The stream runs on its own threads (one reads, one writes); results
// are handed to the subscribers on the thread that created the stream.
// Transient failures reconnect with back-off, resuming each target from its
// resume token; failures that retrying cannot mend end the affected targets.
// No wait on the server is without limit: a watchdog cancels a call that has
// stalled or whose final status does not come, and the next call goes over a
// new connection.
class ListenStream {
public:
    // A new channel to the server, on a connection of its own.
    using ChannelFactory = std::function<std::shared_ptr<grpc::Channel>()>;

    // One of the two handlers is set: the whole set copied, or the set shared
    // with what changed.
    struct Subscriber {
        QPointer<QObject> context;
        IDocumentDatabase::SnapshotHandler onSnapshot;
        IDocumentDatabase::ErrorHandler onError;
        std::shared_ptr<std::atomic<bool>> alive;
        IDocumentDatabase::ChangesHandler onChanges;
        // A broken connection ends this query with an error instead of
        // being mended behind its back.
        bool reportInterruptions = false;
    };

    ListenStream(ChannelFactory makeChannel, DocumentDatabaseSettings settings, ListenTimings timings = {});
    ~ListenStream();
    ListenStream(const ListenStream &) = delete;
    ListenStream &operator=(const ListenStream &) = delete;

    int addTarget(const CollectionQuery &query, Subscriber subscriber);
    void removeTarget(int targetId);

    // Skips any back-off wait and connects now.
    void wake();
    // Ends the current connection as if the network had dropped (tests).
    void dropConnection();

    int targetCount() const;
    // Targets the server has called current on the present connection.
    int currentTargetCount() const;
    // Connections opened so far (tests watch reconnects with it).
    int connectionCount() const { return m_connections.load(); }
    // Streams given up because the server stopped answering.
    int stallCount() const { return m_stalls.load(); }
    // Streams given up because the server sent something that is not a response.
    int garbleCount() const { return m_garbles.load(); }

    std::string databaseName() const;
    std::string documentsRoot() const;

    static void addCallMetadata(grpc::ClientContext &context, const DocumentDatabaseSettings &settings);

private:
    struct Query {
        CollectionQuery query;
        Subscriber subscriber;
    };
    struct PendingWrite {
        uint64_t generation = 0;
        google::firestore::v1::ListenRequest request;
    };
    // Responses are read as the server encoded them: ListenState decodes
    // only what it has not seen (see ListenState::applyEncoded).
    using Stream = grpc::ClientReaderWriter<google::firestore::v1::ListenRequest, grpc::ByteBuffer>;

    void useChannel(std::shared_ptr<grpc::Channel> channel);
    std::unique_ptr<Stream> openStream(grpc::ClientContext &context);
    void readLoop();
    void writeLoop();
    void watchLoop();
    void noteProgress();
    // Ends the present call, whose answers can no longer be trusted; the
    // next one listens to every target from the start (m_mutex held).
    void abandonGarbledStream(grpc::ClientContext &context);
    // Whether the server answers a plain call over `channel` within the
    // finish time: a stalled stream on a connection that still carries
    // answers is a garbled stream, not a lost connection.
    bool serverAnswers(const std::shared_ptr<grpc::Channel> &channel);
    // Adds a query that matches nothing, for the server to answer (m_mutex held).
    void askForAnswer();
    google::firestore::v1::ListenRequest addRequest(int targetId, const CollectionQuery &query, bool resume) const;
    google::firestore::v1::ListenRequest removeRequest(int targetId) const;
    void queueWrite(google::firestore::v1::ListenRequest request);  // m_mutex held
    void deliver(ListenState::Outcome outcome, const std::map<int, Subscriber> &subscribers);
    void deliverError(const Subscriber &subscriber, const QString &message);

    DocumentDatabaseSettings m_settings;
    ListenTimings m_timings;
    ChannelFactory m_makeChannel;
    std::shared_ptr<grpc::Channel> m_channel;  // the reader's own
    std::unique_ptr<grpc::internal::RpcMethod> m_listenMethod;  // registered on m_channel
    std::unique_ptr<QObject> m_dispatcher;  // lives on the creating thread

    mutable std::mutex m_mutex;  // everything below
    std::mutex m_writeMutex;     // held while a message is written or the stream finished
    std::condition_variable m_cv;
    ListenState m_state;
    std::map<int, Query> m_queries;
    int m_nextTargetId = 2;  // even numbers, as the query targets of the vendor clients
    std::deque<PendingWrite> m_writes;
    uint64_t m_generation = 0;
    std::shared_ptr<Stream> m_stream;
    std::shared_ptr<grpc::ClientContext> m_context;
    bool m_stopping = false;
    bool m_wake = false;
    // Set while the reader waits for the final status of an ended call.
    std::optional<std::chrono::steady_clock::time_point> m_finishDeadline;
    bool m_stalled = false;  // the watchdog cancelled the present call
    bool m_garbledCall = false;  // ... because it was garbled, not stalled
    // The query added by askForAnswer() and not yet answered (0: none);
    // odd numbers, never a query's own.
    int m_probeTarget = 0;
    int m_nextProbeTarget = 1;
    std::shared_ptr<grpc::Channel> m_callChannel;  // the present call's channel
    std::shared_ptr<grpc::ClientContext> m_checkContext;  // of serverAnswers()
    std::condition_variable m_watchCv;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_stalls{0};
    std::atomic<int> m_garbles{0};
    // When the server last answered or a request last left, in steady-clock ticks.
    std::atomic<std::chrono::steady_clock::rep> m_lastProgress{0};

    std::thread m_reader;
    std::thread m_writer;
    std::thread m_watchdog;
};

}  // namespace quorvel::firestore

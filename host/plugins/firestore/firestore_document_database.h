#pragma once

#include "engine/document_database.h"
#include "host/plugins/firestore/listen_timings.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quorvel::firestore {

class ListenStream;


// The document-database plug-in: our own Cloud Firestore client over gRPC.
// TLS (with an API key) for a real project, plain text for the emulator.
// Create and use it on one thread (the UI thread); callbacks come back there.
class FirestoreDocumentDatabase final : public IDocumentDatabase {
public:
    FirestoreDocumentDatabase();
    explicit FirestoreDocumentDatabase(const DocumentDatabaseSettings &settings);
    ~FirestoreDocumentDatabase() override;

    QString registrationName() const override;

    void configure(const DocumentDatabaseSettings &settings) override;
    bool isConfigured() const override;
    std::unique_ptr<DocumentSubscription> listen(
        const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot, ErrorHandler onError) override;
    std::unique_ptr<DocumentSubscription> listenChanges(const CollectionQuery &query, QObject *context,
        ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions) override;
    void getDocument(const QString &path, QObject *context, DocumentHandler onResult, ErrorHandler onError) override;
    void enableNetwork() override;

    // For tests: live targets on the stream, those the server has called
    // current on the present connection, connections opened, and a way to
    // break the stream as a network failure would.
    int activeListenTargets() const;
    int currentListenTargets() const;
    int listenConnections() const;
    void dropListenConnection();
    // Listen streams given up because the server stopped answering.
    int listenStalls() const;
    // Listen streams given up because the server garbled its answers.
    int listenGarbles() const;
    // How long the Listen stream waits on a silent server, and how long it
    // lets an idle stream be before it asks for an answer (before the first query).
    void setListenTimings(std::chrono::milliseconds stall, std::chrono::milliseconds finish,
                          std::chrono::milliseconds idle = ListenTimings{}.idle);

private:
    std::shared_ptr<grpc::Channel> channel();
    static std::shared_ptr<grpc::Channel> makeChannel(const DocumentDatabaseSettings &settings, bool ownConnection);
    ListenStream &stream();
    std::unique_ptr<DocumentSubscription> subscribe(const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot,
        ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions);

    DocumentDatabaseSettings m_settings;
    bool m_configured = false;
    std::shared_ptr<grpc::Channel> m_channel;
    std::shared_ptr<ListenStream> m_stream;
    ListenTimings m_listenTimings;
    std::unique_ptr<QObject> m_dispatcher;

    // Single reads in flight, cancelled and awaited at destruction.
    struct PendingReads {
        std::mutex mutex;
        std::condition_variable done;
        int count = 0;
        std::vector<std::weak_ptr<grpc::ClientContext>> contexts;
    };
    std::shared_ptr<PendingReads> m_reads = std::make_shared<PendingReads>();
};

}  // namespace quorvel::firestore

/*
 * Runs live queries and single document reads against Cloud Firestore. Live queries become targets
 * on one shared ListenStream, built by the first query from the settings and timings held at that
 * moment. Single reads are separate asynchronous calls over a second channel, also built on first
 * use. So settings must be in place before the first query or read: a later configure() does not
 * reach a channel or stream that already exists. Read results arrive on gRPC's threads and are
 * queued to m_dispatcher, whose thread runs the handlers. The destructor ends the stream, then
 * cancels the reads and waits until none is counted.
 */
#include "host/plugins/firestore/firestore_document_database.h"

#include "engine/plugin_names.h"
#include "host/plugins/firestore/listen_stream.h"
#include "host/plugins/firestore/value_conversion.h"

#include <QMetaObject>
#include <QPointer>

namespace quorvel::firestore {

namespace v1 = google::firestore::v1;

namespace {
// gRPC servers by default (the emulator among them) close a connection
// pinged more often than every five minutes.
constexpr int kKeepaliveMs = 5 * 60 * 1000;

// The caller's handle on one live query: destroying it ends the query. It holds the stream weakly,
// so it may outlive the database; cancelling then only clears the flag.
class ListenSubscription final : public DocumentSubscription {
public:
    ListenSubscription(std::weak_ptr<ListenStream> stream, int targetId, std::shared_ptr<std::atomic<bool>> alive)
        : m_stream(std::move(stream)), m_targetId(targetId), m_alive(std::move(alive)) {}
    ~ListenSubscription() override { cancel(); }
    void cancel() override
    {
        // The flag is shared with the target's handlers. It drops first, so it already reads false
        // while the target is being removed, and also when the stream is gone.
        m_alive->store(false);
        if (auto s = m_stream.lock())
            s->removeTarget(m_targetId);
        // A second cancel, such as the destructor's after an explicit one, finds no stream and
        // does not remove the target again.
        m_stream.reset();
    }

private:
    std::weak_ptr<ListenStream> m_stream;
    int m_targetId;
    std::shared_ptr<std::atomic<bool>> m_alive;
};

QString readErrorText(const grpc::Status &status)
{
    // UNAVAILABLE (14) with the message "down" gives "[cloud_firestore/14] down". The message goes
    // in last, so a percent marker inside it is not taken for a place to fill.
    return QStringLiteral("[cloud_firestore/%1] %2")
        .arg(static_cast<int>(status.error_code()))
        .arg(QString::fromStdString(status.error_message()));
}
}  // namespace

// The dispatcher belongs to the thread that constructs the database, so calls queued to it run
// there, once that thread's event loop turns.
FirestoreDocumentDatabase::FirestoreDocumentDatabase() : m_dispatcher(std::make_unique<QObject>()) {}

FirestoreDocumentDatabase::FirestoreDocumentDatabase(const DocumentDatabaseSettings &settings)
    : FirestoreDocumentDatabase()
{
    configure(settings);
}

// The body must finish before m_dispatcher is destroyed, because read callbacks still post to it.
// Results posted but not yet delivered are dropped by Qt together with the dispatcher, so their
// handlers do not run.
FirestoreDocumentDatabase::~FirestoreDocumentDatabase()
{
    m_stream.reset();  // joins the stream's threads
    std::unique_lock lk(m_reads->mutex);
    for (auto &weak : m_reads->contexts) {
        if (auto c = weak.lock())
            c->TryCancel();
    }
    // Cancelling only asks; each callback still runs. Waiting releases the mutex the callbacks
    // need to lower the count. The count decides, not the contexts, since a callback lets its
    // context go before it posts its result.
    m_reads->done.wait(lk, [this] { return m_reads->count == 0; });
}

QString FirestoreDocumentDatabase::registrationName() const
{
    return QString::fromLatin1(plugin_names::kDocumentDatabase);
}

void FirestoreDocumentDatabase::configure(const DocumentDatabaseSettings &settings)
{
    m_settings = settings;
    m_configured = settings.isComplete();
}

bool FirestoreDocumentDatabase::isConfigured() const
{
    return m_configured;
}

std::shared_ptr<grpc::Channel> FirestoreDocumentDatabase::channel()
{
    if (!m_channel)
        m_channel = makeChannel(m_settings, false);
    return m_channel;
}

// Static and given the settings, so the stream's factory can open new channels without a pointer
// back to the database.
std::shared_ptr<grpc::Channel> FirestoreDocumentDatabase::makeChannel(const DocumentDatabaseSettings &settings, bool ownConnection)
{
    grpc::ChannelArguments args;
    if (ownConnection) {
        // Channels alike share their connections by default; this one must
        // be able to give its connection up and open a new one.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    }
    // Notice a dead connection while a query is open. Servers refuse pings
    // more often than every five minutes ("too_many_pings", the gRPC
    // servers' default): ping no more often than that.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, kKeepaliveMs);
    // A ping left unanswered for 20 seconds ends the connection, so a silent break during a call
    // is noticed about 5 minutes 20 seconds after the last traffic at the latest.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // Try the server again at least every second while it is away, so live
    // data resumes within about a second of it answering again.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 250);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
    // gRPC refuses received messages above 4 MB unless told otherwise; this raises the limit to 64
    // MiB.
    args.SetInt(GRPC_ARG_MAX_RECEIVE_MESSAGE_LENGTH, 64 * 1024 * 1024);
    auto creds = settings.useTls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                 : grpc::InsecureChannelCredentials();
    return grpc::CreateCustomChannel(settings.endpoint.toStdString(), creds, args);
}

ListenStream &FirestoreDocumentDatabase::stream()
{
    if (!m_stream) {
        // The factory captures a copy of the settings, and each call gives a channel with a
        // connection of its own, apart from the one single reads use.
        m_stream = std::make_shared<ListenStream>(
            [settings = m_settings] { return makeChannel(settings, true); }, m_settings, m_listenTimings);
    }
    return *m_stream;
}

void FirestoreDocumentDatabase::setListenTimings(std::chrono::milliseconds stall, std::chrono::milliseconds finish,
                                                 std::chrono::milliseconds idle)
{
    m_listenTimings.stall = stall;
    m_listenTimings.finish = finish;
    m_listenTimings.idle = idle;
}

int FirestoreDocumentDatabase::listenStalls() const
{
    // Asking must not start a stream, so this and the other counters answer 0 until the first
    // query has built one.
    return m_stream ? m_stream->stallCount() : 0;
}

int FirestoreDocumentDatabase::listenGarbles() const
{
    return m_stream ? m_stream->garbleCount() : 0;
}

std::unique_ptr<DocumentSubscription> FirestoreDocumentDatabase::listen(
    const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot, ErrorHandler onError)
{
    return subscribe(query, context, std::move(onSnapshot), {}, std::move(onError), Interruptions::Mend);
}

std::unique_ptr<DocumentSubscription> FirestoreDocumentDatabase::listenChanges(const CollectionQuery &query, QObject *context,
    ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions)
{
    return subscribe(query, context, {}, std::move(onChanges), std::move(onError), interruptions);
}

std::unique_ptr<DocumentSubscription> FirestoreDocumentDatabase::subscribe(const CollectionQuery &query, QObject *context,
    SnapshotHandler onSnapshot, ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions)
{
    auto alive = std::make_shared<std::atomic<bool>>(true);
    if (!m_configured) {
        alive->store(false);
        // Queued even though the error is known at once, so the caller has its subscription in
        // hand before the handler runs. A context destroyed in the meantime silences it.
        QMetaObject::invokeMethod(m_dispatcher.get(), [ctx = QPointer<QObject>(context), onError] {
            if (ctx && onError)
                onError(QStringLiteral("[core/no-app] No cloud app has been set up"));
        }, Qt::QueuedConnection);
        return std::make_unique<ListenSubscription>(std::weak_ptr<ListenStream>(), 0, alive);
    }
    // Must come before m_stream is used below, since this call is what builds it.
    ListenStream &s = stream();
    const int id = s.addTarget(query, {QPointer<QObject>(context), std::move(onSnapshot), std::move(onError), alive,
                                       std::move(onChanges), interruptions == Interruptions::Report});
    return std::make_unique<ListenSubscription>(m_stream, id, alive);
}

void FirestoreDocumentDatabase::getDocument(const QString &path, QObject *context, DocumentHandler onResult, ErrorHandler onError)
{
    QPointer<QObject> ctx(context);
    QPointer<QObject> dispatcher(m_dispatcher.get());
    if (!m_configured) {
        QMetaObject::invokeMethod(m_dispatcher.get(), [ctx, onError] {
            if (ctx && onError)
                onError(QStringLiteral("[core/no-app] No cloud app has been set up"));
        }, Qt::QueuedConnection);
        return;
    }
    // gRPC reads and writes these three until the callback runs, so they live together in one
    // shared block that the callback holds.
    struct Call {
        grpc::ClientContext context;
        v1::GetDocumentRequest request;
        v1::Document response;
    };
    auto call = std::make_shared<Call>();
    ListenStream::addCallMetadata(call->context, m_settings);
    // With project "p" and database "d", the path "users/a" is asked for as
    // "projects/p/databases/d/documents/users/a". The callback strips the same root from the name
    // in the answer.
    const std::string root = "projects/" + m_settings.projectId.toStdString() + "/databases/" + m_settings.databaseId.toStdString() + "/documents";
    call->request.set_name(root + "/" + path.toStdString());
    call->context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    {
        // Counted before the call starts, because the callback may run on another thread straight
        // away and lowers the count.
        std::lock_guard lk(m_reads->mutex);
        ++m_reads->count;
        // This pointer shares ownership of the whole call but points at its context. Kept weakly,
        // it expires with the call.
        m_reads->contexts.push_back(std::shared_ptr<grpc::ClientContext>(call, &call->context));
    }
    // The callback keeps its own share, because it still notifies after unlocking, when the
    // destructor may already have stopped waiting and released the database's share.
    auto reads = m_reads;
    QObject *target = m_dispatcher.get();
    auto stub = v1::Firestore::NewStub(channel());
    stub->async()->GetDocument(&call->context, &call->request, &call->response,
        [call, reads, target, ctx, root, onResult, onError](grpc::Status status) mutable {
            std::optional<StoredDocument> doc;
            QString error;
            if (status.ok()) {
                StoredDocument d;
                const std::string &name = call->response.name();
                const std::string relative = name.rfind(root + "/", 0) == 0 ? name.substr(root.size() + 1) : name;
                d.path = QString::fromStdString(relative);
                d.id = d.path.section('/', -1);
                d.data = fieldsToJson(call->response, root);
                doc = std::move(d);
            } else if (status.error_code() != grpc::StatusCode::NOT_FOUND) {
                // NOT_FOUND leaves both the document and the error empty, so a missing document
                // reaches onResult as an empty optional, not onError.
                error = readErrorText(status);
            }
            // The call, and the channel its context holds, go before the
            // count drops. This runs on gRPC's own callback thread: were that
            // thread the channel's last holder (the plug-in closed meanwhile),
            // it would tear the channel down and free the callback queue it
            // is still polling.
            call.reset();
            {
                std::lock_guard lk(reads->mutex);
                // The plug-in waits for this count before it goes, so the
                // dispatcher is still there while it is above zero.
                QMetaObject::invokeMethod(target, [ctx, onResult, onError, doc, error] {
                    if (!ctx)
                        return;
                    // readErrorText() puts its prefix before even an empty message, so an empty
                    // text here means that the read did not fail.
                    if (!error.isEmpty()) {
                        if (onError)
                            onError(error);
                    } else if (onResult) {
                        onResult(doc);
                    }
                }, Qt::QueuedConnection);
                --reads->count;
                std::erase_if(reads->contexts, [](const auto &w) { return w.expired(); });
            }
            reads->done.notify_all();
        });
}

void FirestoreDocumentDatabase::enableNetwork()
{
    if (m_stream)
        m_stream->wake();
}

int FirestoreDocumentDatabase::activeListenTargets() const
{
    return m_stream ? m_stream->targetCount() : 0;
}

int FirestoreDocumentDatabase::currentListenTargets() const
{
    return m_stream ? m_stream->currentTargetCount() : 0;
}

int FirestoreDocumentDatabase::listenConnections() const
{
    return m_stream ? m_stream->connectionCount() : 0;
}

void FirestoreDocumentDatabase::dropListenConnection()
{
    if (m_stream)
        m_stream->dropConnection();
}

}  // namespace quorvel::firestore

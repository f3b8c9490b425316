#include "host/plugins/firestore/listen_stream.h"

#include "host/plugins/firestore/value_conversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <algorithm>
#include <random>

namespace quorvel::firestore {

namespace v1 = google::firestore::v1;

namespace {
std::string databasePath(const DocumentDatabaseSettings &s)
{
    return "projects/" + s.projectId.toStdString() + "/databases/" + s.databaseId.toStdString();
}

bool isRetryable(grpc::StatusCode code)
{
    switch (code) {
    case grpc::StatusCode::OK:  // the server closed the stream: open it again
    case grpc::StatusCode::CANCELLED:
    case grpc::StatusCode::UNKNOWN:
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
    case grpc::StatusCode::ABORTED:
    case grpc::StatusCode::INTERNAL:
    case grpc::StatusCode::UNAVAILABLE:
        return true;
    default:
        return false;
    }
}

QString statusText(const grpc::Status &status)
{
    static const char *const names[] = {"OK", "CANCELLED", "UNKNOWN", "INVALID_ARGUMENT", "DEADLINE_EXCEEDED",
        "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED", "OUT_OF_RANGE", "UNIMPLEMENTED", "INTERNAL", "UNAVAILABLE", "DATA_LOSS", "UNAUTHENTICATED"};
    const int code = static_cast<int>(status.error_code());
    const QString name = code >= 0 && code <= 16 ? QString::fromLatin1(names[code]) : QString::number(code);
    return QStringLiteral("[cloud_firestore/%1] %2").arg(name.toLower().replace('_', '-'), QString::fromStdString(status.error_message()));
}
}  // namespace

ListenStream::ListenStream(ChannelFactory makeChannel, DocumentDatabaseSettings settings, ListenTimings timings)
    : m_settings(std::move(settings))
    , m_timings(timings)
    , m_makeChannel(std::move(makeChannel))
    , m_dispatcher(std::make_unique<QObject>())
    , m_state(databasePath(m_settings) + "/documents")
{
    useChannel(m_makeChannel());
    noteProgress();
    m_reader = std::thread([this] { readLoop(); });
    m_writer = std::thread([this] { writeLoop(); });
    m_watchdog = std::thread([this] { watchLoop(); });
}

ListenStream::~ListenStream()
{
    {
        std::lock_guard lk(m_mutex);
        m_stopping = true;
        if (m_context)
            m_context->TryCancel();
        if (m_checkContext)
            m_checkContext->TryCancel();
    }
    m_cv.notify_all();
    m_watchCv.notify_all();
    m_reader.join();
    m_writer.join();
    m_watchdog.join();
}

void ListenStream::noteProgress()
{
    m_lastProgress.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

void ListenStream::watchLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto tick = std::clamp(std::min(m_timings.stall, m_timings.finish) / 10, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
    std::unique_lock lk(m_mutex);
    while (!m_stopping) {
        m_watchCv.wait_for(lk, tick);
        if (m_stopping || !m_context)
            continue;
        const auto now = Clock::now();
        if (m_finishDeadline) {
            if (now >= *m_finishDeadline) {
                qWarning().noquote() << "⚠️ Cloud Firestore listen stream: no final status from the server - cancelling the call";
                m_finishDeadline.reset();
                m_context->TryCancel();
            }
            continue;
        }
        if (m_stalled || m_garbledCall || !m_stream)
            continue;
        const auto lastTicks = m_lastProgress.load();
        const Clock::time_point last{Clock::duration(lastTicks)};
        if (m_probeTarget == 0 && !m_state.anyPending()) {
            // All targets current: a quiet stream is an idle one, unless it
            // does not answer when asked.
            if (now - last >= m_timings.idle)
                askForAnswer();
            continue;
        }
        if (now - last < m_timings.stall)
            continue;
        // Nothing came for too long. Whether the connection is lost or only
        // this stream is garbled tells whether the queries hear of it.
        const std::shared_ptr<grpc::ClientContext> call = m_context;
        const std::shared_ptr<grpc::Channel> channel = m_callChannel;
        lk.unlock();
        const bool answers = serverAnswers(channel);
        lk.lock();
        if (m_stopping || m_context != call || m_lastProgress.load() != lastTicks)
            continue;  // the call ended, or answered, meanwhile
        const auto silentMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
        if (answers) {
            qWarning().noquote() << "⚠️ Cloud Firestore listen stream: no answer for" << silentMs
                                 << "ms while the server answers other calls - listening again from the start";
            m_garbledCall = true;
            abandonGarbledStream(*m_context);
            continue;
        }
        qWarning().noquote() << "⚠️ Cloud Firestore listen stream stalled: no answer for" << silentMs
                             << "ms - opening a new connection";
        m_stalled = true;
        ++m_stalls;
        m_context->TryCancel();
    }
}

void ListenStream::askForAnswer()
{
    // Any answer will do; this one costs the server next to nothing.
    static const char kNothing[] = "quorvel-listen-probe";
    v1::ListenRequest req;
    req.set_database(databaseName());
    v1::Target *target = req.mutable_add_target();
    m_probeTarget = m_nextProbeTarget;
    m_nextProbeTarget += 2;
    target->set_target_id(m_probeTarget);
    target->mutable_query()->set_parent(documentsRoot());
    v1::StructuredQuery *query = target->mutable_query()->mutable_structured_query();
    query->add_from()->set_collection_id(kNothing);
    query->mutable_limit()->set_value(1);
    queueWrite(std::move(req));
    noteProgress();  // the wait for the answer starts now
}

bool ListenStream::serverAnswers(const std::shared_ptr<grpc::Channel> &channel)
{
    if (!channel)
        return false;
    auto context = std::make_shared<grpc::ClientContext>();
    addCallMetadata(*context, m_settings);
    context->set_deadline(std::chrono::system_clock::now() + m_timings.finish);
    {
        std::lock_guard lk(m_mutex);
        if (m_stopping)
            return false;
        m_checkContext = context;
    }
    v1::GetDocumentRequest request;
    request.set_name(documentsRoot() + "/quorvel-listen-probe/check");
    v1::Document document;
    const grpc::Status status = v1::Firestore::NewStub(channel)->GetDocument(context.get(), request, &document);
    {
        std::lock_guard lk(m_mutex);
        m_checkContext.reset();
    }
    // Any verdict of the server (found, not found, refused) is an answer.
    switch (status.error_code()) {
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::CANCELLED:
        return false;
    default:
        return true;
    }
}

void ListenStream::useChannel(std::shared_ptr<grpc::Channel> channel)
{
    // The generated stub would decode every response in full; the same call
    // made with the raw response type leaves that to ListenState.
    static const char kListen[] = "/google.firestore.v1.Firestore/Listen";
    m_channel = std::move(channel);
    m_listenMethod = std::make_unique<grpc::internal::RpcMethod>(kListen, grpc::internal::RpcMethod::BIDI_STREAMING, m_channel);
}

std::unique_ptr<ListenStream::Stream> ListenStream::openStream(grpc::ClientContext &context)
{
    return std::unique_ptr<Stream>(grpc::internal::ClientReaderWriterFactory<v1::ListenRequest, grpc::ByteBuffer>::Create(
        m_channel.get(), *m_listenMethod, &context));
}

std::string ListenStream::databaseName() const
{
    return databasePath(m_settings);
}

std::string ListenStream::documentsRoot() const
{
    return databasePath(m_settings) + "/documents";
}

void ListenStream::addCallMetadata(grpc::ClientContext &context, const DocumentDatabaseSettings &settings)
{
    const std::string db = databasePath(settings);
    context.AddMetadata("google-cloud-resource-prefix", db);
    context.AddMetadata("x-goog-request-params", "database=" + db);
    if (!settings.apiKey.isEmpty())
        context.AddMetadata("x-goog-api-key", settings.apiKey.toStdString());
    if (!settings.useTls) {
        // The emulator: act as the project's owner, past the security rules.
        context.AddMetadata("authorization", "Bearer owner");
    }
}

v1::ListenRequest ListenStream::addRequest(int targetId, const CollectionQuery &query, bool resume) const
{
    v1::ListenRequest req;
    req.set_database(databaseName());
    v1::Target *target = req.mutable_add_target();
    target->set_target_id(targetId);
    std::string parent = documentsRoot();
    if (!query.parentPath.isEmpty())
        parent += "/" + query.parentPath.toStdString();
    target->mutable_query()->set_parent(parent);
    *target->mutable_query()->mutable_structured_query() = toStructuredQuery(query);
    if (resume) {
        const std::string token = m_state.resumeToken(targetId);
        if (!token.empty())
            target->set_resume_token(token);
    }
    return req;
}

v1::ListenRequest ListenStream::removeRequest(int targetId) const
{
    v1::ListenRequest req;
    req.set_database(databaseName());
    req.set_remove_target(targetId);
    return req;
}

void ListenStream::queueWrite(v1::ListenRequest request)
{
    if (!m_stream)
        return;  // the next connection adds every target anyway
    m_writes.push_back({m_generation, std::move(request)});
    m_cv.notify_all();
}

int ListenStream::addTarget(const CollectionQuery &query, Subscriber subscriber)
{
    std::lock_guard lk(m_mutex);
    const int id = m_nextTargetId;
    m_nextTargetId += 2;
    m_queries[id] = Query{query, std::move(subscriber)};
    m_state.addTarget(id, query.orderBy);
    queueWrite(addRequest(id, query, false));
    m_cv.notify_all();
    return id;
}

void ListenStream::removeTarget(int targetId)
{
    std::lock_guard lk(m_mutex);
    const auto it = m_queries.find(targetId);
    if (it == m_queries.end())
        return;
    it->second.subscriber.alive->store(false);
    m_queries.erase(it);
    m_state.removeTarget(targetId);
    queueWrite(removeRequest(targetId));
}

void ListenStream::wake()
{
    {
        std::lock_guard lk(m_mutex);
        m_wake = true;
    }
    m_cv.notify_all();
}

void ListenStream::dropConnection()
{
    std::lock_guard lk(m_mutex);
    if (m_context)
        m_context->TryCancel();
}

int ListenStream::targetCount() const
{
    std::lock_guard lk(m_mutex);
    return static_cast<int>(m_queries.size());
}

int ListenStream::currentTargetCount() const
{
    std::lock_guard lk(m_mutex);
    return m_state.currentCount();
}

void ListenStream::deliverError(const Subscriber &s, const QString &message)
{
    s.alive->store(false);
    QMetaObject::invokeMethod(m_dispatcher.get(), [s, message] {
        if (s.context && s.onError)
            s.onError(message);
    }, Qt::QueuedConnection);
}

void ListenStream::deliver(ListenState::Outcome outcome, const std::map<int, Subscriber> &subscribers)
{
    for (auto &snap : outcome.snapshots) {
        const auto it = subscribers.find(snap.targetId);
        if (it == subscribers.end())
            continue;
        const Subscriber &s = it->second;
        if (s.onChanges) {
            // The documents are shared with the state, never changed in place.
            auto state = std::make_shared<const QuerySnapshot>(std::move(snap.state));
            QMetaObject::invokeMethod(m_dispatcher.get(), [s, state] {
                // Checked here, on the subscriber's thread: a cancel that ran
                // before this point wins.
                if (s.alive->load() && s.context)
                    s.onChanges(*state);
            }, Qt::QueuedConnection);
            continue;
        }
        std::vector<StoredDocument> copies;
        copies.reserve(snap.state.documents.size());
        for (const auto &doc : snap.state.documents)
            copies.push_back(*doc);
        // Moved, not copied again, to the subscriber's thread.
        auto docs = std::make_shared<const std::vector<StoredDocument>>(std::move(copies));
        QMetaObject::invokeMethod(m_dispatcher.get(), [s, docs] {
            if (s.alive->load() && s.context && s.onSnapshot)
                s.onSnapshot(*docs);
        }, Qt::QueuedConnection);
    }
    for (const auto &f : outcome.failures) {
        const auto it = subscribers.find(f.targetId);
        if (it != subscribers.end())
            deliverError(it->second, f.message);
    }
}

void ListenStream::abandonGarbledStream(grpc::ClientContext &context)
{
    // What came before the garbled answer was applied; what it held, and
    // what the server sent after it, is lost. A resume token can stand for a
    // point past a change the garble swallowed, so every target is listened
    // to again without one: the server sends each whole set, compared with
    // what is held, and only what really changed is handed out.
    ++m_garbles;
    for (const auto &[id, q] : m_queries)
        m_state.resetTarget(id);
    context.TryCancel();
}

void ListenStream::writeLoop()
{
    while (true) {
        PendingWrite item;
        bool moreQueued = false;
        {
            std::unique_lock lk(m_mutex);
            m_cv.wait(lk, [this] { return m_stopping || !m_writes.empty(); });
            if (m_stopping)
                return;
            item = std::move(m_writes.front());
            m_writes.pop_front();
            moreQueued = !m_writes.empty();
        }
        std::lock_guard wl(m_writeMutex);
        std::shared_ptr<Stream> stream;
        {
            std::lock_guard lk(m_mutex);
            if (item.generation != m_generation || !m_stream)
                continue;  // written for a connection that is gone
            stream = m_stream;
        }
        // Requests queued together (every target of a new connection, the
        // item queries of a first load) leave together: only the last of a
        // run flushes, instead of one network write per target.
        grpc::WriteOptions options;
        if (moreQueued)
            options.set_buffer_hint();
        if (stream->Write(item.request, options))
            noteProgress();
        // else the reader sees the end of the call and reconnects.
    }
}

void ListenStream::readLoop()
{
    std::mt19937 rng(std::random_device{}());
    std::chrono::milliseconds backoff{0};
    const std::chrono::milliseconds initialBackoff{1000}, maxBackoff{30000};

    while (true) {
        {
            std::unique_lock lk(m_mutex);
            m_cv.wait(lk, [this] { return m_stopping || !m_queries.empty(); });
            if (m_stopping)
                return;
        }
        auto context = std::make_shared<grpc::ClientContext>();
        addCallMetadata(*context, m_settings);
        std::shared_ptr<Stream> stream(openStream(*context));
        ++m_connections;
        {
            std::lock_guard lk(m_mutex);
            if (m_stopping)
                context->TryCancel();
            m_context = context;
            m_stream = stream;
            m_callChannel = m_channel;
            m_stalled = false;
            m_garbledCall = false;
            m_probeTarget = 0;
            m_finishDeadline.reset();
            noteProgress();
            ++m_generation;
            m_writes.clear();
            for (const auto &[id, q] : m_queries)
                m_writes.push_back({m_generation, addRequest(id, q.query, true)});
            m_cv.notify_all();
        }

        grpc::ByteBuffer response;
        grpc::Slice whole;
        // The server sent something that is not a response: the stream is
        // garbled, not the connection broken (see abandonGarbledStream()).
        bool garbled = false;
        bool answered = false;  // some valid response came on this stream
        while (stream->Read(&response)) {
            noteProgress();
            backoff = std::chrono::milliseconds{0};
            if (!response.TrySingleSlice(&whole).ok() && !response.DumpToSingleSlice(&whole).ok()) {
                qWarning().noquote() << "⚠️ Cloud Firestore listen stream: an answer could not be read - listening again from the start";
                std::lock_guard lk(m_mutex);
                abandonGarbledStream(*context);
                garbled = true;
                break;
            }
            const std::string_view encoded(reinterpret_cast<const char *>(whole.begin()), whole.size());
            std::map<int, Subscriber> subscribers;
            ListenState::Outcome outcome;
            {
                std::lock_guard lk(m_mutex);
                std::optional<ListenState::Outcome> taken = m_state.applyEncoded(encoded);
                if (!taken) {
                    qWarning().noquote() << "⚠️ Cloud Firestore listen stream: an answer that is not a valid response - listening again from the start";
                    abandonGarbledStream(*context);
                    garbled = true;
                    break;
                }
                answered = true;
                if (m_probeTarget != 0) {
                    // The stream answers; the query that asked is done with.
                    queueWrite(removeRequest(m_probeTarget));
                    m_probeTarget = 0;
                }
                outcome = std::move(*taken);
                for (const int id : outcome.relisten) {
                    const auto it = m_queries.find(id);
                    if (it == m_queries.end())
                        continue;
                    queueWrite(removeRequest(id));
                    queueWrite(addRequest(id, it->second.query, false));
                }
                for (const auto &s : outcome.snapshots) {
                    const auto it = m_queries.find(s.targetId);
                    if (it != m_queries.end())
                        subscribers[s.targetId] = it->second.subscriber;
                }
                for (const auto &f : outcome.failures) {
                    const auto it = m_queries.find(f.targetId);
                    if (it != m_queries.end()) {
                        subscribers[f.targetId] = it->second.subscriber;
                        m_queries.erase(it);
                    }
                }
            }
            deliver(std::move(outcome), subscribers);
        }

        // The call is over on the reading side. Its final status should
        // follow at once; the watchdog cancels the call if it does not (and
        // frees a write blocked on a server that stopped reading), so neither
        // the lock below nor Finish() waits without limit.
        {
            std::lock_guard lk(m_mutex);
            m_finishDeadline = std::chrono::steady_clock::now() + m_timings.finish;
        }
        m_watchCv.notify_all();
        grpc::Status status;
        std::vector<int> unacknowledged;
        bool stalled = false;
        {
            std::lock_guard wl(m_writeMutex);
            bool stopping = false;
            {
                std::lock_guard lk(m_mutex);
                stopping = m_stopping;
                m_stream.reset();
                ++m_generation;
                m_writes.clear();
                for (const auto &[id, q] : m_queries) {
                    if (!m_state.isAcknowledged(id))
                        unacknowledged.push_back(id);
                }
                m_state.connectionLost();
            }
            // The call's context stays published until Finish() returns, so
            // a stop arriving at any moment can cancel the call; a stop that
            // came first cancels it here. Finish() then never waits on a call
            // nobody can end. (A call the server ended keeps its status.)
            if (stopping)
                context->TryCancel();
            status = stream->Finish();
            std::lock_guard lk(m_mutex);
            m_context.reset();
            m_finishDeadline.reset();
            stalled = m_stalled;
            garbled = garbled || m_garbledCall;
        }
        stream.reset();
        context.reset();
        if (stalled) {
            // Streams opened on the stalled connection would stall too.
            useChannel(m_makeChannel());
        }

        std::unique_lock lk(m_mutex);
        if (m_stopping)
            return;
        if (!isRetryable(status.error_code())) {
            // Retrying cannot mend this. The targets the server had not yet
            // taken on are the likely cause; when it had taken on all of
            // them, every query gets the error.
            const QString message = statusText(status);
            std::vector<int> failed = unacknowledged.empty() ? m_state.targetIds() : unacknowledged;
            for (const int id : failed) {
                const auto it = m_queries.find(id);
                if (it == m_queries.end())
                    continue;
                deliverError(it->second.subscriber, message);
                m_queries.erase(it);
                m_state.removeTarget(id);
            }
        }
        // Queries that want to know about a broken connection are ended with
        // it; their owners start them again. The others are carried over to
        // the next connection.
        // A garbled stream is not a broken connection: the server is there
        // and every query is listened to again at once, from the start.
        const QString interruption = stalled ? QStringLiteral("[cloud_firestore/unavailable] The server stopped answering")
                                             : statusText(status);
        for (auto it = m_queries.begin(); it != m_queries.end();) {
            if (garbled || !it->second.subscriber.reportInterruptions) {
                ++it;
                continue;
            }
            deliverError(it->second.subscriber, interruption);
            m_state.removeTarget(it->first);
            it = m_queries.erase(it);
        }
        backoff = backoff.count() == 0 ? initialBackoff : std::min(maxBackoff, backoff * 3 / 2);
        if (status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED)
            backoff = maxBackoff;
        if (garbled && answered) {
            // The stream worked until the server garbled it: no reason to
            // wait. (One garbled from its first answer backs off as usual.)
            backoff = std::chrono::milliseconds{0};
        }
        std::uniform_int_distribution<int> jitter(-20, 20);
        const auto wait = backoff + backoff * jitter(rng) / 100;
        if (status.error_code() != grpc::StatusCode::OK)
            qWarning().noquote() << "⚠️ Cloud Firestore listen stream ended:" << statusText(status) << "- reconnecting in" << wait.count() << "ms";
        // Wait out the back-off, but connect as soon as the channel, having
        // been down, is up again (the server came back). The channel's own
        // reconnection is driven by asking for a connection and following its
        // state changes; a short wait on each keeps stop() and wake() prompt.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        bool sawDown = false;
        auto lastPush = std::chrono::steady_clock::now();
        while (!m_stopping && !m_wake && std::chrono::steady_clock::now() < deadline) {
            lk.unlock();
            const grpc_connectivity_state state = m_channel->GetState(true);
            if (state == GRPC_CHANNEL_TRANSIENT_FAILURE && std::chrono::steady_clock::now() - lastPush >= std::chrono::milliseconds(250)) {
                // Try the server again now rather than at the end of the
                // channel's own back-off, a few times a second.
                grpc::experimental::ChannelResetConnectionBackoff(m_channel.get());
                lastPush = std::chrono::steady_clock::now();
            }
            if (state != GRPC_CHANNEL_READY) {
                sawDown = true;
                m_channel->WaitForStateChange(state, std::chrono::system_clock::now() + std::chrono::milliseconds(100));
            }
            lk.lock();
            if (state == GRPC_CHANNEL_READY) {
                if (sawDown)
                    break;
                m_cv.wait_for(lk, std::chrono::milliseconds(100), [this] { return m_stopping || m_wake; });
            }
        }
        m_wake = false;
    }
}

}  // namespace quorvel::firestore

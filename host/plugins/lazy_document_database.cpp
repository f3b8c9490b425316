/*
 * Puts off loading the database client until a query or read needs it. listen(), listenChanges()
 * and getDocument() go through client(), which creates the real client and gives it the settings
 * kept by configure(). With a client they pass the call straight on; without one they report the
 * error through failLater(). configure(), isConfigured() and enableNetwork() load nothing.
 */
#include "host/plugins/lazy_document_database.h"

#include "engine/plugin_names.h"
#include "host/plugins/plugin_library.h"

#include <QDebug>

namespace quorvel::host {

namespace {

// What a query or read gets when the client's library could not be loaded.
class NoSubscription final : public DocumentSubscription {
public:
    void cancel() override {}
};

}  // namespace

LazyDocumentDatabase::LazyDocumentDatabase(PluginLibrary &library) : m_library(library) {}

LazyDocumentDatabase::~LazyDocumentDatabase() = default;

QString LazyDocumentDatabase::registrationName() const
{
    return QString::fromLatin1(plugin_names::kDocumentDatabase);
}

// A failed creation leaves m_client null, so the next call asks the library again.
IDocumentDatabase *LazyDocumentDatabase::client()
{
    if (m_client)
        return m_client.get();
    m_client = m_library.create<IDocumentDatabase>();
    // The new client gets its settings before the caller can send it a first query.
    if (m_client && m_settings)
        m_client->configure(*m_settings);
    return m_client.get();
}

void LazyDocumentDatabase::configure(const DocumentDatabaseSettings &settings)
{
    m_settings = settings;
    if (m_client)
        m_client->configure(settings);
}

// Until a client exists the kept settings decide: none given, or incomplete ones, mean false.
bool LazyDocumentDatabase::isConfigured() const
{
    return m_client ? m_client->isConfigured() : m_settings && m_settings->isComplete();
}

// The message and a copy of the handler travel inside the queued call, so it needs nothing from
// this object when it runs. The warning is logged even when there is no context or handler to
// tell.
void LazyDocumentDatabase::failLater(QObject *context, const ErrorHandler &onError) const
{
    const QString message = QStringLiteral("[core/unavailable] The document database could not be loaded: ") + m_library.errorString();
    qWarning().noquote() << "❌" << message;
    if (!context || !onError)
        return;
    // Like every answer of the client, the error comes on a later turn of the
    // event loop, and never after the context is gone.
    QMetaObject::invokeMethod(context, [onError, message] { onError(message); }, Qt::QueuedConnection);
}

std::unique_ptr<DocumentSubscription> LazyDocumentDatabase::listen(
    const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot, ErrorHandler onError)
{
    // The handlers are moved on this path alone, so onError is still whole for failLater() below.
    if (IDocumentDatabase *database = client())
        return database->listen(query, context, std::move(onSnapshot), std::move(onError));
    failLater(context, onError);
    // An object rather than null, so the caller can hold and cancel it like a real subscription.
    return std::make_unique<NoSubscription>();
}

std::unique_ptr<DocumentSubscription> LazyDocumentDatabase::listenChanges(const CollectionQuery &query, QObject *context,
    ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions)
{
    if (IDocumentDatabase *database = client())
        return database->listenChanges(query, context, std::move(onChanges), std::move(onError), interruptions);
    failLater(context, onError);
    return std::make_unique<NoSubscription>();
}

void LazyDocumentDatabase::getDocument(const QString &path, QObject *context, DocumentHandler onResult, ErrorHandler onError)
{
    if (IDocumentDatabase *database = client())
        return database->getDocument(path, context, std::move(onResult), std::move(onError));
    failLater(context, onError);
}

void LazyDocumentDatabase::enableNetwork()
{
    // Before the client exists there is no connection to hurry.
    if (m_client)
        m_client->enableNetwork();
}

QString CloudCore::registrationName() const
{
    return QString::fromLatin1(plugin_names::kCloudCore);
}

}  // namespace quorvel::host

#pragma once

#include "engine/document_database.h"

#include <memory>
#include <optional>

namespace quorvel::host {

class PluginLibrary;

// The document database as the application sees it, in front of the real
// client in its own library (see PluginLibrary). Settings given before the
// library is loaded are kept and handed over once it is. If the library
// cannot be loaded, every query and read ends with an error saying so.
// Used on the UI thread only, like the client behind it.
class LazyDocumentDatabase final : public IDocumentDatabase {
public:
    explicit LazyDocumentDatabase(PluginLibrary &library);
    ~LazyDocumentDatabase() override;

    QString registrationName() const override;

    void configure(const DocumentDatabaseSettings &settings) override;
    bool isConfigured() const override;
    std::unique_ptr<DocumentSubscription> listen(
        const CollectionQuery &query, QObject *context, SnapshotHandler onSnapshot, ErrorHandler onError) override;
    std::unique_ptr<DocumentSubscription> listenChanges(const CollectionQuery &query, QObject *context,
        ChangesHandler onChanges, ErrorHandler onError, Interruptions interruptions) override;
    void getDocument(const QString &path, QObject *context, DocumentHandler onResult, ErrorHandler onError) override;
    void enableNetwork() override;

private:
    // The client behind, loading its library first; null when it cannot be.
    IDocumentDatabase *client();
    void failLater(QObject *context, const ErrorHandler &onError) const;

    PluginLibrary &m_library;
    std::optional<DocumentDatabaseSettings> m_settings;
    std::unique_ptr<IDocumentDatabase> m_client;
};

// The cloud-core plug-in: setting up the default cloud app configures the
// document database it shares.
class CloudCore final : public ICloudCore {
public:
    explicit CloudCore(std::shared_ptr<IDocumentDatabase> database) : m_database(std::move(database)) {}
    QString registrationName() const override;
    void initializeApp(const DocumentDatabaseSettings &settings) override { m_database->configure(settings); }
    bool isAppInitialized() const override { return m_database->isConfigured(); }

private:
    std::shared_ptr<IDocumentDatabase> m_database;
};

}  // namespace quorvel::host

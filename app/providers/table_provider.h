#pragma once

#include "app/models/table.h"
#include "app/models/table_reservation.h"
#include "engine/document_database.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class BackendCalls;
class SessionPreferences;

// The restaurant's tables and reservations, followed live from the document
// database, with the lists and counts the screens show (the owner table left
// out). A failed query keeps its last list and waits for a refresh.
class TableProvider : public QObject {
    Q_OBJECT
public:
    TableProvider(IDocumentDatabase *database, BackendCalls *backend, SessionPreferences *preferences,
                  QObject *parent = nullptr);
    ~TableProvider() override;

    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshTables();
    // Throws "No organization found" without an organization, and the back
    // end's failure after recording it.
    QCoro::Task<void> updateTable(int64_t tableId, QString tableNumber, int64_t capacity,
                                  std::optional<QString> tableInfo = std::nullopt,
                                  std::optional<QString> tableImage = std::nullopt);
    void clearAllData();
    void dispose();

    const std::vector<Table> &tables() const { return m_tables; }
    const std::vector<TableReservation> &reservations() const { return m_reservations; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    bool isInitialized() const { return m_isInitialized; }

    std::vector<Table> visibleTables() const;
    std::vector<Table> availableTables() const;
    std::vector<Table> occupiedTables() const;
    std::vector<Table> reservedTables() const;
    std::map<QString, int64_t> tableStats() const;

    bool hasTablesSubscription() const { return m_tablesSubscription != nullptr; }
    bool hasReservationsSubscription() const { return m_reservationsSubscription != nullptr; }

signals:
    void changed();

private:
    void notifyListeners() { emit changed(); }
    void startTablesQuery();
    void startReservationsQuery();

    IDocumentDatabase *m_database;
    BackendCalls *m_backend;
    SessionPreferences *m_preferences;

    std::vector<Table> m_tables;
    std::vector<TableReservation> m_reservations;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    bool m_isInitialized = false;
    std::optional<QString> m_organizationSlug;
    std::unique_ptr<DocumentSubscription> m_tablesSubscription;
    std::unique_ptr<DocumentSubscription> m_reservationsSubscription;
};

}  // namespace quorvel

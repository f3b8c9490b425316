/*
 * Mirrors an organization's tables and reservations from two live queries into m_tables and
 * m_reservations, and derives the table lists and counts from the first. initialize reads the slug
 * from the preferences, checks it and starts both queries; from then on each snapshot replaces its
 * whole list and notifies the listeners. Edits take another way: updateTable sends them to the
 * back end and leaves the cached list alone. The slug set by initialize is the precondition for
 * refreshing and updating, and clearAllData takes it away again.
 */
#include "app/providers/table_provider.h"

#include "app/providers/backend_calls.h"
#include "app/providers/order_provider.h"
#include "app/services/session_preferences.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"

#include <QPointer>

#include <stdexcept>

namespace quorvel {

namespace {
// The failure's own text form ("Exception: ...", "TimeoutException after ..."),
// as the error texts carry it.
QString failureText(const std::exception &e) { return exceptionText(e); }
}  // namespace

TableProvider::TableProvider(IDocumentDatabase *database, BackendCalls *backend, SessionPreferences *preferences, QObject *parent)
    : QObject(parent), m_database(database), m_backend(backend), m_preferences(preferences)
{
}

// The query callbacks capture this, so the subscriptions are dropped before the members they write
// to are destroyed.
TableProvider::~TableProvider()
{
    dispose();
}

QCoro::Task<void> TableProvider::initialize()
{
    // Repeated calls do nothing once the queries were started; after a failed slug check
    // m_isInitialized is still false, so a later call tries again.
    if (m_isLoading || m_isInitialized)
        co_return;
    m_isLoading = true;
    m_error.reset();
    notifyListeners();
    try {
        m_organizationSlug = m_preferences ? m_preferences->organizationSlug() : std::nullopt;
        if (!m_organizationSlug || m_organizationSlug->isEmpty()) {
            m_organizationSlug.reset();
            throw AppException(QStringLiteral("No organization found"));
        }
        // The slug becomes part of the query path: "cafe" gives tables/cafe, while "a/b" would
        // give tables/a/b, a different place in the database.
        if (!isValidDocumentId(*m_organizationSlug)) {
            // Copied first because the message needs the text after the member has been reset. The
            // reset keeps a refused slug from being used by refreshTables or updateTable.
            const QString bad = *m_organizationSlug;
            m_organizationSlug.reset();
            throw AppException(QStringLiteral("Invalid organization slug: %1").arg(bad));
        }
        startTablesQuery();
        startReservationsQuery();
        m_isInitialized = true;
    } catch (const std::exception &e) {
        // Reached when the slug is missing or refused. The two start methods catch their own
        // exceptions and put the text into m_error themselves.
        m_error = QStringLiteral("Failed to initialize tables: %1").arg(failureText(e));
    }
    m_isLoading = false;
    notifyListeners();
}

// Failures do not leave this method: those while starting are caught below, and later ones arrive
// through the error callback. Both end up in m_error.
void TableProvider::startTablesQuery()
{
    if (!m_organizationSlug)
        return;
    try {
        if (!m_database)
            throw AppException(QStringLiteral("No document database"));
        CollectionQuery query{QStringLiteral("tables/%1").arg(*m_organizationSlug), QStringLiteral("tables"), {},
                              {{QStringLiteral("table_number"), false}}};
        // The returned subscription is held in a member because it keeps the query alive;
        // resetting that member ends the query.
        m_tablesSubscription = m_database->listen(
            query, this,
            [this](const std::vector<StoredDocument> &docs) {
                // Built aside and moved in at the end, so readers see either the old list or the
                // complete new one. An empty snapshot therefore empties m_tables.
                std::vector<Table> list;
                list.reserve(docs.size());
                for (const StoredDocument &doc : docs) {
                    // A document that cannot be read is logged and left out: with ten documents
                    // and one bad, nine tables are listed.
                    try {
                        list.push_back(Table::fromFirestore(doc.data));
                    } catch (const std::exception &e) {
                        log::error(QStringLiteral("Error parsing table %1: %2").arg(doc.id, failureText(e)));
                    }
                }
                m_tables = std::move(list);
                notifyListeners();
            },
            [this](const QString &message) {
                // The last tables received stay listed. Nothing here restarts the query;
                // refreshTables does.
                log::error(QStringLiteral("Tables listener error: %1").arg(message));
                m_error = QStringLiteral("Failed to load tables: %1").arg(message);
                notifyListeners();
            });
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error starting tables listener: %1").arg(failureText(e)));
        m_error = QStringLiteral("Failed to start tables listener: %1").arg(failureText(e));
        notifyListeners();
    }
}

// Works like startTablesQuery, but with its own subscription and list, so a failure of one query
// leaves the other running. Both share m_error, where the later message replaces the earlier one.
void TableProvider::startReservationsQuery()
{
    if (!m_organizationSlug)
        return;
    try {
        if (!m_database)
            throw AppException(QStringLiteral("No document database"));
        CollectionQuery query{QStringLiteral("reservations/%1").arg(*m_organizationSlug), QStringLiteral("reservations"), {},
                              {{QStringLiteral("reservation_from"), false}}};
        m_reservationsSubscription = m_database->listen(
            query, this,
            [this](const std::vector<StoredDocument> &docs) {
                std::vector<TableReservation> list;
                list.reserve(docs.size());
                for (const StoredDocument &doc : docs) {
                    try {
                        list.push_back(TableReservation::fromFirestore(doc.data));
                    } catch (const std::exception &e) {
                        log::error(QStringLiteral("Error parsing reservation %1: %2").arg(doc.id, failureText(e)));
                    }
                }
                m_reservations = std::move(list);
                notifyListeners();
            },
            [this](const QString &message) {
                log::error(QStringLiteral("Reservations listener error: %1").arg(message));
                m_error = QStringLiteral("Failed to load reservations: %1").arg(message);
                notifyListeners();
            });
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error starting reservations listener: %1").arg(failureText(e)));
        m_error = QStringLiteral("Failed to start reservations listener: %1").arg(failureText(e));
        notifyListeners();
    }
}

// Replaces both queries without waiting for their first snapshots. The cached lists are not
// cleared here, so screens keep showing the previous tables until new data arrives.
QCoro::Task<void> TableProvider::refreshTables()
{
    if (!m_organizationSlug)
        co_return;
    m_isLoading = true;
    // A refresh starts clean: the error of the last attempt goes with it.
    m_error.reset();
    notifyListeners();
    try {
        // Cancelling is synchronous, so overlapping refreshes leave exactly
        // one pair of queries.
        m_tablesSubscription.reset();
        m_reservationsSubscription.reset();
        startTablesQuery();
        startReservationsQuery();
    } catch (const std::exception &e) {
        m_error = QStringLiteral("Failed to refresh tables: %1").arg(failureText(e));
        log::error(QStringLiteral("Error refreshing tables: %1").arg(failureText(e)));
    }
    m_isLoading = false;
    notifyListeners();
}

// The arguments are taken by value because the coroutine outlives the call expression while the
// request runs. On success nothing is written here; m_tables changes through the tables query.
QCoro::Task<void> TableProvider::updateTable(int64_t tableId, QString tableNumber, int64_t capacity,
                                             std::optional<QString> tableInfo, std::optional<QString> tableImage)
{
    QPointer<TableProvider> self(this);
    std::exception_ptr failure;
    QString failureMessage;
    try {
        if (!m_organizationSlug)
            throw AppException(QStringLiteral("No organization found"));
        if (!m_backend)
            throw AppException(QStringLiteral("No back-end client"));
        Json body = Json::object();
        body["table_number"] = tableNumber.toStdString();
        body["capacity"] = capacity;
        // An absent value leaves its key out of the body, whereas an empty text is sent as "".
        // With neither given, the body holds just table_number and capacity, for example "T1" and
        // 4.
        if (tableInfo)
            body["table_info"] = tableInfo->toStdString();
        if (tableImage)
            body["table_image"] = tableImage->toStdString();
        co_await m_backend->patch(QStringLiteral("tables/%1/").arg(tableId), std::move(body));
    } catch (const std::exception &e) {
        // Kept for use after the handler, where the error is first recorded for the screens and
        // then raised to the caller.
        failure = std::current_exception();
        failureMessage = failureText(e);
    }
    if (!failure)
        co_return;
    // The provider may have been destroyed during the request, so its members are touched only if
    // it still exists. The rethrow below needs only locals and happens either way.
    if (self) {
        log::error(QStringLiteral("Error updating table: %1").arg(failureMessage));
        m_error = QStringLiteral("Failed to update table: %1").arg(failureMessage);
        notifyListeners();
    }
    std::rethrow_exception(failure);
}

// The subscriptions go first, so that no further snapshot refills the lists. Resetting
// m_isInitialized lets the next initialize read the slug anew, which may belong to another
// organization.
void TableProvider::clearAllData()
{
    m_tablesSubscription.reset();
    m_reservationsSubscription.reset();
    m_tables.clear();
    m_reservations.clear();
    m_error.reset();
    m_organizationSlug.reset();
    m_isInitialized = false;
    notifyListeners();
}

// Unlike clearAllData, this only stops the queries: the cached lists, the slug and m_isInitialized
// stay, and no listener is notified. Calling it twice does no harm, as the second reset finds
// nothing.
void TableProvider::dispose()
{
    m_tablesSubscription.reset();
    m_reservationsSubscription.reset();
}

// The other lists and the counts start from this one, so leaving out owner tables here leaves them
// out everywhere. The tables are copies; changing them does not touch m_tables.
std::vector<Table> TableProvider::visibleTables() const
{
    std::vector<Table> out;
    for (const Table &t : m_tables) {
        if (!t.isOwnerTable())
            out.push_back(t);
    }
    return out;
}

std::vector<Table> TableProvider::availableTables() const
{
    std::vector<Table> out;
    for (const Table &t : visibleTables()) {
        if (!t.isOccupied)
            out.push_back(t);
    }
    return out;
}

std::vector<Table> TableProvider::occupiedTables() const
{
    std::vector<Table> out;
    for (const Table &t : visibleTables()) {
        if (t.isOccupied)
            out.push_back(t);
    }
    return out;
}

// Judged by the table's own data, not by m_reservations, and regardless of occupancy, so an
// occupied table can be listed here too.
std::vector<Table> TableProvider::reservedTables() const
{
    std::vector<Table> out;
    for (const Table &t : visibleTables()) {
        if (t.hasUpcomingReservations())
            out.push_back(t);
    }
    return out;
}

// Available and occupied add up to the total, while reserved overlaps with both. Five tables of
// which one is an owner table, one other is occupied and that same one has an upcoming reservation
// give total 4, available 3, occupied 1, reserved 1.
std::map<QString, int64_t> TableProvider::tableStats() const
{
    return {{QStringLiteral("total"), static_cast<int64_t>(visibleTables().size())},
            {QStringLiteral("available"), static_cast<int64_t>(availableTables().size())},
            {QStringLiteral("occupied"), static_cast<int64_t>(occupiedTables().size())},
            {QStringLiteral("reserved"), static_cast<int64_t>(reservedTables().size())}};
}

}  // namespace quorvel

/*
 * Mirrors an organization's recent orders and their items from live document queries into memory
 * and raises notifications for what is new. initialize checks the organization, startOrdersQuery
 * opens the orders query, and each snapshot rebuilds m_orders with its index and opens an item
 * query for a listed order that has none. Status changes go the other way: they are posted to the
 * back end first and copied into the cache once it has answered. clearAllData invalidates
 * m_generation, so coroutines still waiting end without writing into the next session. A query
 * that reports an error is started again after a delay.
 */
#include "app/providers/order_provider.h"
#include "app/utils/restaurant_day.h"

#include "app/providers/backend_calls.h"
#include "app/services/notification_sink.h"
#include "app/services/order_calculation_service.h"
#include "app/services/session_preferences.h"
#include "app/utils/clock.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"

#include <QCoro/QCoroTimer>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

namespace quorvel {

namespace {
constexpr int64_t kMicrosPerSecond = 1000000;
// The window of listed orders starts 5 h 30 min after "now minus one week".
constexpr int64_t kWindowShiftSeconds = 19800;
constexpr int64_t kWeekSeconds = 604800;
// Upper limit of the start-up window; the first snapshot handled with an empty cache closes it
// earlier.
constexpr int64_t kStartupWindowMicros = 30 * kMicrosPerSecond;
// Shortest gap between two notifications about the same order, or about the same set of new items
// in an order.
constexpr int64_t kDedupMicros = 5 * kMicrosPerSecond;
// How long a local item change outranks what the database reports for that item.
constexpr int64_t kRecentItemMicros = 10 * kMicrosPerSecond;
constexpr int64_t kTickMinGapMicros = 2 * kMicrosPerSecond;

Timestamp now() { return Clock::current().now(); }
int64_t microsSince(Timestamp t) { return now().micros() - t.micros(); }

// The failure's own text form ("Exception: ...", "TimeoutException after ..."),
// as the error texts carry it.
QString failureText(const std::exception &e) { return exceptionText(e); }

// Compares in lower case, so "Paid" ends an order just as "paid" does.
bool isTerminalStatus(const QString &status)
{
    const QString s = status.toLower();
    return s == QLatin1String("paid") || s == QLatin1String("completed") || s == QLatin1String("cancelled");
}

// A NaN amount differs even from another NaN, so an order holding one counts as changed in each
// snapshot that lists it.
bool amountDiffers(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }
}  // namespace

// The id becomes one segment of a document path, so a slash would add segments and "." or ".."
// would not name a document. Ids that both start and end with two underscores, such as "__x__" or
// plain "__", are refused too.
bool isValidDocumentId(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && id != QLatin1String(".") && id != QLatin1String("..")
        && !(id.startsWith(QLatin1String("__")) && id.endsWith(QLatin1String("__")));
}

OrderProvider::OrderProvider(IDocumentDatabase *database, BackendCalls *backend, SessionPreferences *preferences,
                             NotificationSink *notifications, QObject *parent)
    : QObject(parent), m_database(database), m_backend(backend), m_preferences(preferences), m_notifications(notifications)
{
}

OrderProvider::~OrderProvider()
{
    dispose();
}

// ---- binding and queries -------------------------------------------------

QCoro::Task<void> OrderProvider::initialize(int64_t organizationId)
{
    // Repeating the call for the organization already being listened to does nothing. Without a
    // subscription, for example after a failed start, the same id goes through the full set-up
    // again.
    if (m_organizationId == organizationId && m_ordersSubscription)
        co_return;
    m_organizationId = organizationId;
    m_organizationSlug = m_preferences ? m_preferences->organizationSlug() : std::nullopt;
    if (!m_organizationSlug || m_organizationSlug->isEmpty()) {
        m_error = QStringLiteral("Organization slug not found in storage or is empty");
        co_return;
    }
    if (!isValidDocumentId(*m_organizationSlug)) {
        // A slug with "/" (or "." / "..") would read another path.
        log::error(QStringLiteral("OrderProvider: refusing organization slug \"%1\"").arg(*m_organizationSlug));
        m_error = QStringLiteral("Invalid organization slug: %1").arg(*m_organizationSlug);
        m_organizationSlug.reset();
        co_return;
    }
    // A missing stored id passes; only a stored id that differs stops the set-up, so that one
    // organization's slug is not used with another's id.
    const std::optional<int64_t> storedId = m_preferences->organizationId();
    if (storedId && *storedId != organizationId) {
        m_error = QStringLiteral("Organization ID mismatch: stored=%1, requested=%2").arg(*storedId).arg(organizationId);
        co_return;
    }

    m_isLoading = true;
    m_error.reset();
    // These two open the start-up window that handleOrdersSnapshot consults, so they must be set
    // before the query can deliver its first snapshot.
    m_loadStartedAt = now();
    m_isFirstLoad = true;
    notifyListeners();

    QPointer<OrderProvider> self(this);
    // Taken before the await: clearAllData invalidates the generation, and comparing tickets
    // afterwards shows whether this set-up still belongs to the current session.
    const LoadGeneration::Ticket ticket = m_generation.ticket();
    // A failed notification set-up must not keep the live orders from starting.
    if (m_notifications) {
        try {
            co_await m_notifications->initialize();
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("OrderProvider: notifications could not be set up: %1").arg(failureText(e)));
        }
        if (!self || !m_generation.isCurrent(ticket))
            co_return;  // signed out meanwhile
    }
    try {
        startOrdersQuery();
    } catch (const std::exception &e) {
        // Replaces the text startOrdersQuery stored before it threw. The steps below still run, so
        // the loading state ends after a failure as well.
        m_error = QStringLiteral("Failed to initialize orders: %1").arg(failureText(e));
    }
    m_isLoading = false;
    notifyListeners();
    startTick();
}

// Replaces the running orders query with a new one. m_orders and m_orderIndex are kept, so after a
// restart the first snapshot is compared with the orders known before: those are not announced as
// new, and a status that changed during the gap is still noticed.
void OrderProvider::startOrdersQuery()
{
    if (!m_organizationId || !m_organizationSlug)
        throw AppException(QStringLiteral("Organization ID or slug not set"));
    m_ordersSubscription.reset();  // cancels synchronously
    m_readOrders.clear();            // the new query hands every document over again
    try {
        if (!m_database)
            throw AppException(QStringLiteral("No document database"));
        // The shift shortens the week: 19800 - 604800 = -585000 s, so the query starts 6 days, 18
        // hours and 30 minutes before now. The bound is fixed when the query starts and moves only
        // when it is started again.
        const Timestamp start = now().addSeconds(kWindowShiftSeconds - kWeekSeconds);
        CollectionQuery query;
        query.parentPath = QStringLiteral("orders/%1").arg(*m_organizationSlug);
        query.collectionId = QStringLiteral("orders");
        query.filters.push_back({QStringLiteral("created_on"), FieldFilter::Op::GreaterThanOrEqual,
                                 DocumentTimestamp{start.seconds(), start.nanosOfSecond()}});
        query.orderBy.push_back({QStringLiteral("created_on"), true});
        // A connection that breaks ends the query with an error: the screens
        // say so, and the query is started again like after any other error.
        m_ordersSubscription = m_database->listenChanges(
            query, this, [this](const QuerySnapshot &snapshot) { handleOrdersSnapshot(snapshot); },
            [this](const QString &message) { handleOrdersError(message); }, IDocumentDatabase::Interruptions::Report);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Failed to start orders listener: %1").arg(failureText(e)));
        m_error = QStringLiteral("Failed to start orders listener: %1").arg(failureText(e));
        notifyListeners();
        // Passed on so that the caller can add its own message or let the recorded one stand.
        throw;
    }
}

void OrderProvider::startItemsQuery(int64_t orderId)
{
    if (!m_organizationSlug)
        return;
    try {
        if (!m_database)
            throw AppException(QStringLiteral("No document database"));
        CollectionQuery query;
        // The items live under the document named by the order's id.
        query.parentPath = QStringLiteral("orders/%1/orders/%2").arg(*m_organizationSlug).arg(orderId);
        query.collectionId = QStringLiteral("items");
        query.orderBy.push_back({QStringLiteral("created_on"), false});
        // Storing the subscription replaces an earlier one for the same order. If listen throws
        // for an order without an entry, none is created, and the next orders snapshot tries again
        // because it looks for that entry.
        m_itemSubscriptions[orderId] = m_database->listen(
            query, this, [this, orderId](const std::vector<StoredDocument> &docs) { handleItemsSnapshot(orderId, docs); },
            [this, orderId](const QString &message) { handleItemsError(orderId, message); });
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Failed to start order items listener for order %1: %2").arg(orderId).arg(failureText(e)));
    }
}

// Parses a document once and keeps the result under its path until the document changes. An empty
// result is kept as well, for a document that cannot be parsed or belongs to another organization,
// so it is not parsed and logged again with each snapshot. The reference points into m_readOrders
// and must not be used after that entry is erased.
const std::optional<Order> &OrderProvider::readOrder(const StoredDocument &doc, const std::optional<QString> &phone)
{
    const auto held = m_readOrders.find(doc.path);
    if (held != m_readOrders.end())
        return held->second;
    std::optional<Order> read;
    try {
        Order order = Order::fromFirestore(doc.data);
        if (m_organizationId && order.organizationId == *m_organizationId) {
            // The stored copy carries the name as it will be shown, which depends on the phone
            // number; that is why handleOrdersSnapshot empties the cache when the number changes.
            const std::optional<QString> shown = sanitizeUserName(order.userName, phone);
            if (shown != order.userName)
                order.userName = shown;
            read = std::move(order);
        }
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error parsing order %1: %2").arg(doc.id, failureText(e)));
    }
    return m_readOrders.emplace(doc.path, std::move(read)).first->second;
}

// Rebuilds the order list from the full snapshot while m_orders still holds the previous one,
// which makes the comparison possible. For each order it decides whether to notify, and makes sure
// an item query runs. Orders that have left the snapshot lose their item query and cached items.
// One document that throws is logged and skipped; a failure outside the loop restarts the query.
void OrderProvider::handleOrdersSnapshot(const QuerySnapshot &snapshot)
{
    try {
        // Read before anything is changed: the answers must describe the state before this
        // snapshot for the whole loop.
        const bool cacheWasEmpty = m_orderIndex.empty();
        const bool windowOpen = isStartupWindowOpen();
        std::optional<QString> phone;
        try {
            phone = m_preferences ? m_preferences->phoneNumber() : std::nullopt;
        } catch (...) {
            phone.reset();
        }

        // Only what changed is read again; a new phone number changes how
        // every name is shown.
        if (phone != m_readOrdersPhone) {
            m_readOrders.clear();
            m_readOrdersPhone = phone;
        }
        // Must come before the loop below, or readOrder would hand back the old version of a
        // changed document.
        for (const DocumentChange &change : snapshot.changes)
            m_readOrders.erase(change.document->path);

        std::vector<Order> list;
        list.reserve(snapshot.documents.size());
        std::unordered_map<int64_t, size_t> byId;
        byId.reserve(snapshot.documents.size());
        bool changed = false;
        for (const auto &doc : snapshot.documents) {
            try {
                const std::optional<Order> &read = readOrder(*doc, phone);
                if (!read)
                    continue;
                const Order &order = *read;
                list.push_back(order);
                // If two documents carry the same order id, both stay in the list and the index
                // points at the later one.
                byId[order.id] = list.size() - 1;

                const auto previous = m_orderIndex.find(order.id);
                if (previous == m_orderIndex.end()) {
                    // Orders found during start-up are marked as announced without a notification,
                    // so opening the program does not report the whole list. The mark also keeps
                    // their first items quiet for a minute in detectNewItems.
                    if (windowOpen) {
                        m_announcedOrders[order.id] = now();
                    } else if (!cacheWasEmpty) {
                        if (!m_announcedOrders.count(order.id) && !order.isTerminal()) {
                            m_announcedOrders[order.id] = now();
                            triggerOrderNotification(order);
                        }
                    }
                    changed = true;
                } else if (const Order &before = m_orders[previous->second]; hasOrderChanged(before, order)) {
                    changed = true;
                    // Finished orders are still redrawn through the changed flag, but a move to a
                    // finished status raises no notification.
                    if (before.status != order.status && !order.isTerminal())
                        triggerStatusNotification(before, order);
                }
                if (!m_itemSubscriptions.count(order.id))
                    startItemsQuery(order.id);
            } catch (const std::exception &e) {
                log::error(QStringLiteral("Error parsing order %1: %2").arg(doc->id, failureText(e)));
            }
        }

        // m_orderIndex still describes the previous snapshot here, so an id that byId lacks has
        // left the window or was removed. Dropping its announcement mark means it would count as
        // new if it came back.
        for (const auto &[id, index] : m_orderIndex) {
            if (byId.count(id))
                continue;
            m_itemSubscriptions.erase(id);  // cancels the item query
            m_orderItems.erase(id);
            m_announcedOrders.erase(id);
            changed = true;
        }
        // List and index are replaced together, because the index holds positions in exactly this
        // list.
        m_orders = std::move(list);
        m_orderIndex = std::move(byId);
        // A snapshot that meets an empty cache notifies even when it brings no orders, so
        // listeners learn that the list has been read.
        if (changed || cacheWasEmpty)
            notifyListeners();
        if (m_isFirstLoad && cacheWasEmpty)
            m_isFirstLoad = false;
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error processing orders snapshot: %1").arg(failureText(e)));
        m_error = QStringLiteral("Error loading orders: %1").arg(failureText(e));
        notifyListeners();
        scheduleOrdersRestart();
    }
}

void OrderProvider::handleOrdersError(const QString &message)
{
    log::error(QStringLiteral("Orders listener error: %1").arg(message));
    m_error = QStringLiteral("Connection error: %1").arg(message);
    notifyListeners();
    scheduleOrdersRestart();
}

void OrderProvider::scheduleOrdersRestart()
{
    // The timer is bound to this object, so destruction drops a pending retry. clearAllData,
    // dispose and refresh release the subscription, which makes a retry that fires meanwhile end
    // without starting a query.
    QTimer::singleShot(m_timings.retryMs, this, [this] {
        if (!m_ordersSubscription)
            return;  // cleared meanwhile
        try {
            startOrdersQuery();
        } catch (const std::exception &) {
            // already recorded by startOrdersQuery
        }
    });
}

void OrderProvider::handleItemsError(int64_t orderId, const QString &message)
{
    log::error(QStringLiteral("Order items listener error for order %1: %2").arg(orderId).arg(message));
    QTimer::singleShot(m_timings.retryMs, this, [this, orderId] {
        // An order that has left the list, or a sign-out, has removed the entry; its query must
        // not come back.
        if (m_itemSubscriptions.count(orderId))
            startItemsQuery(orderId);
    });
}

// Merges an item snapshot into the cache and reports what is new. Unreadable documents are logged
// and left out, so the remaining items still appear.
void OrderProvider::handleItemsSnapshot(int64_t orderId, const std::vector<StoredDocument> &docs)
{
    std::vector<OrderItem> read;
    read.reserve(docs.size());
    for (const StoredDocument &doc : docs) {
        try {
            read.push_back(OrderItem::fromFirestore(doc.data));
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Error parsing order item %1: %2").arg(doc.id, failureText(e)));
        }
    }
    try {
        const auto cached = m_orderItems.find(orderId);
        // A copy, because the cache entry is overwritten before detectNewItems compares against
        // the old items.
        const std::vector<OrderItem> previous = cached == m_orderItems.end() ? std::vector<OrderItem>{} : cached->second;
        std::vector<OrderItem> merged = mergeRecentItemUpdates(orderId, read);
        const bool changed = itemsChanged(previous, merged);
        m_orderItems[orderId] = std::move(merged);
        if (changed) {
            const std::vector<OrderItem> fresh = detectNewItems(previous, read);
            if (!fresh.empty())
                announceNewItems(fresh, orderId);
            notifyListeners();
        }
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error processing order items snapshot for order %1: %2").arg(orderId).arg(failureText(e)));
    }
}

QString OrderProvider::recentKey(int64_t orderId, int64_t itemId)
{
    return QStringLiteral("%1_%2").arg(orderId).arg(itemId);
}

// Returns the items just read, with those changed locally in the last 10 s replaced by the cached
// copy. If an item was set to "served" 3 s ago and the snapshot still says "ready", "served"
// stays; a snapshot arriving after 12 s is taken as it is. The ids and their order are those of
// the snapshot, so an item that was removed does not survive through its local copy.
std::vector<OrderItem> OrderProvider::mergeRecentItemUpdates(int64_t orderId, const std::vector<OrderItem> &read)
{
    std::vector<OrderItem> merged;
    merged.reserve(read.size());
    const auto cached = m_orderItems.find(orderId);
    for (const OrderItem &item : read) {
        const auto recent = m_recentItemUpdates.find(recentKey(orderId, item.id));
        if (recent != m_recentItemUpdates.end() && microsSince(recent->second) < kRecentItemMicros && cached != m_orderItems.end()) {
            // Changed through the back end moments ago: the database may not
            // have caught up, so the local copy wins.
            const auto mine = std::find_if(cached->second.begin(), cached->second.end(),
                                           [&item](const OrderItem &c) { return c.id == item.id; });
            merged.push_back(mine != cached->second.end() ? *mine : item);
        } else {
            merged.push_back(item);
        }
    }
    // Drops expired entries of all orders, not just this one, which keeps the map from growing.
    std::erase_if(m_recentItemUpdates, [](const auto &entry) { return microsSince(entry.second) > kRecentItemMicros; });
    return merged;
}

bool OrderProvider::itemsChanged(const std::vector<OrderItem> &previous, const std::vector<OrderItem> &next)
{
    // Equal sizes do not prove equal ids when an id repeats: going from items 1 and 2 to 1 and 1
    // keeps the size, and the loop over the old ids finds that 2 is gone.
    if (previous.size() != next.size())
        return true;
    std::map<int64_t, const OrderItem *> before;
    for (const OrderItem &item : previous)
        before[item.id] = &item;
    std::set<int64_t> nextIds;
    for (const OrderItem &item : next)
        nextIds.insert(item.id);
    for (const auto &[id, item] : before) {
        if (!nextIds.count(id))
            return true;
    }
    for (const OrderItem &item : next) {
        const auto it = before.find(item.id);
        if (it == before.end())
            return true;
        const OrderItem &p = *it->second;
        // Only these fields trigger a redraw. A difference elsewhere, such as in updatedOn, is
        // stored by the caller but shown with the next notification of listeners.
        if (p.status != item.status || p.quantity != item.quantity || p.unitPrice != item.unitPrice || p.lineTotal != item.lineTotal)
            return true;
    }
    return false;
}

// ---- redraw tick and teardown --------------------------------------------

void OrderProvider::startTick()
{
    // initialize may run more than once, so the earlier timer is stopped first; otherwise two
    // timers would tick side by side.
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
    }
    m_refreshTimer = new QTimer(this);
    connect(m_refreshTimer, &QTimer::timeout, this, &OrderProvider::onTick);
    m_refreshTimer->start(m_timings.tickMs);
}

void OrderProvider::onTick()
{
    if (!m_organizationId)
        return;
    // Whatever tickMs is set to, ticks redraw at most once every 2 s. Redraws from snapshots do
    // not count towards this gap.
    if (!m_lastRefreshAt || microsSince(*m_lastRefreshAt) >= kTickMinGapMicros) {
        m_lastRefreshAt = now();
        notifyListeners();
    }
}

// Forgets the session. Invalidating the generation makes waiting coroutines stop at their next
// check, and releasing the subscriptions ends the live queries. The redraw timer keeps running,
// but onTick does nothing without an organization.
void OrderProvider::clearAllData()
{
    m_generation.invalidate();
    m_orders.clear();
    m_orderItems.clear();
    m_orderIndex.clear();
    m_loadingOrders.clear();
    m_announcedOrders.clear();
    m_error.reset();
    m_isLoading = false;
    m_organizationId.reset();
    m_organizationSlug.reset();
    m_isFirstLoad = true;
    m_loadStartedAt.reset();
    m_ordersSubscription.reset();
    m_readOrders.clear();
    m_itemSubscriptions.clear();
    notifyListeners();
}

void OrderProvider::dispose()
{
    // The destructor calls this again after an explicit dispose, so the second call must do
    // nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_refreshTimer)
        m_refreshTimer->stop();
    m_ordersSubscription.reset();
    m_itemSubscriptions.clear();
    m_lastOrderNotificationAt.clear();
    m_lastItemNotificationAt.clear();
}

std::vector<OrderItem> OrderProvider::getOrderItems(int64_t orderId) const
{
    const auto it = m_orderItems.find(orderId);
    return it == m_orderItems.end() ? std::vector<OrderItem>{} : it->second;
}

// ---- change detection ----------------------------------------------------

bool OrderProvider::isStartupWindowOpen() const
{
    return m_isFirstLoad && m_loadStartedAt && microsSince(*m_loadStartedAt) < kStartupWindowMicros;
}

bool OrderProvider::hasOrderChanged(const Order &a, const Order &b)
{
    // Lists what counts as a visible change of an order. The new version is stored in any case; a
    // field missing here just does not cause a redraw by itself.
    return a.status != b.status || amountDiffers(a.totalAmount, b.totalAmount) || amountDiffers(a.discount, b.discount)
        || amountDiffers(a.taxAmount, b.taxAmount) || amountDiffers(a.finalAmount, b.finalAmount)
        || a.usedCredits != b.usedCredits || a.earnedCredits != b.earnedCredits || a.tableId != b.tableId
        || a.userName != b.userName;
}

// Shows a new order unless it is finished or something about it was shown in the last 5 s.
// Exceptions end here, so a failing notification does not keep the snapshot loop from handling the
// order further.
void OrderProvider::triggerOrderNotification(const Order &order)
{
    try {
        const auto last = m_lastOrderNotificationAt.find(order.id);
        if (last != m_lastOrderNotificationAt.end() && microsSince(last->second) < kDedupMicros)
            return;
        if (order.isTerminal())
            return;
        m_lastOrderNotificationAt[order.id] = now();
        if (m_notifications)
            m_notifications->showNewOrderNotification(order);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Windows order notification error: %1").arg(failureText(e)));
    }
}

void OrderProvider::triggerStatusNotification(const Order &previous, const Order &current)
{
    try {
        const auto last = m_lastOrderNotificationAt.find(current.id);
        // The time is shared with new-order notifications. An order announced at 0 s and accepted
        // at 3 s gives no second message, while a change at 6 s does. A suppressed message is
        // dropped rather than delayed, since the next snapshot compares with the newer status.
        if (last != m_lastOrderNotificationAt.end() && microsSince(last->second) < kDedupMicros)
            return;
        if (previous.status == current.status || isTerminalStatus(current.status))
            return;
        m_lastOrderNotificationAt[current.id] = now();
        if (m_notifications)
            m_notifications->showStatusUpdateNotification(QString::number(current.id), previous.status, current.status, current.userName);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Windows status notification error: %1").arg(failureText(e)));
    }
}

Order OrderProvider::orderOrPlaceholder(int64_t orderId) const
{
    const auto it = std::find_if(m_orders.begin(), m_orders.end(), [orderId](const Order &o) { return o.id == orderId; });
    if (it != m_orders.end())
        return *it;
    Order placeholder;
    placeholder.id = orderId;
    placeholder.organizationId = m_organizationId.value_or(0);
    placeholder.status = QStringLiteral("unknown");
    // Created now, the placeholder has an age of zero, so detectNewItems treats an order it cannot
    // find as a brand-new one.
    placeholder.createdOn = now();
    placeholder.updatedOn = placeholder.createdOn;
    return placeholder;
}

// Picks the items worth announcing. With earlier items known these are the ids not seen before;
// without them it is the whole list, unless the order is finished or was itself marked as
// announced in the last minute. Large young orders are kept quiet: from 10 items on, nothing is
// returned until the order is 120 s old, or 90 s when no earlier items are known.
std::vector<OrderItem> OrderProvider::detectNewItems(const std::vector<OrderItem> &previous, const std::vector<OrderItem> &read) const
{
    // The division drops fractions, so an age of 119.9 s counts as 119 and is still below the
    // limit of 120.
    auto wholeSecondsSince = [](const Order &o) { return microsSince(o.createdOn) / kMicrosPerSecond; };
    if (!previous.empty()) {
        std::set<int64_t> known;
        for (const OrderItem &item : previous)
            known.insert(item.id);
        std::vector<OrderItem> fresh;
        for (const OrderItem &item : read) {
            if (!known.count(item.id))
                fresh.push_back(item);
        }
        if (fresh.empty())
            return {};
        const Order order = orderOrPlaceholder(fresh.front().orderId);
        // The size is that of the whole order, not of the new part. One item added to make 12 is
        // held back at 60 s and returned at 125 s, while a fifth item is returned at once.
        if (read.size() < 10 || wholeSecondsSince(order) >= 120)
            return fresh;
        return {};
    }
    if (read.empty())
        return {};
    const Order order = orderOrPlaceholder(read.front().orderId);
    if (order.isTerminal())
        return {};
    const auto announced = m_announcedOrders.find(order.id);
    if (announced != m_announcedOrders.end() && microsSince(announced->second) < 60 * kMicrosPerSecond)
        return {};
    if (read.size() < 10 || wholeSecondsSince(order) >= 90)
        return read;
    return {};
}

void OrderProvider::announceNewItems(const std::vector<OrderItem> &items, int64_t orderId)
{
    const auto it = std::find_if(m_orders.begin(), m_orders.end(), [orderId](const Order &o) { return o.id == orderId; });
    if (it == m_orders.end())
        throw AppException(QStringLiteral("Order %1 not found").arg(orderId));
    // Items that arrive with the start-up load are stored but not announced.
    if (isStartupWindowOpen())
        return;
    triggerItemNotification(items, *it);
}

void OrderProvider::triggerItemNotification(const std::vector<OrderItem> &items, const Order &order)
{
    try {
        QStringList ids;
        for (const OrderItem &item : items)
            ids << QString::number(item.id);
        // The key names the order and the exact set of items: items 31 and 32 of order 7 give
        // "7_31,32". The same set is shown once within 5 s, while another item arriving in that
        // time has its own key and is shown.
        const QString key = QStringLiteral("%1_%2").arg(order.id).arg(ids.join(QLatin1Char(',')));
        const auto last = m_lastItemNotificationAt.find(key);
        if (last != m_lastItemNotificationAt.end() && microsSince(last->second) < kDedupMicros)
            return;
        if (order.isTerminal())
            return;
        m_lastItemNotificationAt[key] = now();
        if (m_notifications)
            m_notifications->showNewItemsNotification(items, order);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Windows item notification error: %1").arg(failureText(e)));
    }
}

void OrderProvider::cleanupOldNotificationTimestamps()
{
    const Timestamp cutoff = now().addSeconds(-3600);
    // An entry matters here for an order missing from the index and, in detectNewItems, for its
    // first 60 s, so an hour keeps it well beyond that second use.
    std::erase_if(m_announcedOrders, [cutoff](const auto &entry) { return entry.second < cutoff; });
}

// ---- operations ------------------------------------------------------------

QCoro::Task<void> OrderProvider::updateOrderStatus(int64_t orderId, QString status)
{
    // Posts the new status, then applies it to the cached order and its items once the back end
    // has answered. A failure is recorded in m_error and also thrown to the caller. The loading
    // flag is set for the length of the request and cleared on both outcomes, unless the session
    // has ended.
    QPointer<OrderProvider> self(this);
    // An answer that arrives after sign-out belongs to a session that is gone.
    const LoadGeneration::Ticket ticket = m_generation.ticket();
    // self is tested first because m_generation belongs to an object that may be gone.
    auto stale = [&] { return !self || !m_generation.isCurrent(ticket); };
    m_loadingOrders[orderId] = true;
    notifyListeners();
    std::exception_ptr failure;
    QString failureMessage;
    try {
        if (!m_backend)
            throw AppException(QStringLiteral("No back-end client"));
        Json body = Json::object();
        body["status"] = status.toStdString();
        co_await m_backend->post(QStringLiteral("orders/%1/update_status/").arg(orderId), std::move(body));
        if (stale())
            co_return;
        // Built from the version listed now: a snapshot may have replaced it
        // while the request was out.
        const auto it = std::find_if(m_orders.begin(), m_orders.end(), [orderId](const Order &o) { return o.id == orderId; });
        if (it != m_orders.end()) {
            const Timestamp at = now();
            Order copy = *it;
            // Once the cached order has the new status, a later snapshot bringing the same status
            // shows no change of status, so the user's own action raises no notification.
            copy.status = status;
            copy.updatedOn = at;
            *it = std::move(copy);
            const auto items = m_orderItems.find(orderId);
            if (items != m_orderItems.end()) {
                for (OrderItem &item : items->second) {
                    // Accepting moves items from "placed" to "preparing"; paying moves "preparing"
                    // and "ready" to "served". With items "placed" and "ready", accepting gives
                    // "preparing" and "ready", and paying then gives "served" twice. Other item
                    // statuses and other order statuses leave the items alone.
                    const bool accept = status == QLatin1String("accepted") && item.status == QLatin1String("placed");
                    const bool pay = status == QLatin1String("paid")
                        && (item.status == QLatin1String("preparing") || item.status == QLatin1String("ready"));
                    if (accept || pay) {
                        item.status = accept ? QStringLiteral("preparing") : QStringLiteral("served");
                        item.updatedOn = at;
                    }
                }
            }
            notifyListeners();
        }
    } catch (const std::exception &e) {
        // Kept instead of thrown on at once, so that the loading flag below is cleared before the
        // caller sees the exception.
        failure = std::current_exception();
        failureMessage = failureText(e);
    }
    if (stale()) {
        if (failure)
            std::rethrow_exception(failure);  // the caller still learns of it
        co_return;
    }
    if (failure) {
        log::error(QStringLiteral("Error updating order %1 status: %2").arg(orderId).arg(failureMessage));
        m_error = QStringLiteral("Failed to update order status: %1").arg(failureMessage);
        notifyListeners();
    }
    m_loadingOrders[orderId] = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> OrderProvider::updateOrderItemStatus(int64_t itemId, int64_t orderId, QString status, bool autoTransition)
{
    // Unlike updateOrderStatus, this reports a failed request through the result and m_error
    // instead of throwing. True means the back end accepted the change, even if the item is not
    // cached here or the session ended while waiting.
    QPointer<OrderProvider> self(this);
    const LoadGeneration::Ticket ticket = m_generation.ticket();
    auto stale = [&] { return !self || !m_generation.isCurrent(ticket); };
    QString failureMessage;
    bool ok = false;
    try {
        if (!m_backend)
            throw AppException(QStringLiteral("No back-end client"));
        Json body = Json::object();
        body["status"] = status.toStdString();
        body["auto_transition"] = autoTransition;
        co_await m_backend->post(QStringLiteral("orders/%1/items/%2/update_status/").arg(orderId).arg(itemId), std::move(body));
        ok = true;
        if (stale())
            co_return true;
        const auto items = m_orderItems.find(orderId);
        if (items != m_orderItems.end()) {
            const auto it = std::find_if(items->second.begin(), items->second.end(), [itemId](const OrderItem &i) { return i.id == itemId; });
            if (it != items->second.end()) {
                const Timestamp at = now();
                it->status = status;
                it->updatedOn = at;
                // Starts the 10 s in which mergeRecentItemUpdates prefers this copy, so a snapshot
                // still carrying the old status does not undo the change on screen.
                m_recentItemUpdates[recentKey(orderId, itemId)] = at;
                notifyListeners();
            }
        }
    } catch (const std::exception &e) {
        failureMessage = failureText(e);
    }
    if (ok || stale())
        co_return ok;
    log::error(QStringLiteral("Error updating order item status: %1").arg(failureMessage));
    if (failureMessage.contains(QLatin1String("Invalid status transition"))) {
        // The refresh runs after a delay and clears m_error when it starts, so the message set
        // below is visible until then.
        QTimer::singleShot(m_timings.invalidTransitionRefreshMs, this, [this] { refresh(); });
    }
    m_error = QStringLiteral("Failed to update item status: %1").arg(failureMessage);
    notifyListeners();
    co_return false;
}

QCoro::Task<void> OrderProvider::refresh()
{
    if (!m_organizationId)
        co_return;
    QPointer<OrderProvider> self(this);
    m_isLoading = true;
    m_error.reset();
    notifyListeners();
    cleanupOldNotificationTimestamps();
    // With the subscription released, no snapshot arrives during the pause and a pending retry
    // does nothing. The cached orders stay listed, and the item queries keep running.
    m_ordersSubscription.reset();
    const LoadGeneration::Ticket ticket = m_generation.ticket();
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_timings.refreshPauseMs));
    if (!self || !m_generation.isCurrent(ticket))
        co_return;  // signed out meanwhile: nothing to restart
    try {
        startOrdersQuery();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("OrderProvider: Error refreshing orders: %1").arg(failureText(e)));
        m_error = QStringLiteral("Failed to refresh orders: %1").arg(failureText(e));
    }
    m_isLoading = false;
    notifyListeners();
}

// ---- filters and figures ---------------------------------------------------

bool orderTypeMatches(const QString &filter, const std::optional<QString> &orderType)
{
    // An order without a type passes no type filter, so it is listed only while that filter is
    // off.
    if (!orderType)
        return false;
    // Orders placed at a table ("table") are dine-in orders as much as
    // "pickup" ones, and the cards badge both "Dine In".
    if (filter == QLatin1String("pickup"))
        return *orderType == QLatin1String("pickup") || *orderType == QLatin1String("table");
    return *orderType == filter;
}

std::vector<Order> OrderProvider::filteredOrders() const
{
    std::vector<Order> out;
    for (const Order &o : m_orders) {
        // The three filters must all pass. The status is compared exactly, and only the value
        // "all" switches that filter off.
        if (m_statusFilter != QLatin1String("all") && o.status != m_statusFilter)
            continue;
        if (m_orderTypeFilter && !orderTypeMatches(*m_orderTypeFilter, o.orderType))
            continue;
        // Both sides are optional: an order without a table never equals a set filter and is left
        // out.
        if (m_tableFilter && o.tableId != m_tableFilter)
            continue;
        out.push_back(o);
    }
    // Newest first; orders created at the same moment keep the order in which the snapshot listed
    // them.
    std::stable_sort(out.begin(), out.end(), [](const Order &a, const Order &b) { return a.createdOn > b.createdOn; });
    return out;
}

void OrderProvider::setTableFilter(std::optional<int64_t> tableId)
{
    m_tableFilter = tableId;
    notifyListeners();
}

void OrderProvider::setOrderTypeFilter(std::optional<QString> orderType)
{
    m_orderTypeFilter = std::move(orderType);
    notifyListeners();
}

void OrderProvider::setStatusFilter(const QString &status)
{
    m_statusFilter = status;
    notifyListeners();
}

std::map<QString, int64_t> OrderProvider::allOrderCounts() const
{
    std::map<QString, int64_t> counts;
    // Counts the whole cached list whatever filters are set, and a status no order has gets no
    // entry.
    for (const Order &o : m_orders)
        ++counts[o.status];
    return counts;
}

Json OrderProvider::todayPerformance() const
{
    // The restaurant's day, as the back end's reports count it.
    const Timestamp start = RestaurantDay::startOf(now().localDate());
    const Timestamp end = start.addSeconds(86400);
    int64_t count = 0;
    double sum = 0;
    for (const Order &o : m_orders) {
        // Strictly after midnight, as the dashboard has always counted.
        if (o.createdOn > start && o.createdOn < end) {
            ++count;
            sum += o.totalAmount;
        }
    }
    // The figures appear both at the top level and under "summary". Two orders of 100 and 250 give
    // total_orders 2 and total_final_amount 350 in both places; a day without orders gives zeros.
    const Json figures = {{"total_orders", count}, {"total_final_amount", sum}};
    Json out = figures;
    out["summary"] = figures;
    return out;
}

bool OrderProvider::isOrderLoading(int64_t orderId) const
{
    const auto it = m_loadingOrders.find(orderId);
    // A finished request leaves its entry as false, so the value counts and not just its presence.
    return it != m_loadingOrders.end() && it->second;
}

void OrderProvider::clearError()
{
    m_error.reset();
    notifyListeners();
}

std::optional<OrderTotals> OrderProvider::calculateOrderTotals(int64_t orderId) const
{
    const auto it = std::find_if(m_orders.begin(), m_orders.end(), [orderId](const Order &o) { return o.id == orderId; });
    if (it == m_orders.end())
        return std::nullopt;
    // An order whose items have not arrived yet is calculated with an empty list; only an order
    // that is not listed gives no result.
    return OrderCalculationService::calculateOrderTotals(*it, getOrderItems(orderId));
}

}  // namespace quorvel

/*
 * Turns order events into desktop notifications and passes new orders and new items on to speech.
 * The show functions start a coroutine and return without waiting for it to finish, while callers
 * that need the outcome can await the coroutines themselves. New orders and single items wait
 * behind a zero-delay timer kept per order id, and a later one for the same order replaces the
 * earlier timer. The time of the last notification per order and a start-up count decide what is
 * held back. This state has no locks, so calls belong on the object's own thread.
 */
#include "app/services/notification_service.h"

#include "app/services/freedesktop_notifier.h"
#include "app/services/haptics_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/order_calculations.h"

#include <QCoro/QCoroSignal>

namespace quorvel {

namespace {

Timestamp now() { return Clock::current().now(); }
// Whole milliseconds, with the fraction cut off: 1,999 microseconds give 1. The result is negative
// when the wall clock has been set back since `t`.
int64_t millisSince(Timestamp t) { return (now().micros() - t.micros()) / 1000; }
QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString itemLine(const OrderItem &item)
{
    const QString name = item.productName ? *item.productName : QStringLiteral("Product %1").arg(item.productId);
    // The name goes in last, so a product name that contains something like %1 is not itself taken
    // for a placeholder.
    return QStringLiteral("• %1x %2\n").arg(item.quantity).arg(name);
}

}  // namespace

// Built on the first call and kept until the process ends. Code that needs other collaborators
// uses the public constructor with its own notifier and speech service.
NotificationService &NotificationService::instance()
{
    static NotificationService service(FreedesktopNotifier::instance(), TextToSpeechService::instance());
    return service;
}

NotificationService::NotificationService(DesktopNotifier &notifier, TextToSpeechService &speech, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_speech(speech)
{
}

// ---- texts

QString NotificationService::newOrderTitle(const Order &order) { return QStringLiteral("New Order #%1").arg(order.orderNumber); }

// Customer and table lines appear when the order has them. At most three items are listed: an
// order with five gives "Items: 5", three item lines and "... and 2 more".
QString NotificationService::newOrderBody(const Order &order)
{
    QString body = QStringLiteral("Order #%1\n").arg(order.orderNumber);
    if (order.userName)
        body += QStringLiteral("Customer: %1\n").arg(*order.userName);
    if (order.tableNumber)
        body += QStringLiteral("Table: %1\n").arg(*order.tableNumber);
    body += QStringLiteral("Amount: %1\n").arg(OrderCalculations::getFinalAmountString(order));
    body += QStringLiteral("Status: %1\n").arg(order.status.toUpper());
    if (!order.items.empty()) {
        body += QStringLiteral("Items: %1\n").arg(order.items.size());
        for (size_t i = 0; i < order.items.size() && i < 3; ++i)
            body += itemLine(order.items[i]);
        if (order.items.size() > 3)
            body += QStringLiteral("• ... and %1 more\n").arg(order.items.size() - 3);
    }
    return body;
}

QString NotificationService::newItemsTitle(size_t count)
{
    return count == 1 ? QStringLiteral("New Item Added") : QStringLiteral("%1 New Items Added").arg(count);
}

// Lists every item passed in, without the three-item limit of newOrderBody. The total is the sum
// of these items' line totals, not the amount of the whole order.
QString NotificationService::newItemsBody(const std::vector<OrderItem> &items, const Order &order)
{
    QString body = QStringLiteral("Order #%1\nNew items added:\n").arg(order.orderNumber);
    double total = 0;
    for (const auto &item : items) {
        body += itemLine(item);
        total += item.lineTotal;
    }
    if (order.tableNumber)
        body += QStringLiteral("Table: %1\n").arg(*order.tableNumber);
    body += QStringLiteral("Total: %1\n").arg(Money::rupeesFixed(total, 2));
    return body;
}

// Items 4 and 9 of order 7 give "new_items:4,9:7".
QString NotificationService::newItemsPayload(const std::vector<OrderItem> &items, const Order &order)
{
    QStringList ids;
    for (const auto &item : items)
        ids << QString::number(item.id);
    return QStringLiteral("new_items:%1:%2").arg(ids.join(QLatin1Char(','))).arg(order.id);
}

QString NotificationService::statusBody(const QString &orderId, const std::optional<QString> &userName,
                                        const QString &previousStatus, const QString &newStatus)
{
    QString body = QStringLiteral("Order #%1\n").arg(orderId);
    if (userName)
        body += QStringLiteral("Customer: %1\n").arg(*userName);
    body += QStringLiteral("Status changed:\n");
    // Both texts are filled in by one arg call, so a percent sign in the first status cannot be
    // mistaken for the second placeholder.
    body += QStringLiteral("%1 → %2\n").arg(previousStatus.toUpper(), newStatus.toUpper());
    return body;
}

// Rests on the order's status alone; its age plays no part.
bool NotificationService::isOrderRecentEnoughToAnnounce(const Order &order) { return !order.isTerminal(); }

// ---- set-up

QCoro::Task<void> NotificationService::initialize()
{
    if (m_initialized)
        co_return;
    // A second caller waits for the set-up already running instead of starting another one. The
    // flag is raised before the first wait below, so callers arriving meanwhile end up here.
    if (m_initializing) {
        co_await qCoro(this, &NotificationService::initializationFinished);
        co_return;
    }
    m_initializing = true;
    if (!m_notifierInitialized) {
        try {
            co_await m_notifier.initialize();
        } catch (const std::exception &e) {
            log::error(QStringLiteral("Desktop notifications could not be set up: %1").arg(describe(e)));
        }
        // Set after a failure too, so that a broken desktop service does not keep the rest from
        // starting. safeShow clears it and sets the notifier up again when the notifier reports
        // that it is not initialized.
        m_notifierInitialized = true;
    }
    // Speech is not set up here: a till may never need it in a run, and the
    // start-up need not load the speech library. The first announcement, or
    // the voice settings page, connects on the speech thread (milliseconds).
    m_initialized = true;
    // The start-up phase is measured from this moment, not from the construction of the service.
    m_initializedAt = now();
    m_initializing = false;
    // Emitted after the flags are set, because the callers resumed by it check m_initialized next.
    emit initializationFinished();
}

QCoro::Task<void> NotificationService::ensureNotifierInitialized()
{
    if (m_notifierInitialized)
        co_return;
    // An exception leaves the flag false and reaches the caller, so the next call tries again.
    co_await m_notifier.initialize();
    m_notifierInitialized = true;
}

// Shows a notification and, if the notifier says it was never initialized, sets it up and tries
// once more. Other notifier errors from the first attempt, and a failed set-up, reach the caller;
// a failure of the second attempt is logged and the coroutine ends normally.
QCoro::Task<void> NotificationService::safeShow(int id, QString title, QString body, QString payload)
{
    try {
        co_await m_notifier.show(id, title, body, payload);
        co_return;
    } catch (const NotifierError &e) {
        // The missing set-up is recognized by its message text, so this phrase must stay in step
        // with the notifier's wording.
        if (!QString::fromUtf8(e.what()).contains(QStringLiteral("must be initialized before use")))
            throw;
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block.
    m_notifierInitialized = false;
    co_await ensureNotifierInitialized();
    try {
        co_await m_notifier.show(id, title, body, payload);
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Desktop notification %1 failed again after setting up: %2").arg(id).arg(describe(e)));
    }
}

// Has a side effect: the first call more than 5 s after set-up ends the start-up phase for good.
// Until then the first three notifications pass, with counts 0, 1 and 2, and a count of 3 holds
// the next one back.
bool NotificationService::shouldSkipStartupNotification()
{
    if (m_initializedAt && millisSince(*m_initializedAt) > kStartupPhaseMillis) {
        m_startupPhase = false;
        return false;
    }
    return m_startupCount >= kStartupLimit;
}

bool NotificationService::isInCooldownPeriod(int64_t orderId) const
{
    const auto last = m_lastNotification.find(orderId);
    return last != m_lastNotification.end() && millisSince(last->second) < 0;
}

// ---- new orders

void NotificationService::showNewOrderNotification(const Order &order)
{
    // The coroutine takes its order by value, so it keeps its own copy after this function has
    // returned and the caller's reference is gone.
    QCoro::connect(logged(newOrder(order), QStringLiteral("Desktop order notification error: ")), this, [] {});
}

// Decides between showing and merely speaking an order. A scheduled order is both shown and spoken
// later by sendOrderNotification; one held back is spoken here if it is still active, and
// otherwise nothing happens.
QCoro::Task<void> NotificationService::newOrder(Order order)
{
    if (!m_initialized)
        co_await initialize();
    if (!m_initialized)
        co_return;
    if (auto pending = m_pendingOrders.find(order.id); pending != m_pendingOrders.end()) {
        if (pending->second) {
            // Stopped at once because deleteLater takes effect in a later pass of the event loop,
            // and the zero-delay timer could fire before that with the old order data.
            pending->second->stop();
            pending->second->deleteLater();
        }
        m_pendingOrders.erase(pending);
    }
    const bool active = isOrderRecentEnoughToAnnounce(order);
    bool scheduled = true;
    // Order matters: an inactive order is ruled out first, without consulting the start-up limit.
    if (m_startupPhase && (!active || shouldSkipStartupNotification()))
        scheduled = false;
    if (isInCooldownPeriod(order.id))
        scheduled = false;
    if (scheduled) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        // The guard turns null when the timer is deleted, so neither the map nor the coroutine is
        // left with a dangling pointer.
        QPointer<QTimer> guard(timer);
        connect(timer, &QTimer::timeout, this, [this, order, guard] {
            QCoro::connect(runPendingOrder(order, guard), this, [] {});
        });
        m_pendingOrders[order.id] = guard;
        timer->start(0);
        co_return;
    }
    if (active)
        co_await m_speech.announceNewOrder(order);
}

// Takes the order and timer by value: the timer and the lambda holding the originals may be
// destroyed while this coroutine waits.
QCoro::Task<void> NotificationService::runPendingOrder(Order order, QPointer<QTimer> timer)
{
    co_await sendOrderNotification(order);
    const auto entry = m_pendingOrders.find(order.id);
    // A newer hand-over of the same order may have put its own timer in the map during the wait.
    // That entry must stay, or the next hand-over could not find and replace it.
    if (entry != m_pendingOrders.end() && entry->second == timer)
        m_pendingOrders.erase(entry);
    if (timer)
        timer->deleteLater();
}

QCoro::Task<void> NotificationService::sendOrderNotification(Order order)
{
    if (!m_initialized)
        co_return;
    co_await HapticsService::instance().notificationReceived();
    // A notification that cannot be shown must not silence the order.
    try {
        // The offset keeps the kinds of notification for one order apart: order 7 uses 1007 here
        // and 2007 for its new items.
        co_await safeShow(static_cast<int>(order.id + 1000), newOrderTitle(order), newOrderBody(order),
                          QStringLiteral("new_order:%1").arg(order.id));
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Desktop order notification error: %1").arg(describe(e)));
    }
    // Recorded before the announcement, which may wait seconds for speech to
    // be set up: the start-up limit and the quiet windows count this order now.
    m_lastNotification[order.id] = now();
    // Reached after a failed show as well, so failed attempts use up the start-up limit too.
    if (m_startupPhase)
        ++m_startupCount;
    if (isOrderRecentEnoughToAnnounce(order))
        co_await m_speech.announceNewOrder(order);
}

// ---- new items

void NotificationService::showNewItemsNotification(const std::vector<OrderItem> &items, const Order &order)
{
    QCoro::connect(logged(newItems(items, order), QStringLiteral("Desktop item notification error: ")), this, [] {});
}

QCoro::Task<void> NotificationService::newItems(std::vector<OrderItem> items, Order order)
{
    if (!m_initialized)
        co_await initialize();
    if (!m_initialized || items.empty())
        co_return;
    // Items arriving less than 10 s after the order's last recorded notification are dropped,
    // neither shown nor spoken: after one at 12:00:00, items at 12:00:09 are dropped and items at
    // 12:00:10 pass.
    if (const auto last = m_lastNotification.find(order.id);
        last != m_lastNotification.end() && millisSince(last->second) < kNewItemsQuietMillis)
        co_return;
    co_await showItems(std::move(items), std::move(order));
}

QCoro::Task<void> NotificationService::showItems(std::vector<OrderItem> items, Order order)
{
    // Holds the failure until speech is done, since nothing can be awaited inside the catch block.
    std::exception_ptr failure;
    try {
        co_await safeShow(static_cast<int>(order.id + 2000), newItemsTitle(items.size()), newItemsBody(items, order),
                          newItemsPayload(items, order));
    } catch (...) {
        failure = std::current_exception();
    }
    // Spoken even when the notification failed; the failure still reaches the caller.
    if (isOrderRecentEnoughToAnnounce(order))
        co_await m_speech.announceNewItems(items, order);
    if (failure)
        std::rethrow_exception(failure);
}

// Collects single items per order and restarts the order's timer each time. Three items added in
// one turn of the event loop thus give one notification, "3 New Items Added".
QCoro::Task<void> NotificationService::newItem(OrderItem item, Order order)
{
    if (!m_initialized)
        co_await initialize();
    if (!m_initialized)
        co_return;
    // Queued before the start-up check, so an item held back there stays in the list and goes out
    // with the order's next batch.
    m_pendingItems[order.id].push_back(item);
    if (m_startupPhase && (!isOrderRecentEnoughToAnnounce(order) || shouldSkipStartupNotification()))
        co_return;
    if (auto pending = m_pendingBatches.find(order.id); pending != m_pendingBatches.end()) {
        if (pending->second) {
            pending->second->stop();
            pending->second->deleteLater();
        }
        m_pendingBatches.erase(pending);
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    QPointer<QTimer> guard(timer);
    connect(timer, &QTimer::timeout, this, [this, order, guard] {
        QCoro::connect(runPendingBatch(order, guard), this, [] {});
    });
    m_pendingBatches[order.id] = guard;
    timer->start(0);
}

QCoro::Task<void> NotificationService::runPendingBatch(Order order, QPointer<QTimer> timer)
{
    // Caught here because the timer's lambda starts this coroutine without the logged wrapper and
    // has no caller to receive the failure.
    try {
        co_await sendBatchedItemNotification(order.id, order);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Desktop item notification error: %1").arg(describe(e)));
    }
    const auto entry = m_pendingBatches.find(order.id);
    if (entry != m_pendingBatches.end() && entry->second == timer)
        m_pendingBatches.erase(entry);
    if (timer)
        timer->deleteLater();
}

QCoro::Task<void> NotificationService::sendBatchedItemNotification(int64_t orderId, Order order)
{
    const auto pending = m_pendingItems.find(orderId);
    if (pending == m_pendingItems.end() || pending->second.empty())
        co_return;
    // The list is taken out before the first wait, so items that arrive while this batch is being
    // shown or spoken start a new list and are not lost or repeated.
    std::vector<OrderItem> items = std::move(pending->second);
    m_pendingItems.erase(pending);
    if (isInCooldownPeriod(orderId))
        co_return;
    // Recorded before showing, whose announcement may wait for speech set-up.
    m_lastNotification[orderId] = now();
    std::exception_ptr failure;
    try {
        co_await showItems(items, order);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- status changes

void NotificationService::showStatusUpdateNotification(const QString &orderId, const QString &previousStatus,
                                                       const QString &newStatus, const std::optional<QString> &userName)
{
    QCoro::connect(logged(statusUpdate(orderId, previousStatus, newStatus, userName),
                          QStringLiteral("Desktop status notification error: ")),
                   this, [] {});
}

QCoro::Task<void> NotificationService::statusUpdate(QString orderId, QString previousStatus, QString newStatus,
                                                    std::optional<QString> userName)
{
    if (!m_initialized)
        co_await initialize();
    if (!m_initialized)
        co_return;
    const QString body = statusBody(orderId, userName, previousStatus, newStatus);
    bool ok = false;
    // The id arrives as text and must be a decimal number that fits an int: "7" gives notification
    // 3007, while "12a" or an empty text throws before anything is shown.
    const int number = orderId.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(("Invalid order id: " + orderId).toStdString());
    co_await safeShow(number + 3000, QStringLiteral("📋 Order Status Updated"), body,
                      QStringLiteral("status_update:%1:%2").arg(orderId, newStatus));
}

// ---- the settings page's actions

QCoro::Task<void> NotificationService::cancelAllNotifications() { co_await m_notifier.cancelAll(); }

QCoro::Task<void> NotificationService::testIOSNotifications()
{
    if (!m_initialized)
        co_await initialize();
    // Calls the notifier directly rather than through safeShow, which may log a failure without
    // passing it on; here the person testing needs to learn of it.
    co_await m_notifier.show(kTestNotificationId, QStringLiteral("Test Notification"),
                             QStringLiteral("This is a test notification for iOS. If you can see this, notifications are working correctly!"),
                             QStringLiteral("test_notification"));
}

// Turns a failed task into a log line. The task may already have run up to its first wait when it
// gets here; an exception it threw is kept and surfaces at the co_await.
QCoro::Task<void> NotificationService::logged(QCoro::Task<void> task, QString prefix)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        log::error(prefix + describe(e));
    }
}

}  // namespace quorvel

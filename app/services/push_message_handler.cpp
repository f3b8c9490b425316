/*
 * Turns push messages into announcements for a signed-in user and keeps the same message or order
 * from being announced twice within a time window. handle checks the login, sometimes clears old
 * marks, tests for a duplicate, stores new marks and then lets dispatch choose the announcement by
 * the message's type. The marks are times kept in the storage manager under two key prefixes, one
 * for message ids and one for order ids. Payload values are expected as text: a value of another
 * kind throws, while text that does not parse mostly falls back to a default. Failures end in a
 * log line and do not reach the caller.
 */
#include "app/services/push_message_handler.h"

#include "app/services/unified_announcement_service.h"
#include "app/utils/clock.h"
#include "app/utils/json_decode.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

#include <cmath>

namespace quorvel {

namespace {

int64_t nowMillis() { return Clock::current().now().millis(); }

// A data value read as text: nullopt when absent; a value that is not text
// fails the whole read.
std::optional<QString> text(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end())
        return std::nullopt;
    if (!it->is_string())
        throw PushPayloadError(std::string("push data value \"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

// Spaces around the number are accepted, but the rest must be a whole number that fits 64 bits: "
// 12 " gives 12, while "12.5", "12a" and empty text give nullopt.
std::optional<int64_t> integerOf(const QString &value)
{
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(n) : std::nullopt;
}

std::optional<double> decimalOf(const QString &value)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The fallback covers both an absent key and text that is not an integer. A value that is not text
// still throws from text().
int64_t integerOr(const Json &data, const char *key, int64_t fallback)
{
    const auto value = text(data, key);
    return value ? integerOf(*value).value_or(fallback) : fallback;
}

double decimalOr(const Json &data, const char *key, double fallback)
{
    const auto value = text(data, key);
    return value ? decimalOf(*value).value_or(fallback) : fallback;
}

std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}

// "Its text" of an item object's value: a string as it stands, any other
// JSON value as it is written.
QString textOfValue(const Json &value)
{
    // Writing other values as JSON lets one parser serve both forms: the number 3 and the string
    // "3" both reach integerOf as 3.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Absent and null differ here: a missing key gives nullopt, while an explicit null is not a string
// and throws.
std::optional<QString> objectText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (!it->is_string())
        throw PushPayloadError(std::string("item value \"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

// Stricter than the quantity and price fields of the same object: the value must be a JSON
// integer, so "7" in quotes throws where 7 is accepted.
int64_t objectInteger(const Json &object, const char *key, int64_t fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number_integer())
        throw PushPayloadError(std::string("item value \"") + key + "\" is not an integer");
    return it->get<int64_t>();
}

OrderItem itemFromObject(const Json &object, int position, int64_t orderId, const std::optional<QString> &user, Timestamp now)
{
    if (!object.is_object())
        throw PushPayloadError("an entry of \"items\" is not an object");
    OrderItem item;
    // The next key is tried only when the one before is absent. An empty product_name therefore
    // wins over a filled name and is kept as it is.
    std::optional<QString> name = objectText(object, "product_name");
    if (!name)
        name = objectText(object, "name");
    if (!name)
        name = objectText(object, "title");
    item.productName = name.value_or(QStringLiteral("Unknown Item"));
    // The entry's position, counted from 1, stands in for missing ids, so items without ids in one
    // list still get different numbers.
    item.id = objectInteger(object, "id", position);
    item.productId = objectInteger(object, "product_id", position);
    item.orderId = orderId;
    item.userId = user;
    item.user = user;
    item.status = objectText(object, "status").value_or(QStringLiteral("placed"));
    const auto quantity = object.find("quantity");
    // A quantity of 3 or "3" gives 3. One that is absent or not whole, such as 2.5, gives 1.
    item.quantity = quantity == object.end() ? 1 : integerOf(textOfValue(*quantity)).value_or(1);
    const auto decimal = [&](const char *key) {
        const auto it = object.find(key);
        return it == object.end() ? 0.0 : decimalOf(textOfValue(*it)).value_or(0.0);
    };
    item.unitPrice = decimal("unit_price");
    item.gst = decimal("gst");
    item.lineTotal = decimal("line_total");
    item.notes = objectText(object, "notes").value_or(QString());
    item.createdOn = now;
    item.updatedOn = now;
    return item;
}

OrderItem plainItem(int64_t id, int64_t orderId, int64_t productId, const QString &name, const std::optional<QString> &user, Timestamp now)
{
    OrderItem item;
    item.id = id;
    item.orderId = orderId;
    item.productId = productId;
    item.productName = name;
    item.userId = user;
    item.user = user;
    item.status = QStringLiteral("placed");
    item.quantity = 1;
    item.createdOn = now;
    item.updatedOn = now;
    return item;
}

// Gives empty text for a missing type or one that is not a string, without throwing. dispatch then
// treats the message as a generic one.
QString typeOf(const PushMessage &message)
{
    const auto it = message.data.find("type");
    return it != message.data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

PushMessageHandler::PushMessageHandler(StorageManager &store, UnifiedAnnouncementService &announcements)
    : m_store(store), m_announcements(announcements)
{
}

// The message is taken by value so that the coroutine owns it across its waits, even when the
// caller's copy is gone.
QCoro::Task<void> PushMessageHandler::handle(PushMessage message)
{
    try {
        if (!isUserAuthenticated())
            co_return;
        const QString id = message.messageId.value_or(QString());
        // Cleanup walks all stored marks, so it is tied to the last character of the id: ids
        // ending in 0 or 5 trigger it, about one in five if the last digits are evenly spread. A
        // message without an id does not.
        if (id.endsWith(QLatin1Char('0')) || id.endsWith(QLatin1Char('5')))
            co_await cleanupOldMarks();
        if (isDuplicate(message))
            co_return;
        // The marks are stored before the announcement starts, so a second delivery that arrives
        // while the first is being announced is already seen as a duplicate. In turn, a message
        // whose announcement fails is not tried again within the window.
        co_await markProcessed(message);
        // The move comes last because markProcessed works on a reference to message and has to be
        // finished first.
        co_await dispatch(std::move(message));
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Push message dropped: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool PushMessageHandler::isUserAuthenticated() const
{
    const auto token = m_store.getToken();
    return token && !token->isEmpty();
}

QString PushMessageHandler::processedKey(const PushMessage &message)
{
    const QString id = message.messageId.value_or(QString());
    // Messages without an id share one mark, so a second one within the window counts as a
    // duplicate of the first.
    return kProcessedPrefix + (id.isEmpty() ? QStringLiteral("unknown") : id);
}

// A second mark for new orders, since the same order can arrive under different message ids. It
// exists only when order_id is non-empty text; in other cases duplicates are judged by the message
// id alone.
std::optional<QString> PushMessageHandler::newOrderKey(const PushMessage &message)
{
    if (typeOf(message) != QStringLiteral("new_order"))
        return std::nullopt;
    const auto it = message.data.find("order_id");
    if (it == message.data.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return kOrderProcessedPrefix + QString::fromStdString(it->get<std::string>());
}

QCoro::Task<void> PushMessageHandler::cleanupOldMarks()
{
    const int64_t now = nowMillis();
    // The keys are collected into a list first, so removing marks does not disturb the loop.
    const QStringList keys = m_store.keysWithPrefix(kProcessedPrefix) + m_store.keysWithPrefix(kOrderProcessedPrefix);
    for (const QString &key : keys) {
        const auto at = m_store.getInt(key);
        if (!at) {
            log::warning(QStringLiteral("Push message mark %1 is not a time; cleanup stopped").arg(key));
            co_return;
        }
        // Only marks older than the window go. isDuplicate ignores a mark as soon as its age
        // reaches the window, so a mark that is removed here could no longer suppress anything.
        // The first failure ends the pass, and the marks that remain wait for a later one.
        if (now - *at > kDuplicateWindowMillis && !co_await m_store.removeKey(key)) {
            log::warning(QStringLiteral("Push message mark %1 could not be removed; cleanup stopped").arg(key));
            co_return;
        }
    }
}

bool PushMessageHandler::isDuplicate(const PushMessage &message) const
{
    const int64_t now = nowMillis();
    const QString key = processedKey(message);
    if (m_store.containsKey(key)) {
        const auto at = m_store.getInt(key);
        // A mark that does not hold an integer cannot be dated, so the message counts as new.
        if (!at)
            return false;
        if (now - *at < kDuplicateWindowMillis)
            return true;
    }
    // Reached when the message id is new or its mark is too old; a fresh order mark is then enough
    // to suppress the message.
    if (const auto orderKey = newOrderKey(message)) {
        const auto at = m_store.getInt(*orderKey);
        if (at && now - *at < kDuplicateWindowMillis)
            return true;
    }
    return false;
}

QCoro::Task<void> PushMessageHandler::markProcessed(const PushMessage &message)
{
    const int64_t now = nowMillis();
    // A mark that cannot be stored is only logged: the message is still announced, and a repeat of
    // it may be announced as well.
    if (!co_await m_store.saveInt(processedKey(message), now))
        log::warning(QStringLiteral("Push message mark could not be stored"));
    if (const auto orderKey = newOrderKey(message)) {
        if (!co_await m_store.saveInt(*orderKey, now))
            log::warning(QStringLiteral("Push message order mark could not be stored"));
    }
}

// Has its own catch, so a failed announcement or an unreadable payload is logged apart from
// failures in the duplicate handling. If initialize throws, nothing is announced.
QCoro::Task<void> PushMessageHandler::dispatch(PushMessage message)
{
    try {
        co_await m_announcements.initialize();
        const QString type = typeOf(message);
        const Json &data = message.data;
        if (type == QStringLiteral("new_order")) {
            co_await m_announcements.announceNewOrder(orderFromMessage(message));
        } else if (type == QStringLiteral("new_item")) {
            const auto orderId = integerOf(text(data, "order_id").value_or(QString()));
            const QString name = text(data, "item_name").value_or(QString());
            // Without a numeric order id and a name there is nothing to say, so the message ends
            // here; a missing item id only becomes 0.
            if (!orderId || name.isEmpty())
                co_return;
            const int64_t itemId = integerOf(text(data, "item_id").value_or(QString())).value_or(0);
            std::vector<OrderItem> items;
            items.push_back(plainItem(itemId, *orderId, itemId, name, std::nullopt, Clock::current().now()));
            Order order = orderFromMessage(message);
            co_await m_announcements.announceNewItems(std::move(items), std::move(order));
        } else if (type == QStringLiteral("status_update")) {
            const QString orderId = text(data, "order_id").value_or(QString());
            const QString status = text(data, "status").value_or(QString());
            if (!orderId.isEmpty() && !status.isEmpty())
                co_await m_announcements.announceStatusUpdate(orderId, status);
        } else {
            // Unknown and missing types end up here. The title is spoken when there is one, and
            // the body only when there is no title; a message with data alone stays silent.
            const std::optional<QString> spoken = message.hasNotification ? (message.title ? message.title : message.body) : std::nullopt;
            if (spoken && !spoken->isEmpty())
                co_await m_announcements.announceGeneric(*spoken);
        }
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Push message could not be announced: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Builds an order from flat text values, with the items taken from one of three sources: a JSON
// list in "items", the notification body of a new order, or the single item described by the
// top-level keys. Missing amounts become 0 and both times are the moment of reading, not the time
// the order was placed.
Order PushMessageHandler::orderFromMessage(const PushMessage &message)
{
    const Json &data = message.data;
    const Timestamp now = Clock::current().now();
    const int64_t orderId = integerOr(data, "order_id", 0);
    const std::optional<QString> user = nonEmpty(text(data, "user_id"));
    std::vector<OrderItem> items;

    const auto itemsEntry = data.find("items");
    // "items" counts only as text that holds JSON; a real array inside the payload falls through
    // to the other sources.
    if (itemsEntry != data.end() && itemsEntry->is_string()) {
        try {
            const Json list = decodeJson(QByteArray::fromStdString(itemsEntry->get<std::string>()));
            if (!list.is_array())
                throw PushPayloadError("\"items\" is not a list");
            int position = 0;
            for (const Json &object : list)
                items.push_back(itemFromObject(object, ++position, orderId, user, now));
        } catch (const std::exception &) {
            // Any bad entry ends the list. Entries read before it stay in items, and the flat
            // item, if the payload names one, is added after them.
            addSingleItem(data, items);
        }
    } else if (typeOf(message) == QStringLiteral("new_order") && message.hasNotification && message.body) {
        const QString name = itemNameFromNotificationBody(*message.body);
        if (!name.isEmpty())
            items.push_back(plainItem(1, orderId, 1, name, user, now));
        else
            addSingleItem(data, items);
    } else {
        addSingleItem(data, items);
    }

    Order order;
    order.id = orderId;
    const auto number = text(data, "order_number");
    // An order number that is absent or not numeric, such as "A-17", is replaced by the order id.
    order.orderNumber = (number ? integerOf(*number) : std::nullopt).value_or(orderId);
    order.organizationId = integerOr(data, "organization_id", 0);
    order.userName = user;
    const auto table = text(data, "table_id");
    // Two cases are kept apart: no table_id gives table 0, while a table_id that is not a number
    // gives no table at all.
    order.tableId = table ? integerOf(*table) : std::optional<int64_t>(0);
    order.status = text(data, "status").value_or(QStringLiteral("placed"));
    order.totalAmount = decimalOr(data, "total_amount", 0);
    order.discount = decimalOr(data, "discount", 0);
    order.taxAmount = decimalOr(data, "tax_amount", 0);
    order.finalAmount = decimalOr(data, "final_amount", 0);
    order.deliveryCharge = 0;
    order.usedCredits = integerOr(data, "used_credits", 0);
    order.earnedCredits = integerOr(data, "earned_credits", 0);
    order.createdOn = now;
    order.updatedOn = now;
    order.items = std::move(items);
    return order;
}

// Adds at most one item and leaves the list alone when no name is found. It throws on values that
// are not text; even from the catch in orderFromMessage that ends the whole order, and dispatch
// logs it.
void PushMessageHandler::addSingleItem(const Json &data, std::vector<OrderItem> &items)
{
    std::optional<QString> name;
    for (const char *key : {"item_name", "product_name", "name", "title"}) {
        name = text(data, key);
        // The first key that is present ends the search, even with empty text, and an empty name
        // then means no item.
        if (name)
            break;
    }
    if (!name || name->isEmpty())
        return;
    // Decides only the default id: 0 for a new_item message, the same as dispatch uses there, and
    // 1 for the rest.
    const bool newItem = [&] {
        const auto type = text(data, "type");
        return type && *type == QStringLiteral("new_item");
    }();
    const Timestamp now = Clock::current().now();
    OrderItem item = plainItem(integerOr(data, "item_id", newItem ? 0 : 1), integerOr(data, "order_id", 0),
                               integerOr(data, "product_id", 1), *name, nonEmpty(text(data, "user_id")), now);
    item.status = text(data, "status").value_or(QStringLiteral("placed"));
    item.quantity = integerOr(data, "quantity", 1);
    item.unitPrice = decimalOr(data, "unit_price", 0);
    const auto gst = text(data, "gst");
    // An absent gst means 0, while a gst that is present but unreadable counts as 5.0.
    item.gst = gst ? decimalOf(*gst).value_or(5.0) : 0.0;
    item.lineTotal = decimalOr(data, "line_total", 0);
    item.notes = text(data, "notes").value_or(QString());
    items.push_back(std::move(item));
}

QString PushMessageHandler::itemNameFromNotificationBody(const QString &body)
{
    const qsizetype bullet = body.indexOf(QStringLiteral("•"));
    // A bullet takes precedence over the other separators, and everything after the first one is
    // the name: "New order • Tea • Cake" gives "Tea • Cake".
    if (bullet >= 0)
        return body.mid(bullet + 1).trimmed();
    // The separators are tried in this order, wherever they stand in the text: "Table 4: Tea -
    // large" gives "large", because the dash is looked for before the colon. When nothing follows
    // a separator, the next one is tried.
    for (const QChar separator : {QLatin1Char('-'), QLatin1Char(':'), QLatin1Char('|')}) {
        const qsizetype at = body.indexOf(separator);
        if (at < 0)
            continue;
        const QString name = body.mid(at + 1).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

}  // namespace quorvel

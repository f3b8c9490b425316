#pragma once

#include "app/models/order.h"
#include "app/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvel {

class StorageManager;
class UnifiedAnnouncementService;

// One push message as a push client would hand it over: an optional id, the
// data payload (text values) and an optional notification part.
struct PushMessage {
    std::optional<QString> messageId;
    Json data = Json::object();
    bool hasNotification = false;
    std::optional<QString> title;
    std::optional<QString> body;
};

// A data value that must be text is not.
class PushPayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns one push message into announcements: only while someone is signed
// in, each message at most once in 5 minutes (by its id, and new orders also
// by their order id, with the marks kept in the preference store so that
// later runs share them), then handed by type to the unified announcements.
// The payload reader builds the order and its items from the message's data.
class PushMessageHandler {
public:
    static constexpr int64_t kDuplicateWindowMillis = 5 * 60 * 1000;
    static inline const QString kProcessedPrefix = QStringLiteral("fcm_processed_");
    static inline const QString kOrderProcessedPrefix = QStringLiteral("fcm_order_processed_");

    PushMessageHandler(StorageManager &store, UnifiedAnnouncementService &announcements);

    // The whole handling of one message; never throws.
    QCoro::Task<void> handle(PushMessage message);

    // The steps, each never throwing.
    bool isUserAuthenticated() const;
    // Removes marks older than 5 minutes; stops at the first mark it cannot read or remove.
    QCoro::Task<void> cleanupOldMarks();
    bool isDuplicate(const PushMessage &message) const;
    QCoro::Task<void> markProcessed(const PushMessage &message);
    QCoro::Task<void> dispatch(PushMessage message);

    // The order of a message; throws PushPayloadError when a value read as
    // text is not text.
    static Order orderFromMessage(const PushMessage &message);
    // The item name after "•", else after the first of "-", ":", "|" that
    // gives one; empty when none does.
    static QString itemNameFromNotificationBody(const QString &body);
    // Appends at most one item built from the data's own keys.
    static void addSingleItem(const Json &data, std::vector<OrderItem> &items);

private:
    static QString processedKey(const PushMessage &message);
    static std::optional<QString> newOrderKey(const PushMessage &message);

    StorageManager &m_store;
    UnifiedAnnouncementService &m_announcements;
};

}  // namespace quorvel

// The push-message handler and its payload reader, over a preference store of
// the test's own and the real announcement services with recording ends.
#include "app/services/fcm_service.h"
#include "app/services/notification_service.h"
#include "app/services/push_message_handler.h"
#include "app/services/text_to_speech_service.h"
#include "app/services/unified_announcement_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Milliseconds since the epoch. The handler fixture moves on by 6000 before a test body starts, so
// marks made without a further advance read kStart + 6000.
constexpr int64_t kStart = 1'700'000'000'000;

PushMessage message(std::optional<QString> id, Json data, std::optional<QString> title = std::nullopt,
                    std::optional<QString> body = std::nullopt)
{
    PushMessage m;
    m.messageId = std::move(id);
    m.data = std::move(data);
    // Presence decides, not content: an empty title or body still counts as a notification, and a
    // data-only message has neither.
    m.hasNotification = title || body;
    m.title = std::move(title);
    m.body = std::move(body);
    return m;
}

// The values are all strings, as in real push data, and there is no "items" list, so the order's
// single item comes from item_name.
Json newOrderData(const char *orderId, const char *itemName = "Tea")
{
    return Json{{"type", "new_order"}, {"order_id", orderId}, {"item_name", itemName}, {"status", "placed"}};
}

// The real services are chained from the handler down to two recorders: the handler calls the
// announcements, which use the notifications and speech, and these end in notifier and engine.
// Each service is declared after the objects it is given, and that order must be kept because
// members are built in it.
class PushHandlerTest : public ::testing::Test {
protected:
    PushHandlerTest()
        : clock(Timestamp::fromMillis(kStart)),
          store(makeScratchDir(QStringLiteral("push")), false),
          speech(engine, store),
          notifications(notifier, speech),
          announcements(notifications, speech),
          handler(store, announcements)
    {
        // The store must be open before signIn() writes to it, and the sign-in has to be there
        // before a message is handled, or the handler ignores it.
        runVoid(store.initialize());
        signIn();
        // Past the notifications' start-up phase, so every order is shown.
        runVoid(announcements.initialize());
        advance(6000);
    }
    // Kept apart from the constructor because the signed-out test clears the store and then signs
    // in again.
    void signIn()
    {
        auto t = [&]() -> QCoro::Task<void> {
            co_await store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"), QStringLiteral("token"), 1);
        };
        runVoid(t());
    }
    void handle(PushMessage m)
    {
        // Waiting for the handler is not enough by itself: events it left queued are run next, so
        // that the recorders are complete when a test looks at them.
        runVoid(handler.handle(std::move(m)));
        drainEvents();
    }
    // Beyond speech's 2 s gap and the notifications' quiet windows.
    void advance(int64_t ms) { clock.clock().advanceMillis(ms); }
    // Tells whether a mark exists, whatever its time. Tests that care about the time compare
    // getInt() with the expected value.
    bool hasMark(const QString &key) { return store.getInt(key).has_value(); }

    ScopedTestClock clock;
    StorageManager store;
    RecordingNotifier notifier;
    RecordingSpeechEngine engine;
    TextToSpeechService speech;
    NotificationService notifications;
    UnifiedAnnouncementService announcements;
    PushMessageHandler handler;
};

}  // namespace

// The separators have a rank: the bullet goes before "-", and "-" before ":" and "|". With "Table
// 4 -: Lassi" the cut is therefore at the dash and the colon stays in the name. A body without a
// separator gives an empty name.
TEST(PushPayload, ItemNameFromNotificationBody)
{
    const struct {
        const char *body;
        const char *name;
    } cases[] = {
        {"New order: Paneer Tikka", "Paneer Tikka"},
        {"Order • Masala Dosa - Large", "Masala Dosa - Large"},  // the bullet comes first
        {"Order •  ", ""},                                        // a bullet with nothing after it
        {"Table 4 - ", ""},                                        // empty after "-", nothing after ":" or "|"
        {"Table 4 - | Lassi", "| Lassi"},                         // "-" gives a name, trimmed
        {"Table 4 -: Lassi", ": Lassi"},
        {"Order |  Vada Pav ", "Vada Pav"},
        {"New order", ""},
    };
    // The texts hold a bullet, which is outside Latin-1, so both sides are read as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(PushMessageHandler::itemNameFromNotificationBody(QString::fromUtf8(c.body)), QString::fromUtf8(c.name)) << c.body;
}

TEST(PushPayload, OrderFromMessage)
{
    ScopedTestClock clock(Timestamp::fromMillis(kStart));
    struct Case {
        const char *name;
        PushMessage message;
        std::vector<std::pair<QString, int64_t>> items;  // name, quantity
        // Taken from order_number when it is there, so 7 wins over order_id 12. Otherwise the
        // order_id is read as a number, and "x" becomes 0.
        int64_t orderNumber;
    };
    // A quantity of 2.5 is not rounded but counts as 1. An items list is read up to its first bad
    // element: Bun's id "x" ends it, Tea stays, and the item_name of the data is then added as a
    // second item.
    const Case cases[] = {
        {"items list, numeric quantity", message(QStringLiteral("1"), {{"type", "new_order"}, {"order_id", "12"}, {"items", R"([{"name":"Tea","quantity":2}])"}}),
         {{QStringLiteral("Tea"), 2}}, 12},
        {"fractional quantity", message(QStringLiteral("1"), {{"type", "new_order"}, {"order_id", "12"}, {"items", R"([{"name":"Tea","quantity":2.5}])"}}),
         {{QStringLiteral("Tea"), 1}}, 12},
        {"invalid items JSON falls back to the data's item",
         message(QStringLiteral("1"), {{"type", "new_order"}, {"order_id", "12"}, {"order_number", "7"}, {"items", "[{"}, {"item_name", "Lassi"}, {"quantity", "3"}}),
         {{QStringLiteral("Lassi"), 3}}, 7},
        {"a bad element keeps the ones before it",
         message(QStringLiteral("1"), {{"type", "new_order"}, {"order_id", "12"}, {"items", R"([{"name":"Tea"},{"name":"Bun","id":"x"}])"}, {"item_name", "Lassi"}}),
         {{QStringLiteral("Tea"), 1}, {QStringLiteral("Lassi"), 1}}, 12},
        {"name from the notification body", message(QStringLiteral("1"), {{"type", "new_order"}, {"order_id", "12"}}, QStringLiteral("New order"), QStringLiteral("New order: Paneer Tikka")),
         {{QStringLiteral("Paneer Tikka"), 1}}, 12},
        {"no name anywhere", message(QStringLiteral("1"), {{"type", "status_update"}, {"order_id", "x"}}), {}, 0},
        {"unnamed item object", message(QStringLiteral("1"), {{"order_id", "3"}, {"items", R"([{"quantity":"4"}])"}}), {{QStringLiteral("Unknown Item"), 4}}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Order o = PushMessageHandler::orderFromMessage(c.message);
        // Stops the case on a wrong count, since the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(o.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(o.items[i].productName.value_or(QString()), c.items[i].first);
            EXPECT_EQ(o.items[i].quantity, c.items[i].second);
            // Holds for items from the list and for the one built from the data alike.
            EXPECT_EQ(o.items[i].orderId, o.id);
        }
        EXPECT_EQ(o.orderNumber, c.orderNumber);
        // None of the cases carries a status, so this is the default, even for the status_update
        // message.
        EXPECT_EQ(o.status, QStringLiteral("placed"));
    }
}

TEST(PushPayload, DefaultsOfOneItemAndOfTheOrder)
{
    ScopedTestClock clock(Timestamp::fromMillis(kStart));
    // From the list: ids are positions; from the data: the payload's defaults.
    const Order listed = PushMessageHandler::orderFromMessage(
        message(std::nullopt, {{"order_id", "5"}, {"items", R"([{"name":"Tea"},{"name":"Bun","id":9,"unit_price":"12.5","gst":5}])"}}));
    ASSERT_EQ(listed.items.size(), 2u);
    // Without an id, an item takes its position counted from 1. The productId is the position too
    // and does not follow a given id: Bun has id 9 but productId 2.
    EXPECT_EQ(listed.items[0].id, 1);
    EXPECT_EQ(listed.items[0].productId, 1);
    EXPECT_EQ(listed.items[1].id, 9);
    EXPECT_EQ(listed.items[1].productId, 2);
    // Inside the items list a number may come as text, as here, or as a JSON number, as gst does.
    EXPECT_DOUBLE_EQ(listed.items[1].unitPrice, 12.5);
    EXPECT_DOUBLE_EQ(listed.items[1].gst, 5);

    std::vector<OrderItem> items;
    // Items are appended to the caller's list. A gst that cannot be read counts as 5, and a
    // missing id as 1; the new_item below, which has neither, gets 0 for both.
    PushMessageHandler::addSingleItem({{"item_name", "Tea"}, {"gst", "abc"}}, items);
    PushMessageHandler::addSingleItem({{"item_name", "Tea"}, {"type", "new_item"}}, items);
    PushMessageHandler::addSingleItem({{"item_name", ""}, {"name", "Bun"}}, items);  // the first present name is empty
    // Two and not three: an empty item_name ends the search for a name, so the "Bun" under the
    // next key is not used and nothing is added.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].gst, 5);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_DOUBLE_EQ(items[1].gst, 0);
    EXPECT_EQ(items[1].id, 0);

    const Order order = PushMessageHandler::orderFromMessage(message(
        std::nullopt, {{"order_id", "8"}, {"table_id", "T4"}, {"final_amount", "nan"}, {"total_amount", "150.50"}, {"user_id", "Asha"}}));
    // A table_id that is present but not a number leaves the order without a table, whereas a
    // missing one gives table 0, as checked below.
    EXPECT_FALSE(order.tableId.has_value());
    // "nan" would pass a plain text-to-double conversion. It becomes 0 here, and the total amount
    // does not stand in for it.
    EXPECT_DOUBLE_EQ(order.finalAmount, 0);
    EXPECT_DOUBLE_EQ(order.totalAmount, 150.5);
    EXPECT_EQ(order.userName.value_or(QString()), QStringLiteral("Asha"));
    EXPECT_EQ(PushMessageHandler::orderFromMessage(message(std::nullopt, {{"order_id", "8"}})).tableId, std::optional<int64_t>(0));
    // Push data is text; a number where text is read fails the whole build.
    EXPECT_THROW(PushMessageHandler::orderFromMessage(message(std::nullopt, {{"order_id", 8}})), PushPayloadError);
}

TEST_F(PushHandlerTest, NewOrderIsAnnouncedOnceWithinFiveMinutes)
{
    handle(message(QStringLiteral("m1"), newOrderData("21", "Masala Chai")));
    ASSERT_EQ(notifier.shown.size(), 1u);
    // Orders and status changes have separate ranges of notification ids: order 21 gives 1021, and
    // a status change of order 12 gives 3012 in a later test.
    EXPECT_EQ(notifier.shown[0].id, 1021);
    EXPECT_EQ(notifier.shown[0].title, QStringLiteral("New Order #21"));
    EXPECT_TRUE(notifier.shown[0].body.contains(QStringLiteral("• 1x Masala Chai\n")));
    EXPECT_EQ(engine.spoken.size(), 1);
    EXPECT_EQ(store.getInt(QStringLiteral("fcm_processed_m1")), std::optional<int64_t>(kStart + 6000));
    EXPECT_EQ(store.getInt(QStringLiteral("fcm_order_processed_21")), std::optional<int64_t>(kStart + 6000));

    // The same id, and another id for the same order, within 5 minutes.
    advance(60'000);
    // This one is dropped by its message id. The next has a new id and is dropped by the mark of
    // order 21.
    handle(message(QStringLiteral("m1"), newOrderData("21")));
    handle(message(QStringLiteral("m2"), newOrderData("21")));
    EXPECT_EQ(notifier.shown.size(), 1u);
    // A dropped duplicate does not refresh the marks.
    EXPECT_EQ(store.getInt(QStringLiteral("fcm_processed_m1")), std::optional<int64_t>(kStart + 6000));
    // The check by order comes before the message's own mark is written, so a duplicate leaves no
    // trace.
    EXPECT_FALSE(hasMark(QStringLiteral("fcm_processed_m2")));

    // Exactly 5 minutes after the first, it is no longer a duplicate.
    advance(240'000);
    // 60,000 + 240,000 ms make exactly 300,000. The message has to get past both marks, its own
    // and the order's, so both must treat 5 minutes as over.
    handle(message(QStringLiteral("m1"), newOrderData("21")));
    EXPECT_EQ(notifier.shown.size(), 2u);
}

TEST_F(PushHandlerTest, NewItemsOfOneOrderAreNotDroppedByOrderAndMessagesWithoutIdShareOneMark)
{
    handle(message(QStringLiteral("a"), {{"type", "new_item"}, {"order_id", "30"}, {"item_id", "4"}, {"item_name", "Samosa"}}));
    // Longer than the 2 s speech gap. Without it the second item would be silent because of the
    // gap, and the test would say nothing about duplicates.
    advance(3000);
    handle(message(QStringLiteral("b"), {{"type", "new_item"}, {"order_id", "30"}, {"item_id", "5"}, {"item_name", "Lassi"}}));
    ASSERT_EQ(engine.spoken.size(), 2);
    // Item names are spoken in lower case.
    EXPECT_TRUE(engine.spoken[1].contains(QStringLiteral("lassi"))) << engine.spoken.join(QLatin1Char('|')).toStdString();
    // A new_item message leaves no mark for its order; with one, the second item of order 30 would
    // have been dropped.
    EXPECT_FALSE(hasMark(QStringLiteral("fcm_order_processed_30")));

    advance(3000);
    handle(message(std::nullopt, {{"type", "promo"}}, QStringLiteral("Weekend offer")));
    advance(3000);
    // Without an id both messages are marked under "unknown", so this one counts as a repeat of
    // the first although its text differs. The advance before it rules out the speech gap as the
    // reason.
    handle(message(std::nullopt, {{"type", "promo"}}, QStringLiteral("Another text")));
    EXPECT_EQ(engine.spoken.size(), 3);
    EXPECT_EQ(engine.spoken[2], QStringLiteral("Weekend offer"));
    EXPECT_TRUE(hasMark(QStringLiteral("fcm_processed_unknown")));
}

TEST_F(PushHandlerTest, DispatchByType)
{
    // A status change without a status is marked but not announced.
    handle(message(QStringLiteral("s1"), {{"type", "status_update"}, {"order_id", "12"}}));
    EXPECT_TRUE(hasMark(QStringLiteral("fcm_processed_s1")));
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(engine.spoken.isEmpty());

    // No advance is needed: the message before it spoke nothing, so no gap is running.
    handle(message(QStringLiteral("s2"), {{"type", "status_update"}, {"order_id", "12"}, {"status", "paid"}}));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].id, 3012);
    // The status is shown in capitals, though it was sent as "paid".
    EXPECT_TRUE(notifier.shown[0].body.contains(QStringLiteral(" → PAID\n")));
    EXPECT_EQ(engine.spoken.size(), 1);

    // A new item of an order whose id is not a number says nothing.
    advance(3000);
    handle(message(QStringLiteral("i1"), {{"type", "new_item"}, {"order_id", "abc"}, {"item_name", "Tea"}}));
    // The 3 s advance rules out the gap, so the silence comes from the order id "abc". As nothing
    // was spoken, the next message can follow at once.
    EXPECT_EQ(engine.spoken.size(), 1);

    // Any other type speaks the title, else the body, and shows nothing.
    handle(message(QStringLiteral("g1"), {}, std::nullopt, QStringLiteral("Kitchen closes at 11")));
    ASSERT_EQ(engine.spoken.size(), 2);
    EXPECT_EQ(engine.spoken[1], QStringLiteral("Kitchen closes at 11"));
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(PushHandlerTest, SignedOutDoesNothingAndCleanupFollowsTheMessageId)
{
    // Clearing the store removes the sign-in along with any marks.
    auto clear = [&]() -> QCoro::Task<void> { co_await store.clearAllData(); };
    runVoid(clear());
    handle(message(QStringLiteral("m5"), newOrderData("40")));
    EXPECT_TRUE(notifier.shown.empty());
    // No mark is left while signed out, so the same message would not be taken for a duplicate
    // after signing in.
    EXPECT_FALSE(hasMark(QStringLiteral("fcm_processed_m5")));

    signIn();
    auto save = [&](QString key, int64_t at) -> QCoro::Task<void> { co_await store.saveInt(key, at); };
    // The clock has not moved since the fixture's advance, so this is the time the handler sees,
    // and the three marks below are 1 ms past, 1 ms past and exactly at the limit.
    const int64_t now = kStart + 6000;
    runVoid(save(QStringLiteral("fcm_processed_old"), now - 300'001));
    runVoid(save(QStringLiteral("fcm_order_processed_77"), now - 300'001));
    runVoid(save(QStringLiteral("fcm_processed_edge"), now - 300'000));

    // An id ending in "7" cleans nothing.
    handle(message(QStringLiteral("x7"), {{"type", "promo"}}, QStringLiteral("Hello")));
    EXPECT_TRUE(hasMark(QStringLiteral("fcm_processed_old")));
    // One ending in "5" removes marks older than 5 minutes; one exactly 5 minutes old stays.
    handle(message(QStringLiteral("x5"), {{"type", "promo"}}, QStringLiteral("Hello again")));
    // The two promos arrive at the same clock time, so the second falls within the speech gap. The
    // marks are handled all the same, and they are what is checked here.
    EXPECT_FALSE(hasMark(QStringLiteral("fcm_processed_old")));
    EXPECT_FALSE(hasMark(QStringLiteral("fcm_order_processed_77")));
    EXPECT_TRUE(hasMark(QStringLiteral("fcm_processed_edge")));
    EXPECT_TRUE(hasMark(QStringLiteral("fcm_processed_x5")));
}

TEST(PushService, ReportsThatPushIsNotAvailableHere)
{
    // A single instance shared by the process, so initialize() leaves it initialized for tests
    // that run later.
    FCMService &service = FCMService::instance();
    runVoid(service.initialize());
    EXPECT_TRUE(service.isInitialized());
    // Being initialized does not mean that push works: a caller has to ask isAvailable() as well.
    EXPECT_FALSE(service.isAvailable());
    EXPECT_EQ(service.availability(), QStringLiteral("Push messages are not available on this platform"));
}

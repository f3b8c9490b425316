// The order notifications' rules: coalescing, the start-up phase, the quiet
// time for new items, the texts and ids, and speech when a show fails.
#include "app/services/notification_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "notify_fakes.h"
#include "notify_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Runs the real service against recording fakes under a test clock. The service is initialized in
// the constructor, so every test begins inside the start-up phase, and time limits are crossed by
// calling advance() instead of waiting.
class NotificationServiceTest : public ::testing::Test {
protected:
    NotificationServiceTest()
        : clock(Timestamp::fromMillis(1'700'000'000'000)),
          store(makeScratchDir(QStringLiteral("notify-service")), false),
          speech(engine, store),
          service(notifier, speech)
    {
        runVoid(store.initialize());
        runVoid(service.initialize());
    }
    void advance(int64_t ms) { clock.clock().advanceMillis(ms); }

    ScopedTestClock clock;
    StorageManager store;
    RecordingNotifier notifier;
    RecordingSpeechEngine engine;
    TextToSpeechService speech;
    NotificationService service;
};

TEST_F(NotificationServiceTest, TwoCallsForOneOrderInOneTurnGiveOneNotificationWithTheLaterData)
{
    Order first = order(5);
    Order second = order(5);
    second.userName = QStringLiteral("Asha");
    // Both copies carry id 5 and are queued before the events are drained. The later one wins,
    // which the customer name set on the second copy shows.
    runVoid(service.newOrder(first));
    runVoid(service.newOrder(second));
    drainEvents();
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_TRUE(notifier.shown[0].body.contains(QStringLiteral("Customer: Asha\n")));
}

TEST_F(NotificationServiceTest, FiveOrdersInOneTurnDuringStartupAreAllShown)
{
    // Five is above the start-up cap of three, yet a batch gathered in one turn is not cut short;
    // the cap holds back orders that come in a later turn.
    for (int id = 1; id <= 5; ++id)
        runVoid(service.newOrder(order(id)));
    drainEvents();
    EXPECT_EQ(notifier.shown.size(), 5u);
}

TEST_F(NotificationServiceTest, StartupCapSpeaksTheFourthOrderAndEndsAfterFiveSeconds)
{
    for (int id = 1; id <= 3; ++id)
        runVoid(service.newOrder(order(id)));
    drainEvents();
    ASSERT_EQ(notifier.shown.size(), 3u);
    EXPECT_EQ(service.startupCount(), 3);
    EXPECT_EQ(engine.spoken.size(), 1);  // the others fell within the speech gap
    // 2.5 seconds is past the gap between announcements but still inside the five-second phase.
    // Order 4 is therefore spoken but not shown.
    advance(2500);
    runVoid(service.newOrder(order(4)));
    drainEvents();
    EXPECT_EQ(notifier.shown.size(), 3u);
    EXPECT_EQ(engine.spoken.size(), 2);
    EXPECT_TRUE(service.inStartupPhase());
    // The total is now 2500 + 2600 = 5100 ms, just past the five seconds.
    advance(2600);
    runVoid(service.newOrder(order(6)));
    drainEvents();
    EXPECT_FALSE(service.inStartupPhase());
    // Order 6 is the fourth notification, not the fifth, because order 4 was never shown; its id
    // is 1000 + 6.
    ASSERT_EQ(notifier.shown.size(), 4u);
    EXPECT_EQ(notifier.shown[3].id, 1006);
}

TEST_F(NotificationServiceTest, PaidOrderIsQuietDuringStartupThenShownButNotSpoken)
{
    runVoid(service.newOrder(order(8, QStringLiteral("Paid"))));
    drainEvents();
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(engine.spoken.isEmpty());
    advance(6000);
    runVoid(service.newOrder(order(9)));  // ends the phase
    drainEvents();
    // Moves past the speech gap after order 9, so the silence of the paid order comes from its
    // status and not from the gap.
    advance(3000);
    // The same paid order is offered again: having been held back during start-up does not count
    // as having been shown.
    runVoid(service.newOrder(order(8, QStringLiteral("Paid"))));
    drainEvents();
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[1].id, 1008);
    EXPECT_EQ(engine.spoken.size(), 1);  // order 9 only
}

TEST_F(NotificationServiceTest, NewItemsWithinTenSecondsOfTheOrderAreQuiet)
{
    runVoid(service.newOrder(order(12)));
    drainEvents();
    const std::vector<OrderItem> items{item(1, QStringLiteral("Naan"), 2, 60)};
    // At 9 seconds the call is still within the quiet time and neither shows nor speaks.
    advance(9000);
    runVoid(service.newItems(items, order(12)));
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(engine.spoken.size(), 1);
    // Brings the total to exactly 10 seconds, which already counts as over.
    advance(1000);
    runVoid(service.newItems(items, order(12)));
    ASSERT_EQ(notifier.shown.size(), 2u);
    // New items use 2000 plus the order id, so they do not replace the order's own notification at
    // 1012.
    EXPECT_EQ(notifier.shown[1].id, 2012);
    EXPECT_EQ(engine.spoken.size(), 2);
}

TEST_F(NotificationServiceTest, AFailedShowStillSpeaksTheOrder)
{
    notifier.failShow = true;
    // Unlike newItems() below, newOrder() does not pass the failed show on to its caller.
    runVoid(service.newOrder(order(21)));
    drainEvents();
    EXPECT_TRUE(notifier.shown.empty());
    ASSERT_EQ(engine.spoken.size(), 1);
    // A failed show still uses up one place of the start-up cap.
    EXPECT_EQ(service.startupCount(), 1);
    // The items path speaks too, and its failure reaches the caller.
    advance(11000);
    EXPECT_THROW(runVoid(service.newItems({item(1, QStringLiteral("Naan"), 1)}, order(21))), NotifierError);
    EXPECT_EQ(engine.spoken.size(), 2);
}

TEST_F(NotificationServiceTest, StatusIdWithALetterFailsBeforeAnythingIsShown)
{
    // The whole id has to be a number: "12a" is refused instead of being read as 12.
    EXPECT_THROW(runVoid(service.statusUpdate(QStringLiteral("12a"), QStringLiteral("placed"), QStringLiteral("paid"), std::nullopt)),
                 std::invalid_argument);
    EXPECT_TRUE(notifier.shown.empty());
    // An empty old status leaves nothing before the arrow. The new status is upper-cased in the
    // body, while the payload keeps it as given.
    runVoid(service.statusUpdate(QStringLiteral("12"), QString(), QStringLiteral("paid"), std::nullopt));
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].id, 3012);
    EXPECT_EQ(notifier.shown[0].title, QStringLiteral("📋 Order Status Updated"));
    EXPECT_EQ(notifier.shown[0].body, QStringLiteral("Order #12\nStatus changed:\n → PAID\n"));
    EXPECT_EQ(notifier.shown[0].payload, QStringLiteral("status_update:12:paid"));
    EXPECT_TRUE(engine.spoken.isEmpty());
}

TEST_F(NotificationServiceTest, SingleItemsOfOneTurnGoOutAsOneBatch)
{
    advance(6000);
    runVoid(service.newOrder(order(30)));  // ends the start-up phase
    drainEvents();
    // Passes the ten quiet seconds after order 30; otherwise its items would be held back.
    advance(11000);
    // The two calls are joined into one notification: the title counts 2 items, and the payload
    // lists the item ids 1,2 before the order id 30.
    runVoid(service.newItem(item(1, QStringLiteral("Tea"), 1, 20), order(30)));
    runVoid(service.newItem(item(2, QStringLiteral("Bun"), 2, 30), order(30)));
    drainEvents();
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[1].title, QStringLiteral("2 New Items Added"));
    EXPECT_EQ(notifier.shown[1].payload, QStringLiteral("new_items:1,2:30"));
}

struct BodyCase {
    const char *name;
    Order order;
    int expectedId;
    QString title;
    QString body;
    QString payload;
};

Order withItems(int64_t id, int count, std::optional<QString> customer, std::optional<QString> table)
{
    Order o = order(id);
    o.userName = std::move(customer);
    o.tableNumber = std::move(table);
    o.totalAmount = 150;
    o.taxAmount = 15;
    for (int i = 1; i <= count; ++i)
        o.items.push_back(item(i, i == 2 ? std::nullopt : std::optional<QString>(QStringLiteral("Dish %1").arg(i)), i, 10.0 * i, 40 + i));
    return o;
}

TEST(NotificationTexts, GoldenNewOrderBodies)
{
    Order golden = order(999);
    golden.userName = QStringLiteral("Test Customer");
    golden.tableId = 5;
    golden.totalAmount = 150;
    golden.taxAmount = 15;
    golden.items.push_back(item(1, QStringLiteral("Test Burger"), 1, 150));
    // The golden order has a table id but no table number, and its body has no Table line. Three
    // of the five items are listed and the remaining 5 - 3 = 2 are counted in the last line. An
    // order without items loses the Items line altogether.
    const std::vector<BodyCase> cases{
        {"golden", golden, 1999, QStringLiteral("New Order #999"),
         QStringLiteral("Order #999\nCustomer: Test Customer\nAmount: ₹165.00\nStatus: PLACED\nItems: 1\n• 1x Test Burger\n"),
         QStringLiteral("new_order:999")},
        {"five items, nameless product", withItems(5, 5, std::nullopt, QStringLiteral("T4")), 1005, QStringLiteral("New Order #5"),
         QStringLiteral("Order #5\nTable: T4\nAmount: ₹165.00\nStatus: PLACED\nItems: 5\n• 1x Dish 1\n• 2x Product 42\n• 3x Dish 3\n"
                        "• ... and 2 more\n"),
         QStringLiteral("new_order:5")},
        {"no items", order(1005), 2005, QStringLiteral("New Order #1005"),
         QStringLiteral("Order #1005\nAmount: ₹0.00\nStatus: PLACED\n"), QStringLiteral("new_order:1005")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.order.id + 1000, c.expectedId);
        EXPECT_EQ(NotificationService::newOrderTitle(c.order), c.title);
        EXPECT_EQ(NotificationService::newOrderBody(c.order), c.body);
    }
    const Order o = withItems(5, 2, std::nullopt, QStringLiteral("T4"));
    // The total adds the item prices, 10 + 20 = 30, without multiplying by quantity, and does not
    // use the order's own 150 + 15.
    EXPECT_EQ(NotificationService::newItemsBody(o.items, o),
              QStringLiteral("Order #5\nNew items added:\n• 1x Dish 1\n• 2x Product 42\nTable: T4\nTotal: ₹30.00\n"));
    // One item takes the singular title without a number.
    EXPECT_EQ(NotificationService::newItemsTitle(1), QStringLiteral("New Item Added"));
}

}  // namespace

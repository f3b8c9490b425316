// A bill whose answer is lost is sold once: the menu screen against the local
// back end over HTTP, with the back end ending (or dropping the connection)
// after it stored the order and before it answered. The cashier is told the
// outcome is unknown, the bill stays, and pressing again sells nothing twice.
#include "app/api/api_client.h"
#include "app/providers/menu_provider.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class BillSavedOnceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        signInClient();
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("pos-once-store")));
        await(StorageManager::instance().initialize());
        await(StorageManager::instance().saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"),
                                                      globalApiClient().token().value_or(QString()), 1));
        sharedBackend().clearFaults();
        menu = std::make_unique<MenuProvider>();
        nav = std::make_unique<Navigator>();
        nav->resize(1300, 800);
        QObject::connect(nav->snackBars(), &SnackBarHost::shown, [this](const QString &m) { snacks << m; });
        screen = new MenuScreen(MenuScreen::Deps{menu.get(), nullptr, nullptr, nullptr}, std::nullopt, std::nullopt);
        nav->push(screen);
        nav->show();
        ASSERT_TRUE(waitUntil([&] { return screen->contentArea()->state() == MenuContentArea::State::Grouped; }));
    }

    void TearDown() override
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
            o->close();
        nav.reset();
        menu.reset();
        if (sharedBackend().isRunning())
            sharedBackend().clearFaults();
    }

    void tapPlus(const char *name)
    {
        MenuContentArea *area = screen->contentArea();
        area->ensureLaidOut();
        int64_t id = 0;
        for (const Product &p : menu->products())
            if (p.productName == QString::fromUtf8(name))
                id = p.id;
        ASSERT_NE(id, 0) << name;
        ASSERT_FALSE(area->tileRect(id).isNull()) << name;
        const QPoint pos = area->addButtonRect(id).center();
        QMouseEvent press(QEvent::MouseButtonPress, pos, area->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &press);
    }

    // Orders the back end holds for today.
    int ordersToday()
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const HttpResult r = sharedBackend().call(
            "GET", QStringLiteral("orders/report/?start_date=%1&end_date=%1").arg(today), nullptr,
            globalApiClient().token().value_or(QString()));
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json().value("total_orders", -1);
    }

    QPushButton *mainButton() { return screen->quickBill()->findChild<QPushButton *>(QStringLiteral("generateBillButton")); }

    bool previewOpen() { return !ModalOverlay::openOverlays(nav.get()).isEmpty(); }

    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<Navigator> nav;
    MenuScreen *screen = nullptr;  // owned by the navigator
    QStringList snacks;
};

}  // namespace

// The back end stores the walk-in bill and dies before it answers (kill -9).
// The cashier is told the outcome is not known and keeps the bill; after the
// restart, pressing again answers with the order already made.
TEST_F(BillSavedOnceTest, BackEndDyingAfterStoringTheBillSellsItOnce)
{
    const int before = ordersToday();
    tapPlus("Masala Chai");
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"die_after_commit", true}, {"times", 1}});
    mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty() && !screen->quickBill()->isBusy(); }, 60000));
    EXPECT_TRUE(snacks.last().startsWith(QStringLiteral("Could not confirm the bill was saved"))) << snacks.last().toStdString();
    EXPECT_FALSE(screen->bill().isEmpty()) << "the bill stays for the retry";
    EXPECT_FALSE(previewOpen());

    ASSERT_TRUE(sharedBackend().restartOnSamePort()) << sharedBackend().startError().toStdString();
    EXPECT_EQ(ordersToday(), before + 1) << "the back end did store the first press";

    mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return previewOpen(); }, 30000)) << snacks.join('\n').toStdString();
    EXPECT_EQ(ordersToday(), before + 1) << "the second press sold the bill again";
    const TestJson sent = requestsTo(QStringLiteral("orders/quick_bill/"), "POST");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0]["headers"].value("idempotency-key", std::string()).empty()) << sent.dump();
}

// The connection is dropped after the bill is stored, with the back end still
// up (a proxy or a network fault). Whatever the network layer does by itself
// (it may send the request again on a fresh connection) and however often the
// cashier presses, one order is made; a changed bill is a new sale.
TEST_F(BillSavedOnceTest, DroppedAnswerAndRepeatedPressesMakeOneOrder)
{
    const int before = ordersToday();
    sharedBackend().clearRequests();
    tapPlus("Masala Chai");
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"drop_after_commit", true}, {"times", 1}});
    for (int press = 0; press < 3 && !previewOpen(); ++press) {
        mainButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !screen->quickBill()->isBusy(); }, 60000));
    }
    ASSERT_TRUE(previewOpen()) << snacks.join('\n').toStdString();
    EXPECT_EQ(ordersToday(), before + 1);
    const TestJson sent = requestsTo(QStringLiteral("orders/quick_bill/"), "POST");
    ASSERT_GE(sent.size(), 2u) << "the bill was sent again after the dropped answer";
    for (const TestJson &r : sent)
        EXPECT_EQ(r["headers"].value("idempotency-key", std::string()),
                  sent[0]["headers"].value("idempotency-key", std::string()))
            << "every send of the same bill carries the same key";
    std::printf("sends of the bill: %zu\n", sent.size());

    // Closing the preview clears the bill: the next, identical bill is a new sale.
    for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
        o->close();
    ASSERT_TRUE(screen->bill().isEmpty());
    tapPlus("Masala Chai");
    mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return previewOpen(); }, 30000)) << snacks.join('\n').toStdString();
    EXPECT_EQ(ordersToday(), before + 2);
}

// Order cards in the signed-in main window, as the cashier meets them on the
// Orders tab at narrow and wide sizes, light and dark: a double click on the
// confirming button of the "Mark Order as Paid" dialog pays the order and
// does nothing to what lay under the dialog; a paid card, a table's order or
// a counter sale, draws its stamp clear of its "Show Payment QR" button.
#include "tests/tour/tour_session.h"

#include "app/screens/main_screen.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/orders_screen.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"

#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct WindowSize {
    int width;
    int height;
    bool dark;
};

void PrintTo(const WindowSize &c, std::ostream *out)
{
    *out << c.width << "x" << c.height << (c.dark ? " dark" : " light");
}

class OrdersWindow : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override
    {
        const QString name = QStringLiteral("orders-window-%1x%2-%3")
                                 .arg(GetParam().width)
                                 .arg(GetParam().height)
                                 .arg(GetParam().dark ? QStringLiteral("dark") : QStringLiteral("light"));
        session = std::make_unique<TourSession>(QSize(GetParam().width, GetParam().height), GetParam().dark, name);
        ASSERT_TRUE(session->start()) << session->why().toStdString();
        // The Orders tab, from the side bar or the bottom bar.
        QWidget *item = nullptr;
        for (QWidget *w : session->mainScreen()->findChildren<QWidget *>(QStringLiteral("navItem_Orders")))
            if (w->isVisible())
                item = w;
        ASSERT_NE(item, nullptr);
        session->click(item);
        ASSERT_TRUE(TourSession::waitFor([&] {
            return (orders = qobject_cast<OrdersScreen *>(session->mainScreen()->currentTabScreen())) != nullptr;
        }));
        ASSERT_TRUE(TourSession::waitFor([&] {
            const auto cards = orders->findChildren<OrderCard *>();
            orderId = cards.isEmpty() ? 0 : cards.first()->data().order.id;
            return card() && card()->isVisible() && !card()->data().items.empty();
        }, 30000)) << "the seeded order does not show";
        TourSession::settle();
    }
    void TearDown() override { session.reset(); }

    OrderCard *card() const { return orderId ? orders->cardFor(orderId) : nullptr; }

    void clickAction(const QString &value)
    {
        const QRect r = card()->actionRect(value);
        ASSERT_FALSE(r.isEmpty()) << "the card has no action " << value.toStdString();
        session->clickAt(card()->mapTo(session->window(), r.center()));
    }

    // Takes the seeded order to "accepted" from its card.
    void accept()
    {
        if (card()->data().order.status == QLatin1String("accepted"))
            return;
        ASSERT_NO_FATAL_FAILURE(clickAction(QStringLiteral("accepted")));
        ASSERT_TRUE(TourSession::waitFor([&] {
            return card() && card()->data().order.status == QLatin1String("accepted") && !card()->data().loading;
        }, 30000)) << "Accept Order did not take";
        TourSession::settle();
    }

    // Opens "Mark Order as Paid" from the card; its confirming button.
    QPushButton *openMarkPaid()
    {
        clickAction(QStringLiteral("paid"));
        QPushButton *confirm = nullptr;
        TourSession::waitFor([&] {
            ModalOverlay *top = session->topOverlay();
            confirm = top ? top->findChild<QPushButton *>(QStringLiteral("serveAllConfirm")) : nullptr;
            return confirm && confirm->isVisible();
        });
        TourSession::settle();
        return confirm;
    }

    // The "COMPLETED" stamp of a paid card without a customer line lies
    // on the card, clear of the "Show Payment QR" button and its text.
    void expectStampClearOfQr(OrderCard *paid, const QString &step)
    {
        SCOPED_TRACE(step.toStdString());
        ASSERT_NE(paid, nullptr);
        ASSERT_EQ(paid->data().order.status, QStringLiteral("paid"));
        ASSERT_FALSE(paid->data().order.userName && !paid->data().order.userName->isEmpty()) << "the order has a customer";
        const QRect qr = paid->qrButtonRect();
        ASSERT_FALSE(qr.isEmpty()) << "a paid order shows no payment QR button";
        const QRect stamp = paid->stampRect();
        ASSERT_FALSE(stamp.isEmpty()) << "a paid order shows no stamp";
        const QRect text = paid->qrButtonTextRect();
        EXPECT_FALSE(stamp.intersects(qr.united(text)))
            << "stamp " << stamp.x() << "," << stamp.y() << " " << stamp.width() << "x" << stamp.height() << " covers the button at "
            << qr.x() << "," << qr.y() << " " << qr.width() << "x" << qr.height() << " on a card " << paid->width() << " wide";
        EXPECT_TRUE(qr.contains(text)) << "the button's text runs out of the button";
        EXPECT_TRUE(paid->rect().contains(stamp)) << "the stamp runs off the card";
        session->grab(step);
    }

    bool onMainScreen() const { return qobject_cast<MainScreen *>(session->navigator()->top()) != nullptr; }

    std::unique_ptr<TourSession> session;
    OrdersScreen *orders = nullptr;
    int64_t orderId = 0;
};

}  // namespace

// The second click of a double click on "Serve & Mark Paid" lands where the
// dialog was, over the order card: it must not open the order's page, and the
// order is paid once.
TEST_P(OrdersWindow, DoubleClickOnMarkPaidPaysAndLeavesTheCardBehindAlone)
{
    ASSERT_NO_FATAL_FAILURE(accept());
    QPushButton *confirm = openMarkPaid();
    ASSERT_NE(confirm, nullptr) << "Mark Order as Paid did not open";
    QWidget *window = session->window();
    const QPoint at = confirm->mapTo(window, confirm->rect().center());
    // Under the button, once the dialog is gone, lies the order card (or the
    // list around it): what the second press would reach.
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    TourSession::settle();
    EXPECT_EQ(session->topOverlay(), nullptr) << "the dialog stayed open";
    ASSERT_TRUE(TourSession::waitFor([&] { return card() && card()->data().order.status == QLatin1String("paid"); }, 30000))
        << "the order was not paid";
    TourSession::settle();
    EXPECT_TRUE(onMainScreen()) << "the second click of the double click went through to what lay under the dialog";

    // A click after the double-click time is the user's own, and is taken.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card()->mapTo(window, QPoint(card()->width() / 2, 12)));
    EXPECT_TRUE(TourSession::waitFor([&] { return !onMainScreen(); }, 5000)) << "a later click on the card did not open it";
}

// A paid order without a customer line: the "COMPLETED" stamp stays clear of
// the payment QR button and of its text, as drawn.
TEST_P(OrdersWindow, CompletedStampLeavesThePaymentQrButtonClear)
{
    ASSERT_NO_FATAL_FAILURE(accept());
    QPushButton *confirm = openMarkPaid();
    ASSERT_NE(confirm, nullptr) << "Mark Order as Paid did not open";
    session->click(confirm);
    ASSERT_TRUE(TourSession::waitFor([&] { return card() && card()->data().order.status == QLatin1String("paid") && !card()->data().loading; }, 30000));
    TourSession::settle();
    expectStampClearOfQr(card(), QStringLiteral("paid-card"));
}

// Counter sales are paid as they are saved and, without a phone number, have
// no customer line: their cards show the stamp clear of the payment QR
// button too, whatever the kind of sale.
TEST_P(OrdersWindow, CompletedStampOfACounterSaleLeavesThePaymentQrButtonClear)
{
    struct Sale {
        const char *step;
        TestJson body;
    };
    const TestJson lines = TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}, TestJson{{"product_id", 2}, {"quantity", 1}}});
    const std::vector<Sale> sales = {
        {"counter-takeaway", {{"items", lines}, {"walk_in", true}, {"order_type", "pickup"}}},
        {"counter-delivery", {{"items", lines}, {"walk_in", true}, {"order_type", "delivery"}, {"delivery_charge", 40}}},
        {"counter-one-line-discounted", {{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 1}}})}, {"walk_in", true},
                                         {"order_type", "pickup"}, {"discount", 5}}},
    };
    for (const Sale &sale : sales) {
        SCOPED_TRACE(sale.step);
        const HttpResult made = session->backend().call("POST", QStringLiteral("orders/quick_bill/"), sale.body, session->token());
        ASSERT_EQ(made.status, 201) << made.body.toStdString();
        const int64_t id = made.json()["order_id"].get<int64_t>();
        OrderCard *paid = nullptr;
        ASSERT_TRUE(TourSession::waitFor([&] {
            paid = orders->cardFor(id);
            return paid && paid->isVisible() && paid->data().order.status == QLatin1String("paid") && !paid->data().items.empty()
                   && paid->data().totals && !paid->data().loading;
        }, 30000)) << "the sale does not show on the Orders tab";
        TourSession::settle();
        expectStampClearOfQr(orders->cardFor(id), QString::fromLatin1(sale.step));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrdersWindow,
                         ::testing::Values(WindowSize{800, 700, false}, WindowSize{800, 700, true}, WindowSize{1366, 768, false},
                                           WindowSize{1366, 768, true}, WindowSize{1920, 1080, false},
                                           WindowSize{1920, 1080, true}));

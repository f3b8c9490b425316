// The table card's gestures in the offscreen platform: the owner's long press
// edits and no tap follows; without a long press, holding and releasing taps.
#include "app/screens/tables/table_card.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>

using namespace quorvel;

namespace {

// Keeps the event loop turning for the whole time, so that timers can fire where the test has no
// condition to wait for.
void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Checks the condition before the deadline, so one that already holds succeeds at once, even with
// a timeout of 0. The short sleep keeps the loop from using a full core.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Delivers the event straight to the widget, at its centre, and returns after it was handled, so a
// test can check the result on the next line. A release reports no buttons held, because Qt leaves
// the button just released out of that state.
void mouse(QWidget *w, QEvent::Type type)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

Table freeTable()
{
    Table t;
    t.id = 3;
    t.tableNumber = QStringLiteral("03");
    t.capacity = 4;
    return t;
}

}  // namespace

TEST(TableCardTest, TheOwnersLongPressEditsAndNoTapFollows)
{
    int taps = 0, edits = 0;
    TableCard::Callbacks cb;
    cb.onNavigateToMenu = [&] { ++taps; };
    cb.onLongPress = [&] { ++edits; };
    TableCard card(freeTable(), cb, QStringLiteral("demo"), nullptr, false);
    card.resize(220, 270);
    card.show();
    mouse(&card, QEvent::MouseButtonPress);
    EXPECT_TRUE(card.isPressed());
    // Returns while the button is still down, so the release that follows comes after the long
    // press has fired.
    ASSERT_TRUE(waitUntil([&] { return edits == 1; }));
    mouse(&card, QEvent::MouseButtonRelease);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(card.isPressed());
    EXPECT_TRUE(card.qrButton());
}

TEST(TableCardTest, WithoutALongPressHoldingAndReleasingIsATap)
{
    int taps = 0;
    TableCard::Callbacks cb;
    cb.onNavigateToMenu = [&] { ++taps; };
    // onLongPress is left unset, which is what makes the long hold below end as an ordinary tap.
    TableCard card(freeTable(), cb, std::nullopt, nullptr, true);
    card.resize(180, 180);
    card.show();
    mouse(&card, QEvent::MouseButtonPress);
    spin(700);  // longer than a long press would take
    mouse(&card, QEvent::MouseButtonRelease);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(card.qrButton());  // no slug: no QR button
    EXPECT_FALSE(card.blinkingDot());
}

TEST(TableCardTest, AnActiveOrderShowsTheDotAndItsButtonsActAlone)
{
    Table t = freeTable();
    t.activeOrderId = 77;
    int orderTaps = 0, edits = 0, prints = 0, menuTaps = 0;
    TableCard::Callbacks cb;
    cb.onOrderTap = [&] { ++orderTaps; };
    cb.onNavigateToMenuWithOrder = [&] { ++edits; };
    cb.onPrintOrder = [&] { ++prints; };
    cb.onNavigateToMenu = [&] { ++menuTaps; };
    TableCard card(t, cb, std::nullopt, nullptr, false);
    card.resize(220, 270);
    card.show();
    EXPECT_TRUE(card.blinkingDot());
    EXPECT_TRUE(card.orderPanelTexts().isEmpty());  // not in the cache: progress
    // Each inner button must run its own callback without the click also counting as a tap on the
    // card, so orderTaps has to be 0 until tap() is called.
    card.editOrderButton()->click();
    card.printButton()->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(orderTaps, 0);
    // With an active order the tap goes to onOrderTap; onNavigateToMenu is set only to show that
    // it is not called.
    card.tap();
    EXPECT_EQ(orderTaps, 1);
    EXPECT_EQ(menuTaps, 0);
}

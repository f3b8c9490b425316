// The bill panel's lines in the signed-in main window, as a cashier works a
// long bill: the list scrolled down, "+" and "−" pressed again and again at
// the same spot with the pointer resting there. Each press changes the line
// the cashier pointed at, the list stays where it was, and a message about
// the bill never lies over the panel's buttons.
#include "app/providers/menu_provider.h"
#include "app/providers/theme_provider.h"
#include "app/screens/pos/bill_details_panel.h"
#include "app/screens/pos/bill_item_card.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/pos/menu_window.h"
#include "tests/providers/provider_test_support.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct PanelCase {
    int width;
    int height;
    bool dark;
};

void PrintTo(const PanelCase &c, std::ostream *os)
{
    *os << c.width << "x" << c.height << (c.dark ? " dark" : " light");
}

class BillPanelLines : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("bill-panel-lines"));
        sharedBackend().clearFaults();
        sharedBackend().clearRequests();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(root, GetParam().width, GetParam().dark));
        root->resize(GetParam().width, GetParam().height);
        ASSERT_NO_FATAL_FAILURE(openMenuTab(*root, menu));
        panel = menu->quickBill();
    }

    void TearDown() override
    {
        if (root) {
            for (ModalOverlay *o : ModalOverlay::openOverlays(root->navigator()->top()))
                o->close();
            if (GetParam().dark)
                await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
        }
        root.reset();
        sharedBackend().clearFaults();
    }

    bool sidebar() const { return panel->layoutMode() == BillLayoutMode::sidebar; }

    // Twelve lines: every product, both portions where there are two, till
    // twelve; each line `quantity` units.
    void fillTwelveLines(int quantity)
    {
        const QList<Product> products = root->scope().get<MenuProvider>().products();
        ASSERT_GE(products.size(), 10u);
        for (const Product &p : products) {
            for (size_t v = 0; v < p.variants.size() && menu->bill().lines().size() < 12; ++v)
                menu->bill().addProduct(p, &p.variants[v], quantity);
        }
        ASSERT_EQ(menu->bill().lines().size(), 12);
        if (!sidebar()) {
            // The folded card opens with a click on its bar.
            QWidget *bar = panel->findChild<QWidget *>(QStringLiteral("quickBillBar"));
            ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
            ASSERT_FALSE(panel->isMinimized());
        }
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The list of lines this layout shows (a column, or the card's strip).
    QScrollArea *lines() const
    {
        return panel->findChild<QScrollArea *>(sidebar() ? QStringLiteral("billLines") : QStringLiteral("billStrip"));
    }
    QScrollBar *bar() const { return sidebar() ? lines()->verticalScrollBar() : lines()->horizontalScrollBar(); }

    // The line's card (tile) as drawn now.
    QWidget *lineWidget(quint64 uid) const
    {
        const QString name = sidebar() ? QStringLiteral("billLineCard") : QStringLiteral("billLineTile");
        for (QWidget *w : lines()->widget()->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w->property("lineUid").value<quint64>() == uid)
                return w;
        return nullptr;
    }

    // The quantities by line.
    std::map<quint64, int> quantities() const
    {
        std::map<quint64, int> out;
        for (const BillLine &l : menu->bill().lines())
            out[l.uid] = l.quantity;
        return out;
    }

    // A press where the pointer rests: on whatever is drawn there now.
    QString pressAt(const QPoint &inWindow)
    {
        QCursor::setPos(root->mapToGlobal(inWindow));
        QWidget *target = root->childAt(inWindow);
        if (!target)
            return {};
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root.get(), inWindow));
        settle();
        return target->objectName();
    }

    std::unique_ptr<RootView> root;
    MenuScreen *menu = nullptr;
    QuickBillDisplay *panel = nullptr;
};

// The list scrolled to its end; a line near the bottom pressed at one spot,
// over and over, a moment apart: only that line changes, and the list stays.
TEST_P(BillPanelLines, RepeatedPressesAtOneSpotChangeTheLinePointedAt)
{
    ASSERT_NO_FATAL_FAILURE(fillTwelveLines(3));
    ASSERT_TRUE(waitUntil([&] { return bar()->maximum() > 0; })) << "twelve lines fit without scrolling";
    bar()->setValue(bar()->maximum());
    settle();
    const int scrolledTo = bar()->value();

    // The last line but one: lines below and above it.
    const BillLine target = menu->bill().lines()[10];
    QWidget *card = lineWidget(target.uid);
    ASSERT_NE(card, nullptr);
    const char *buttonName = sidebar() ? "linePlus" : "tileRemove";
    QPushButton *button = card->findChild<QPushButton *>(QString::fromLatin1(buttonName));
    ASSERT_NE(button, nullptr);
    const QPoint spot = button->mapTo(root.get(), button->rect().center());

    std::map<quint64, int> expected = quantities();
    // The card strip has no "+": its press takes one away; the column's adds one.
    const int step = sidebar() ? 1 : -1;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        EXPECT_EQ(pressAt(spot), QString::fromLatin1(buttonName));
        expected[target.uid] += step;
        EXPECT_EQ(quantities(), expected);
        EXPECT_EQ(bar()->value(), scrolledTo) << "the list moved";
        QTest::qWait(50);  // the cashier's moment between presses
    }

    if (sidebar()) {
        // "−" of the same line: it goes back down, still under the pointer.
        QPushButton *minus = lineWidget(target.uid)->findChild<QPushButton *>(QStringLiteral("lineMinus"));
        const QPoint minusSpot = minus->mapTo(root.get(), minus->rect().center());
        for (int press = 0; press < 4; ++press) {
            SCOPED_TRACE(press);
            EXPECT_EQ(pressAt(minusSpot), QStringLiteral("lineMinus"));
            expected[target.uid] -= 1;
            EXPECT_EQ(quantities(), expected);
            EXPECT_EQ(bar()->value(), scrolledTo);
        }
        ASSERT_EQ(quantities()[target.uid], 1);
    }

    // A line that goes: the list keeps its place (as near as its shorter
    // length allows) and every other line is as it was.
    const QPoint removeSpot = [&] {
        QPushButton *remove = lineWidget(target.uid)->findChild<QPushButton *>(
            QString::fromLatin1(sidebar() ? "lineMinus" : "tileRemove"));
        return remove->mapTo(root.get(), remove->rect().center());
    }();
    while (menu->bill().line(target.uid))
        ASSERT_FALSE(pressAt(removeSpot).isEmpty());
    expected.erase(target.uid);
    EXPECT_EQ(quantities(), expected);
    EXPECT_GT(bar()->value(), 0) << "the list went back to its start";
    EXPECT_EQ(bar()->value(), std::min(scrolledTo, bar()->maximum()));
}

// The same in the bill details dialog, opened with "Order Details": its
// list scrolled to the end, "+" and "−" pressed at one spot a moment apart
// change the line pointed at, and the list stays where it was.
TEST_P(BillPanelLines, DetailsDialogPressesAtOneSpotChangeTheLinePointedAt)
{
    ASSERT_NO_FATAL_FAILURE(fillTwelveLines(1));
    auto *details = panel->findChild<QPushButton *>(QStringLiteral("orderDetailsButton"));
    ASSERT_TRUE(waitUntil([&] { return details->isVisible(); }));
    QTest::mouseClick(details, Qt::LeftButton, {}, details->rect().center());
    BillDetailsPanel *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ModalOverlay *o : ModalOverlay::openOverlays(root->navigator()->top()))
            if ((dialog = o->findChild<BillDetailsPanel *>()))
                return dialog->isVisible();
        return false;
    })) << "Order Details opened no dialog";
    settle();
    QScrollBar *list = dialog->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return list->maximum() > 0; })) << "twelve lines fit without scrolling";
    list->setValue(list->maximum());
    settle();
    const int scrolledTo = list->value();

    // Lines near the bottom, with lines above and below them.
    const QList<BillLine> shown = dialog->shownLines();
    ASSERT_EQ(shown.size(), 12);
    auto spotOf = [&](int index, bool plus) {
        QPushButton *button = plus ? dialog->cards()[index]->addButton() : dialog->cards()[index]->removeButton();
        return button->mapTo(root.get(), button->rect().center());
    };
    struct Press {
        int line;
        bool plus;
    };
    std::map<quint64, int> expected = quantities();
    for (const Press p : {Press{9, true}, Press{9, true}, Press{10, true}, Press{10, true}, Press{10, false}, Press{9, false}}) {
        SCOPED_TRACE(testing::Message() << "line " << p.line << (p.plus ? " +" : " -"));
        const QPoint spot = spotOf(p.line, p.plus);
        EXPECT_EQ(pressAt(spot), QString::fromLatin1(p.plus ? "billItemAdd" : "billItemRemove"));
        expected[shown[p.line].uid] += p.plus ? 1 : -1;
        EXPECT_EQ(quantities(), expected);
        EXPECT_EQ(list->value(), scrolledTo) << "the list moved";
        // The cashier's moment between presses: the pointer rests where it was.
        QTest::qWait(50);
        EXPECT_EQ(spotOf(p.line, p.plus), spot) << "the line moved from under the pointer";
    }
}

// What else changes the bill (a product tapped in the catalogue, a line
// changed in the details dialog) leaves the line under the pointer there.
TEST_P(BillPanelLines, ALineAddedElsewhereLeavesTheLineUnderThePointerInPlace)
{
    ASSERT_NO_FATAL_FAILURE(fillTwelveLines(1));
    ASSERT_TRUE(waitUntil([&] { return bar()->maximum() > 0; }));
    // A line in the middle of the bill, scrolled into sight, under the pointer.
    const quint64 uid = menu->bill().lines()[6].uid;
    QWidget *under = lineWidget(uid);
    ASSERT_NE(under, nullptr);
    bar()->setValue(sidebar() ? under->y() - 30 : under->x() - 30);
    settle();
    QWidget *viewport = lines()->viewport();
    const QPoint before = under->mapTo(viewport, QPoint());
    ASSERT_TRUE(viewport->rect().contains(QRect(before, under->size()).center()));
    QCursor::setPos(under->mapToGlobal(under->rect().center()));

    // The first line goes and a new one comes at the end.
    menu->bill().removeLine(menu->bill().lines().front().uid);
    const Product p = root->scope().get<MenuProvider>().products().back();
    menu->bill().addProduct(p, &p.variants.front(), 1);
    menu->bill().addProduct(p, &p.variants.front(), 1);
    settle();
    ASSERT_NE(lineWidget(uid), nullptr);
    EXPECT_EQ(lineWidget(uid)->mapTo(viewport, QPoint()), before);
}

// A failed save's message stands above the panel's buttons, so that the
// cashier can press again at once.
TEST_P(BillPanelLines, AFailedSaveIsToldAboveTheButtons)
{
    const Product p = root->scope().get<MenuProvider>().products().front();
    menu->bill().addProduct(p, &p.variants.front(), 1);
    if (!sidebar()) {
        QWidget *bar = panel->findChild<QWidget *>(QStringLiteral("quickBillBar"));
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    }
    sharedBackend().addFault({{"path", "orders/quick_bill/"}, {"status", 500}, {"times", 1}});
    auto *save = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); }));
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    SnackBarHost *host = SnackBarHost::of(panel);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return host->isShowing() && host->current()->message.startsWith(QStringLiteral("Error saving order: "));
    }, 30000));
    settle();
    QWidget *message = host->currentWidget();
    ASSERT_NE(message, nullptr);
    const QRect shown(message->mapTo(root.get(), QPoint()), message->size());
    for (const char *name : {"generateBillButton", "orderDetailsButton"}) {
        auto *button = panel->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        const QRect at(button->mapTo(root.get(), QPoint()), button->size());
        EXPECT_FALSE(shown.intersects(at)) << name << " lies under the message";
    }
    // The press it asks for is taken: the bill is saved.
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    EXPECT_TRUE(waitUntil([&] { return !ModalOverlay::openOverlays(root->navigator()->top()).isEmpty(); }, 30000));
}

// A bill with neither phone nor name says whom it is for without empty
// parentheses.
TEST_P(BillPanelLines, ABillWithoutCustomerSaysWalkIn)
{
    const Product p = root->scope().get<MenuProvider>().products().front();
    menu->bill().addProduct(p, &p.variants.front(), 1);
    if (!sidebar()) {
        QWidget *bar = panel->findChild<QWidget *>(QStringLiteral("quickBillBar"));
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    }
    auto *save = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); }));
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    auto *line = panel->findChild<QLabel *>(QStringLiteral("customerText"));
    ASSERT_TRUE(waitUntil([&] { return !line->text().isEmpty() && !panel->isBusy(); }, 30000));
    EXPECT_EQ(line->text(), QStringLiteral("Bill for: Walk-in "));
}

INSTANTIATE_TEST_SUITE_P(Windows, BillPanelLines,
                         ::testing::Values(PanelCase{1366, 768, false}, PanelCase{800, 700, true}),
                         [](const ::testing::TestParamInfo<PanelCase> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height)
                                    + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace

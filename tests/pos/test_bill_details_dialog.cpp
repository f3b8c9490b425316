// The bill details dialog over the menu screen's one Bill: what it shows
// always equals the bill that will be saved, whatever is pressed.
#include "app/models/bill.h"
#include "app/screens/pos/bill_details_dialog.h"
#include "app/screens/pos/bill_details_panel.h"
#include "app/screens/pos/bill_item_card.h"
#include "app/screens/pos/bill_summary.h"
#include "app/screens/pos/swipeable_bill_item_card.h"
#include "app/services/quick_bill_calculation_service.h"
#include "app/theme/app_theme.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

using namespace quorvel;

namespace {

Json variant(int64_t id, const char *label, double price)
{
    return Json{{"id", id}, {"label", label}, {"price", price}, {"discount_price", nullptr}, {"gst_percentage", 5}};
}

Product paneer()
{
    Product p;
    p.id = 1;
    p.productName = QStringLiteral("Paneer Tikka");
    p.foodType = QStringLiteral("veg");
    p.isAvailable = true;
    p.variants = {variant(11, "Half", 60), variant(12, "Full", 110)};
    return p;
}

// The continued order's one line: 2 x Paneer Tikka (Half).
OrderItem continuedItem()
{
    OrderItem item;
    item.id = 900;
    item.orderId = 101;
    item.productId = 11;
    item.productName = QStringLiteral("Paneer Tikka (Half)");
    item.quantity = 2;
    item.unitPrice = 60;
    return item;
}

// What the menu screen does with the dialog's two callbacks.
struct MenuScreen {
    Bill bill;
    BillDetailsDialog::LineAction onAdd = [this](const BillLine &l) { bill.addOneMoreOf(l); };
    BillDetailsDialog::LineAction onRemove = [this](const BillLine &l) { bill.decreaseLine(l.uid); };
};

QStringList texts(const QList<BillLine> &lines)
{
    QStringList out;
    for (const BillLine &l : lines)
        out << QString::number(l.quantity) + (l.isOrderLine() ? QStringLiteral("*") : QString());
    return out;
}

// The cards as the bill's lines would read on them.
QStringList cardTexts(const BillDetailsPanel &panel)
{
    QStringList out;
    for (BillItemCard *card : panel.cards())
        out << card->nameText();
    return out;
}
QStringList expectedCards(const QList<BillLine> &lines)
{
    QStringList out;
    for (const BillLine &l : lines)
        out << QStringLiteral("%1 X %2").arg(l.quantity).arg(l.name);
    return out;
}

class BillDetailsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuickBillCalculationService::setTaxIncludedReader([] { return true; });
        nav.resize(1000, 800);
        nav.show();
        QObject::connect(nav.snackBars(), &SnackBarHost::shown, [this](const QString &m) { snacks << m; });
        // A continued order with one line (2 × Paneer Tikka), then new lines:
        // two variants of that product and a second product.
        menu.bill.loadOrderItems({continuedItem()}, true);
        const Product p = paneer();
        menu.bill.addProduct(p, &p.variants[0], 1);
        menu.bill.addProduct(p, &p.variants[1], 1);
    }
    void TearDown() override { QuickBillCalculationService::setTaxIncludedReader({}); }

    BillDetailsPanel *open(BillDetailsDialog::CancelItem cancel = {})
    {
        if (!cancel)
            cancel = [](int64_t, int64_t) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        ModalOverlay *o = BillDetailsDialog::open(&nav, &menu.bill, menu.onAdd, menu.onRemove, 101, cancel);
        return qobject_cast<BillDetailsPanel *>(o->content());
    }
    ModalOverlay *topOverlay() const
    {
        const auto all = ModalOverlay::openOverlays(&nav);
        return all.isEmpty() ? nullptr : all.back();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    Navigator nav;
    MenuScreen menu;
    QStringList snacks;
};

}  // namespace

TEST_F(BillDetailsDialogTest, TheDialogAndTheMenuBillStayEqualThroughAnySequence)
{
    BillDetailsPanel *panel = open();
    ASSERT_TRUE(panel);
    EXPECT_EQ(texts(panel->shownLines()), (QStringList{"2*", "1", "1"}));
    // The order line at its original quantity can be cancelled but not reduced.
    EXPECT_FALSE(panel->cards()[0]->removeButton());
    EXPECT_TRUE(panel->cards()[0]->cancelButton());
    EXPECT_TRUE(panel->cards()[1]->removeButton());
    EXPECT_FALSE(panel->cards()[1]->cancelButton());

    enum Op { Add, Remove, Cancel };
    // Lines as quantities ("*": a line of the continued order); whatever the
    // bill's merge rules make of a press, the dialog shows exactly that.
    struct Step { Op op; int card; QStringList expected; };
    const std::vector<Step> steps = {
        {Add, 0, {"2*", "1", "1", "1"}},  // the order line never grows: a new line
        {Add, 2, {"2*", "1", "2", "1"}},  // the second variant, not the first line
        {Remove, 1, {"2*", "2", "1"}},
        {Remove, 1, {"2*", "1", "1"}},
        {Add, 0, {"2*", "1", "1", "1"}},
        {Cancel, 0, {"1", "1", "1"}},
        {Remove, 0, {"1", "1"}},
        {Remove, 0, {"1"}},
        {Remove, 0, {}},
    };
    QSet<int64_t> cancelled;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        ASSERT_LT(s.card, int(panel->cards().size())) << "step " << i;
        BillItemCard *card = panel->cards()[s.card];
        if (s.op == Add) {
            card->addButton()->click();
        } else if (s.op == Remove) {
            ASSERT_TRUE(card->removeButton()) << "step " << i;
            card->removeButton()->click();
        } else {
            card->cancelButton()->click();
            ASSERT_TRUE(topOverlay() && topOverlay()->content() != panel) << "step " << i;
            topOverlay()->close(true);
            cancelled.insert(900);
            settle();
        }
        EXPECT_EQ(texts(panel->shownLines()), s.expected) << "step " << i;
        EXPECT_EQ(texts(menu.bill.activeLines(cancelled)), s.expected) << "step " << i;
        EXPECT_EQ(cardTexts(*panel), expectedCards(menu.bill.activeLines(cancelled))) << "step " << i;
    }
    // The cancellation took nothing away from the menu's bill itself: the
    // point-of-sale screen leaves cancelled order lines out.
    EXPECT_EQ(texts(menu.bill.lines()), QStringList{"2*"});
    EXPECT_TRUE(panel->isShowingEmpty());
}

TEST_F(BillDetailsDialogTest, PicturesWhenAskedFor)
{
    const QString shots = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUORVEL_SCREENSHOT_DIR is not set";
    menu.bill.setDiscount(20);
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        AppTheme::apply(AppTheme::build(b));
        for (int width : {800, 1000, 1300}) {
            nav.resize(width, 800);
            open();
            settle();
            nav.grab().save(QStringLiteral("%1/bill-details-%2-%3.png").arg(shots).arg(width).arg(b == Brightness::Dark ? "dark" : "light"));
            topOverlay()->close();
            settle();
        }
    }
}

// A cancelled order line stays out of the bill's count, total and kitchen
// ticket when the dialog is opened again: the cancellation belongs to the
// one bill, not to the dialog that made it.
TEST_F(BillDetailsDialogTest, ACancelledLineStaysOutWhenTheDialogIsOpenedAgain)
{
    BillDetailsPanel *panel = open();
    const QStringList before = panel->summaryTexts();
    EXPECT_DOUBLE_EQ(menu.bill.totals(0).productTotal, 290);  // 2 x 60 + 60 + 110
    panel->cards()[0]->cancelButton()->click();
    topOverlay()->close(true);
    settle();
    EXPECT_EQ(texts(panel->shownLines()), (QStringList{"1", "1"}));
    const QStringList afterCancel = panel->summaryTexts();
    EXPECT_NE(afterCancel, before);
    for (ModalOverlay *o : ModalOverlay::openOverlays(&nav))
        o->close();
    settle();
    ASSERT_TRUE(ModalOverlay::openOverlays(&nav).isEmpty());

    panel = open();
    EXPECT_EQ(texts(panel->shownLines()), (QStringList{"1", "1"}));
    EXPECT_EQ(cardTexts(*panel).size(), 2);
    EXPECT_EQ(panel->summaryTexts(), afterCancel);
    // The menu screen's panel reads the same bill: the line is out there too.
    EXPECT_EQ(texts(menu.bill.activeLines({})), (QStringList{"1", "1"}));
    EXPECT_DOUBLE_EQ(menu.bill.totals(0).productTotal, 170);
    EXPECT_EQ(texts(menu.bill.lines()), (QStringList{"2*", "1", "1"}));  // the line itself stays

    panel->showKitchenTicket();
    ModalOverlay *ticket = topOverlay();
    ASSERT_TRUE(ticket && ticket->content() != panel);
    QStringList quantities;
    for (QLabel *label : ticket->findChildren<QLabel *>(QStringLiteral("itemQty")))
        quantities << label->text();
    EXPECT_EQ(quantities, (QStringList{"1x", "1x"}));

    // A new order loaded into the bill starts with nothing cancelled.
    menu.bill.loadOrderItems({continuedItem()}, true);
    EXPECT_EQ(texts(menu.bill.activeLines({})), QStringList{"2*"});
}

TEST_F(BillDetailsDialogTest, ARefusedCancellationChangesNothingAndSaysWhy)
{
    int calls = 0;
    BillDetailsPanel *panel = open([&](int64_t itemId, int64_t orderId) -> QCoro::Task<std::optional<QString>> {
        ++calls;
        EXPECT_EQ(itemId, 900);
        EXPECT_EQ(orderId, 101);
        co_return QStringLiteral("Invalid status transition");
    });
    const QStringList before = texts(panel->shownLines());

    // A tap outside the confirmation counts as "No".
    panel->cards()[0]->cancelButton()->click();
    topOverlay()->close();
    settle();
    EXPECT_EQ(calls, 0);

    panel->cards()[0]->cancelButton()->click();
    topOverlay()->close(true);
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(texts(panel->shownLines()), before);
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.back(), "Failed to cancel item: Invalid status transition");
}

TEST_F(BillDetailsDialogTest, OrderLinesSwipeOnNarrowWindowsOnly)
{
    for (int width : {900, 901}) {
        nav.resize(width, 800);
        BillDetailsPanel *panel = open();
        EXPECT_EQ(panel->isSwipeable(0), width == 900) << width;
        EXPECT_FALSE(panel->isSwipeable(1)) << width;  // new lines never swipe
        topOverlay()->close();
        settle();
    }
    nav.resize(900, 800);
    BillDetailsPanel *panel = open();
    auto *swipe = qobject_cast<SwipeableBillItemCard *>(panel->cards()[0]->parentWidget());
    ASSERT_TRUE(swipe);
    swipe->dragTo(-30);
    EXPECT_TRUE(swipe->isBandVisible());
    swipe->release();
    EXPECT_FALSE(swipe->isBandVisible());
    EXPECT_EQ(topOverlay()->content(), panel);  // no question
    swipe->dragTo(-500);
    EXPECT_EQ(swipe->offset(), -80);
    swipe->dragTo(-50);
    swipe->release();
    ASSERT_NE(topOverlay()->content(), panel);  // "Cancel Item" asks
    topOverlay()->close();
    settle();
    EXPECT_EQ(panel->shownLines().size(), 3);
}

TEST(BillDetailsPanelTest, AmountsAndSummaryRows)
{
    struct Case { double price; int quantity; const char *text; };
    for (const Case &c : {Case{60, 2, "₹120"}, Case{33.25, 2, "₹66.5"}, Case{0, 3, "₹0"}, Case{1e15, 3, "₹3000000000000000"}}) {
        BillLine l;
        l.price = c.price;
        l.quantity = c.quantity;
        EXPECT_EQ(BillDetailsPanel::amountText(l), QString::fromUtf8(c.text)) << c.price;
    }
    QuickBillTotals t;
    t.subtotal = 200;
    t.tax = 10;
    t.finalAmount = 160;
    t.taxInclusive = false;
    const auto rows = BillSummary::rows(t, 50.5);
    QStringList labels, values;
    for (const auto &[l, v] : rows) {
        labels << l;
        values << v;
    }
    EXPECT_EQ(labels, (QStringList{"Total Amount", "Tax", "Discount", "Final Amount"}));
    EXPECT_EQ(values[2], "-₹51");
    t.taxInclusive = true;
    EXPECT_EQ(BillSummary::rows(t, 0).size(), 2);

    const auto [order, items] = BillDetailsPanel::kitchenTicket({}, t, 0, 1765000000123, Timestamp::fromMicros(0));
    EXPECT_EQ(order.orderNumber, 1765000000123);
    EXPECT_EQ(order.status, "placed");
    EXPECT_TRUE(items.isEmpty());
}

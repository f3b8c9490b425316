// The printing flow as staff use it: the previews, the print button, the
// printer selection sheet, the print service and the printer settings,
// against the private print server (raw queues that write each job to a
// file) and offscreen widgets.

#include "app/models/bill_receipt.h"
#include "app/models/kitchen_ticket.h"
#include "app/screens/printing/bill_preview_dialog.h"
#include "app/screens/printing/kot_preview_dialog.h"
#include "app/screens/printing/printer_action_button.h"
#include "app/screens/printing/printer_selection_bottom_sheet.h"
#include "app/screens/printing/printer_settings_widget.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/print_deadline.h"
#include "app/services/thermal_printer_discovery_service.h"
#include "app/services/thermal_printer_service.h"
#include "app/services/app_lifecycle.h"
#include "app/theme/app_theme.h"
#include "engine/printer_error.h"
#include "engine/printers_plugin.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "cups_queue.h"
#include "escpos_decoder.h"
#include "host/plugins/cups/cups_printers_plugin.h"
#include "run_task.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>

using namespace quorvel;
using quorvel::test::EscPosDecoder;
using quorvel::test::runTask;
using quorvel::test::waitUntil;
using namespace quorvel::test::cups;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString lives in. The two macros keep that true when Qt is built inside a namespace of
// its own. With it a failed EXPECT_EQ on two strings prints their text rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The two bytes ESC @, which reset an ESC/POS printer. The stopped-server test compares whole jobs
// with this value to tell a mere reset from a printed bill.
const QByteArray kReset("\x1B\x40", 2);

// ---- an order with a discount, a Devanagari name and a cancelled line ----

OrderItem line(const QString &name, double unit, qint64 qty, double gst, const QString &status = QStringLiteral("paid"))
{
    // The gst argument is an amount of money for the whole line, not a percentage. Status defaults
    // to "paid", so a test names it just where a cancelled line is wanted.
    OrderItem item;
    item.productName = name;
    item.unitPrice = unit;
    item.quantity = qty;
    item.gst = gst;
    // Tax is added once per line, after the multiplication: 50 x 3 + 7.5 = 157.5, and the first
    // sample item gives 200 x 2 + 20 = 420.
    item.lineTotal = (unit * double(qty)) + gst;
    item.status = status;
    return item;
}

// The totals are typed in by hand and not summed from sampleItems(), so the two functions have to
// be changed together. They agree as 500 + 25 tax - 25 discount = 500, and the printed-bill test
// repeats these figures as literals.
Order sampleOrder()
{
    Order order;
    order.id = 7;
    order.orderNumber = 42;
    order.orderType = QStringLiteral("pickup");
    order.userName = QStringLiteral("Asha");
    order.totalAmount = 500;  // 2 x 200 + 1 x 100
    order.taxAmount = 25;     // 20 + 5
    order.discount = 25;
    order.finalAmount = 500;
    order.createdOn = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(18, 45)));
    return order;
}

// The two paid lines give the 500 and 25 of sampleOrder(). The cancelled Lassi would add 240 and
// 12, so a preview or a ticket that counted it would show different figures.
QList<OrderItem> sampleItems()
{
    return {line(QStringLiteral("Paneer Tikka"), 200, 2, 20), line(QStringLiteral("पनीर टिक्का"), 100, 1, 5),
            line(QStringLiteral("Lassi"), 60, 4, 12, QStringLiteral("Cancelled"))};
}

// ---- the window the screens are shown in ----

class PrintingFlow : public ::testing::Test {
protected:
    // The order matters: storage is pointed at the scratch folder and loaded before a screen is
    // built, so that no test reads or writes real preferences. Each test starts from its own
    // folder.
    void SetUp() override
    {
        Animations::setEnabled(false);
        scratch = quorvel::test::makeScratchDir(QStringLiteral("printing-flow"));
        StorageManager::resetInstance(scratch);
        runTask(StorageManager::instance().initialize());
        window.resize(1000, 800);
        // The navigator is a child of the window and so is freed with it. Nothing resizes it along
        // with the window here, which is why its geometry is set by hand, again in Screenshots.
        nav = new Navigator(&window);
        nav->setGeometry(window.rect());
        root = new QWidget;
        nav->push(root);
        window.show();
        messages.clear();
        // Collects the text of each snack bar shown by the host of `root`. The list is not emptied
        // during a test, so the waiting helpers below also find a message that arrived before they
        // were called.
        QObject::connect(SnackBarHost::of(root), &SnackBarHost::shown, &window, [this](const QString &m) { messages << m; });
    }
    // The plug-in, the attempt limit and the storage instance are shared by the whole process, so
    // they are put back here for the next test. This runs before the window member is destroyed.
    void TearDown() override
    {
        ThermalPrinterDiscoveryService::setPrintersPlugin(nullptr);
        PrintDeadline::setAttemptLimit(std::chrono::seconds(20));
        StorageManager::resetInstance();
    }
    // Connects the print layer to the private print server (skips without it).
    bool usePrintServer()
    {
        // The helper returns false instead of skipping, because GTEST_SKIP leaves just the
        // function it is written in. The test itself has to do the skipping.
        if (serverSocket().isEmpty())
            return false;
        ThermalPrinterDiscoveryService::setPrintersPlugin(std::make_shared<host::CupsPrintersPlugin>(serverSocket()));
        return true;
    }
    bool saw(const QString &message, int timeoutMs = 60000)
    {
        // The whole text has to match. For messages with a variable ending use
        // firstStartingWith().
        return waitUntil([&] { return messages.contains(message); }, timeoutMs);
    }
    QString firstStartingWith(const QString &prefix, int timeoutMs = 60000)
    {
        // The loop does not stop at a match, so when several fitting messages are already listed
        // the latest one is returned. An empty string means that none came within the time.
        QString found;
        waitUntil([&] {
            for (const QString &m : std::as_const(messages))
                if (m.startsWith(prefix))
                    found = m;
            return !found.isEmpty();
        }, timeoutMs);
        return found;
    }
    template <typename T>
    T *waitFor(const QString &name = QString())
    {
        // Searches the whole window at every depth, since sheets and overlays are not necessarily
        // children of `root`. Returns null after 30 seconds, so the caller has to assert before
        // using the pointer.
        T *found = nullptr;
        waitUntil([&] { return (found = name.isEmpty() ? window.findChild<T *>() : window.findChild<T *>(name)) != nullptr; }, 30000);
        return found;
    }
    QString scratch;
    // The window owns the navigator, and the widgets in it go with the window. The plain pointers
    // `nav` and `root` must therefore not be deleted by a test.
    QWidget window;
    Navigator *nav = nullptr;
    QWidget *root = nullptr;
    QStringList messages;
};

QStringList texts(QWidget *w, const QString &name)
{
    // Gives the texts of all labels with this name, one for each row. Tests compare them by
    // position, so rows must be found in the order they are shown. Hidden labels are counted too,
    // so an empty list proves that no such label was created.
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>(name))
        out << l->text();
    return out;
}

QString text(QWidget *w, const QString &name)
{
    auto *l = w->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// ---- the bill preview ----

TEST_F(PrintingFlow, BillPreviewRowsAndTotals)
{
    // Each case carries its own order, lines and check. The check receives the open overlay, so
    // its lookups cannot pick up labels from elsewhere in the window.
    struct Case {
        const char *what;
        QList<OrderItem> items;
        Order order;
        std::function<void(QWidget *)> check;
    };
    // The other orders are copied from this nearly empty one and change just what their case is
    // about. Copies are taken in sequence: `noEarned` starts from `credits` after its cashback
    // values are set.
    Order plain;
    plain.orderNumber = 5;
    // Amounts with paise, to show which rows round: 100.25 + 5.01 = 105.26.
    Order odd = plain;
    odd.totalAmount = 100.25;
    odd.taxAmount = 5.01;
    Order credits = plain;
    // The saving row adds both kinds of cashback: 20 used + 5 earned = 25.
    credits.totalAmount = 300;
    credits.usedCredits = 20;
    credits.earnedCredits = 5;
    // Still has 20 of used cashback, yet its case expects no saving row. It is the earned amount
    // that brings the row up.
    Order noEarned = credits;
    noEarned.earnedCredits = 0;
    Order table = plain;
    table.orderType = QStringLiteral("table");
    table.userName = QStringLiteral("Walk-in");
    Order delivery = plain;
    delivery.orderType = QStringLiteral("delivery");
    delivery.deliveryCharge = 30;

    const std::vector<Case> cases = {
        {"no tax on any line: no TAX column", {line(QStringLiteral("Tea"), 20, 1, 0)}, plain, [](QWidget *w) {
             // Heading and cells are checked separately, since a column dropped from just one of
             // them would shift the remaining columns against each other.
             EXPECT_TRUE(texts(w, QStringLiteral("headTax")).isEmpty());
             EXPECT_TRUE(texts(w, QStringLiteral("itemTax")).isEmpty());
         }},
        {"one taxed line adds the column to every row", {line(QStringLiteral("Tea"), 20, 1, 0), line(QStringLiteral("Cake"), 50, 3, 7.5)}, plain, [](QWidget *w) {
             EXPECT_EQ(texts(w, QStringLiteral("headTax")), QStringList{QStringLiteral("TAX")});
             // The untaxed Tea gets a cell reading ₹0.00 rather than none, so that each row has
             // the same number of cells once the column is there.
             EXPECT_EQ(texts(w, QStringLiteral("itemTax")), (QStringList{QStringLiteral("₹0.00"), QStringLiteral("₹7.50")}));
             // unit price x quantity, not the line total of 157.5
             EXPECT_EQ(texts(w, QStringLiteral("itemAmount")).value(1), QStringLiteral("₹150.00"));
         }},
        {"cancelled lines in any case are hidden", {line(QStringLiteral("Tea"), 20, 1, 0, QStringLiteral("CANCELLED")), line(QStringLiteral("Cake"), 50, 1, 0, QStringLiteral("cancelled")), line(QStringLiteral("Bun"), 10, 1, 0)}, plain, [](QWidget *w) {
             // Covers all upper and all lower case; the sample items add the mixed "Cancelled". A
             // comparison that minds case would let at least one of them through.
             EXPECT_EQ(texts(w, QStringLiteral("itemName")), QStringList{QStringLiteral("Bun")});
         }},
        {"pickup shows DINE IN and the customer", {}, sampleOrder(), [](QWidget *w) {
             // The order type stored as "pickup" is shown to staff as DINE IN, so the badge text
             // cannot be used to find the stored type.
             EXPECT_EQ(text(w, QStringLiteral("orderTypeBadge")), QStringLiteral("DINE IN"));
             EXPECT_EQ(text(w, QStringLiteral("customer")), QStringLiteral("TO: Asha"));
         }},
        {"table badge, no TO line for Walk-in", {}, table, [](QWidget *w) {
             EXPECT_EQ(text(w, QStringLiteral("orderTypeBadge")), QStringLiteral("TABLE"));
             EXPECT_EQ(text(w, QStringLiteral("customer")), QStringLiteral("<none>"));
         }},
        {"no type: no badge", {}, plain, [](QWidget *w) { EXPECT_EQ(text(w, QStringLiteral("orderTypeBadge")), QStringLiteral("<none>")); }},
        {"delivery charge with two decimals", {}, delivery, [](QWidget *w) {
             EXPECT_EQ(text(w, QStringLiteral("orderTypeBadge")), QStringLiteral("DELIVERY"));
             EXPECT_EQ(text(w, QStringLiteral("deliveryValue")), QStringLiteral("₹30.00"));
         }},
        {"cashback rows", {}, credits, [](QWidget *w) {
             // Cashback amounts are shown in whole rupees, unlike the delivery charge, which keeps
             // its two decimals.
             EXPECT_EQ(text(w, QStringLiteral("cashbackUsedValue")), QStringLiteral("-₹20"));
             EXPECT_EQ(text(w, QStringLiteral("cashbackEarnedValue")), QStringLiteral("₹5"));
             EXPECT_EQ(text(w, QStringLiteral("savingLabel")), QStringLiteral("Your Total Saving:"));
             EXPECT_EQ(text(w, QStringLiteral("savingValue")), QStringLiteral("₹25"));
         }},
        {"no saving row without cashback earned", {}, noEarned, [](QWidget *w) { EXPECT_EQ(text(w, QStringLiteral("savingValue")), QStringLiteral("<none>")); }},
        {"totals of 100.25 and 5.01", {}, odd, [](QWidget *w) {
             EXPECT_EQ(text(w, QStringLiteral("subtotalValue")), QStringLiteral("₹100.25"));
             EXPECT_EQ(text(w, QStringLiteral("taxValue")), QStringLiteral("₹5.01"));
             EXPECT_EQ(text(w, QStringLiteral("productTotalValue")), QStringLiteral("₹105.26"));
             // The last row rounds 105.26 to whole rupees, while the three rows above keep their
             // decimals.
             EXPECT_EQ(text(w, QStringLiteral("totalValue")), QStringLiteral("₹105"));
             // This test saves no organization name, so the preview falls back to this
             // placeholder.
             EXPECT_EQ(text(w, QStringLiteral("organizationName")), QStringLiteral("RESTAURANT"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The overlay deletes itself some time after close(). The guarded pointer turns null at
        // that moment, which is what the wait at the end of the loop looks for before the next
        // case opens its dialog.
        QPointer<ModalOverlay> overlay = BillPreviewDialog::open(root, c.order, c.items);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(text(overlay, QStringLiteral("previewTitle")), QStringLiteral("Bill Preview - Order #%1").arg(c.order.orderNumber));
        c.check(overlay);
        overlay->close();
        waitUntil([&] { return overlay.isNull(); });
    }
}

TEST_F(PrintingFlow, PreviewSizesFollowTheWindow)
{
    // Window width, window height and expected preview width. The expected share of the width
    // falls as the window grows: 800 gives 720 (90%), 1000 gives 650 (65%) and 1400 gives 770
    // (55%).
    const std::tuple<int, int, int> bill[] = {{1400, 800, 770}, {1000, 800, 650}, {800, 600, 720}};
    for (const auto &[w, h, expected] : bill) {
        EXPECT_EQ(BillPreviewDialog::sizeFor({w, h}, {}).width(), expected) << w;
        // The height is 90% of the window's, cut to whole pixels: 800 gives 720 and 600 gives 540.
        EXPECT_EQ(BillPreviewDialog::sizeFor({w, h}, {}).height(), int(h * 0.9)) << w;
    }
    // Narrow windows give 90% of their width (600 gives 540, 850 gives 765) and wider ones half
    // (900 gives 450, 1000 gives 500). Half of 1400 would be 700, so 600 shows an upper bound. The
    // pair 850 and 900 holds the change-over between them.
    const std::tuple<int, int, int> kot[] = {{1400, 800, 600}, {1000, 800, 500}, {850, 800, 765}, {900, 800, 450}, {600, 800, 540}};
    for (const auto &[w, h, expected] : kot)
        EXPECT_EQ(KotPreviewDialog::sizeFor({w, h}, {100, 100}).width(), expected) << w;
    // The kitchen preview follows the height of its content within bounds: content of 100 is
    // raised to 300, and content of 5000 is held at 720, 90% of the window's 800.
    EXPECT_EQ(KotPreviewDialog::sizeFor({1000, 800}, {100, 100}).height(), 300);
    EXPECT_EQ(KotPreviewDialog::sizeFor({1000, 800}, {100, 5000}).height(), 720);
}

// ---- the kitchen ticket preview ----

TEST_F(PrintingFlow, KitchenTicketPreviewRowsAndTotal)
{
    // An order number too large for 32 bits. The title check below needs all its digits, so it
    // fails if the number is narrowed on the way.
    Order unsaved;
    unsaved.orderNumber = 1765700000000;
    unsaved.createdOn = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(18, 45)));
    Order named = unsaved;
    named.userName = QStringLiteral("Ravi");
    named.tableNumber = QStringLiteral("T4");
    Order walkIn = unsaved;
    walkIn.userName = QStringLiteral("Walk-in");
    // The expected total counts lines and quantities without the cancelled Rice: 2 items and 2 + 3
    // = 5 qty. With it the line would read 3 items, 9 qty.
    const QList<OrderItem> items{line(QStringLiteral("Dal"), 100, 2, 0), line(QStringLiteral("Roti"), 10, 3, 0),
                                 line(QStringLiteral("Rice"), 80, 4, 0, QStringLiteral("Cancelled"))};
    // An order without a user name and one named "Walk-in" have to show the same customer line.
    // The empty item list has to give a total of zeros rather than no total line.
    struct Case {
        Order order;
        QList<OrderItem> items;
        QString customer, table, total;
    } cases[] = {
        {unsaved, items, QStringLiteral("Customer: Walk-in"), QStringLiteral("<none>"), QStringLiteral("Total: 2 items, 5 qty")},
        {walkIn, {}, QStringLiteral("Customer: Walk-in"), QStringLiteral("<none>"), QStringLiteral("Total: 0 items, 0 qty")},
        {named, items, QStringLiteral("Customer: Ravi"), QStringLiteral("Table: T4"), QStringLiteral("Total: 2 items, 5 qty")},
    };
    for (const Case &c : cases) {
        QPointer<ModalOverlay> overlay = KotPreviewDialog::open(root, c.order, c.items);
        ASSERT_TRUE(overlay);
        EXPECT_EQ(text(overlay, QStringLiteral("customer")), c.customer);
        EXPECT_EQ(text(overlay, QStringLiteral("table")), c.table);
        EXPECT_EQ(text(overlay, QStringLiteral("totalLine")), c.total);
        EXPECT_EQ(text(overlay, QStringLiteral("createdOn")), QStringLiteral("14/12/26 18:45"));
        EXPECT_EQ(text(overlay, QStringLiteral("ticketTitle")), QStringLiteral("KITCHEN ORDER TICKET (#%1)").arg(c.order.orderNumber));
        // The list is compared as a whole, so a "4x" from the cancelled Rice would fail here as
        // well as in the total.
        if (!c.items.isEmpty()) {
            EXPECT_EQ(texts(overlay, QStringLiteral("itemQty")), (QStringList{QStringLiteral("2x"), QStringLiteral("3x")}));
        }
        // The paper carries the table line the preview shows, between the
        // customer and the first item.
        const QStringList paper = EscPosDecoder::readable(EscPosDecoder::decode(
            ThermalPrinterByteGenerator::generateKotBytes(ThermalPrinterService::kitchenTicket(c.order, c.items, std::nullopt))));
        const auto tableLines = paper.filter(QRegularExpression(QStringLiteral("^Table: ")));
        EXPECT_EQ(tableLines.value(0, QStringLiteral("<none>")), c.table);
        EXPECT_LE(tableLines.size(), 1);
        if (!tableLines.isEmpty()) {
            // Returns the position of the first matching paper line. The -1 for no match makes the
            // comparison with the first item fail, since no position is below it.
            auto firstLine = [&](const char *pattern) {
                const QRegularExpression re(QString::fromLatin1(pattern));
                for (qsizetype i = 0; i < paper.size(); ++i)
                    if (re.match(paper[i]).hasMatch())
                        return i;
                // The cast is needed: both returns of the lambda must have the same type, and a
                // plain -1 would be an int.
                return qsizetype(-1);
            };
            const qsizetype table = paper.indexOf(c.table);
            EXPECT_GT(table, firstLine("^Customer: "));
            EXPECT_LT(table, firstLine("^[0-9]+ x "));
        }
        overlay->close();
        waitUntil([&] { return overlay.isNull(); });
    }
}

// The preview shows what the paper shows: the same lines, quantities and
// amounts, and the same totals, for one order.
TEST_F(PrintingFlow, BillPreviewAgreesWithThePrintedBill)
{
    // Holds the clock at one moment, so that nothing generated from the current time depends on
    // when the test runs.
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(18, 45, 29))));
    const Order order = sampleOrder();
    const QList<OrderItem> items = sampleItems();
    // Takes the paper side from the generator without a printer. The next test shows that a queue
    // receives exactly the bytes this same call gives.
    const QByteArray bytes = ThermalPrinterByteGenerator::generateBillBytes(
        ThermalPrinterService::billReceipt(order, items, std::nullopt), ThermalPrinterByteGenerator::organizationFromPreferences(), std::nullopt);
    const QStringList paper = EscPosDecoder::readable(EscPosDecoder::decode(bytes));

    QPointer<ModalOverlay> overlay = BillPreviewDialog::open(root, order, items);
    ASSERT_TRUE(overlay);
    const QStringList names = texts(overlay, QStringLiteral("itemName"));
    const QStringList qtys = texts(overlay, QStringLiteral("itemQty"));
    const QStringList amounts = texts(overlay, QStringLiteral("itemAmount"));
    ASSERT_EQ(names, (QStringList{QStringLiteral("Paneer Tikka"), QStringLiteral("पनीर टिक्का")}));
    // Each preview row appears on paper with the same quantity and amount
    // (paper: whole rupees).
    auto paperRow = [&](int i) {
        // Builds the end of a paper row from the preview's own texts. For 2 x 200 the amount
        // "₹400.00" loses its currency sign and its decimals, and the row has to end in " | Rs400"
        // after the quantity.
        const QString wanted = QStringLiteral(" | %1 | Rs%2").arg(qtys[i], amounts[i].mid(1).section(u'.', 0, 0));
        for (const QString &l : paper)
            if (l.endsWith(wanted))
                return l;
        return QString();
    };
    EXPECT_TRUE(paperRow(0).startsWith(QStringLiteral("Paneer Tikka"))) << paper.join('\n').toStdString();
    // The Devanagari row is looked up by its quantity and amount; how its name appears on paper is
    // not compared here.
    EXPECT_FALSE(paperRow(1).isEmpty()) << paper.join('\n').toStdString();
    EXPECT_FALSE(paper.join('\n').contains(QStringLiteral("Lassi")));
    // Label names in the preview with the complete line expected on paper. The figures follow from
    // the sample order: 500 + 25 = 525, less 25 gives 500.
    const std::pair<const char *, const char *> totals[] = {
        {"subtotalValue", "Subtotal: | Rs500"}, {"taxValue", "Tax: | Rs25"}, {"productTotalValue", "Product Total: | Rs525"},
        {"discountValue", "Discount: | -Rs25"}, {"totalValue", "TOTAL: | Rs500"}};
    for (const auto &[name, printed] : totals) {
        EXPECT_TRUE(paper.contains(QString::fromUtf8(printed))) << printed << "\n" << paper.join('\n').toStdString();
        // Reduces both sides to bare whole numbers: "-₹25.00" becomes 25, and the paper's "-Rs25"
        // is cut after "Rs". The minus sign is therefore judged by the paper line above and not by
        // this comparison.
        const QString shown = text(overlay, QString::fromLatin1(name)).remove(QStringLiteral("₹")).remove(u'-');
        EXPECT_EQ(QString::number(shown.toDouble(), 'f', 0), QString::fromUtf8(printed).section(QStringLiteral("Rs"), 1)) << name;
    }
    overlay->close();
}

// ---- printing through the private print server ----

TEST_F(PrintingFlow, NoDefaultPrinterAsksThenPrintsTheBillAndStoresTheChoice)
{
    if (!usePrintServer())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    // The expected bytes are generated a second time after the print and compared with the entire
    // job. Both have to see the same moment, or a print that crosses a second or a minute could
    // differ.
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(18, 45, 29))));
    const QString queue = makeQueue("BillPick");
    const Order order = sampleOrder();
    const QList<OrderItem> items = sampleItems();

    QPointer<ModalOverlay> preview = BillPreviewDialog::open(root, order, items);
    auto *button = preview->findChild<PrinterActionButton *>();
    ASSERT_TRUE(button);
    // isChecking() alone cannot tell a finished check from one that has not begun, so the wait
    // also asks for the redraws made while the button settles.
    ASSERT_TRUE(waitUntil([&] { return button->redrawCount() >= 3 && !button->isChecking(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Connect"));

    button->click();
    // The click returns before a printer is chosen. The sheet then appears in the running event
    // loop, and the button says "Connecting..." for as long as the choice is open.
    auto *sheet = waitFor<PrinterSelectionBottomSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(button->text(), QStringLiteral("Connecting..."));
    EXPECT_EQ(text(sheet, QStringLiteral("sheetTitle")), QStringLiteral("Select Bill Printer"));
    // Discovery runs in the background after the sheet opens, so the list may be empty at first.
    // Both conditions are needed before a queue is looked up in it.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isDiscovering() && !sheet->printers().isEmpty(); }, 60000));
    for (const DiscoveredThermalPrinter &p : sheet->printers())
        EXPECT_FALSE(p.name.contains(QStringLiteral("PDF"))) << p.name.toStdString();
    const auto chosen = std::find_if(sheet->printers().begin(), sheet->printers().end(), [&](const auto &p) { return p.name == queue; });
    ASSERT_NE(chosen, sheet->printers().end());
    // Marks the printer in the sheet; nothing is printed until the select button is pressed.
    sheet->selectPrinter(*chosen);
    sheet->findChild<QPushButton *>(QStringLiteral("selectButton"))->click();

    ASSERT_TRUE(saw(QStringLiteral("Bill printed successfully")));
    const QByteArray expected = ThermalPrinterByteGenerator::generateBillBytes(
        ThermalPrinterService::billReceipt(order, items, std::nullopt), ThermalPrinterByteGenerator::organizationFromPreferences(), std::nullopt);
    EXPECT_TRUE(queueReceived(queue, expected));
    // The printer picked for this one bill also becomes the stored default, so the next bill can
    // go out without asking.
    EXPECT_EQ(StorageManager::instance().getDefaultBillPrinterName(), queue);
    EXPECT_EQ(StorageManager::instance().getDefaultBillPrinterType(), QStringLiteral("usb"));
    EXPECT_TRUE(preview) << "the preview stays open";
    // The check after the print turns the button to its connected look.
    EXPECT_TRUE(waitUntil([&] { return button->text() == QStringLiteral("Print Bill"); }, 60000));
    preview->close();
    // Queues belong to the server and outlive the test, so each test removes its own. Otherwise
    // later discoveries would list it.
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

TEST_F(PrintingFlow, OutcomesOfStoredDefaults)
{
    if (!usePrintServer())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    const QString offline = makeQueue("Off");
    // cupsdisable stops the queue from processing, but it still takes jobs. cupsreject, used for
    // the second queue, turns new jobs away. That is why the first ends in a "queued" message and
    // the second in a failed command.
    ASSERT_TRUE(admin("cupsdisable", {QStringLiteral("-r"), QStringLiteral("switched off"), offline}));
    const QString rejecting = makeQueue("Rej");
    ASSERT_TRUE(admin("cupsreject", {QStringLiteral("-r"), QStringLiteral("not accepting"), rejecting}));
    StorageManager &store = StorageManager::instance();

    // A switched-off bill printer: the button prints anyway, the job stays
    // queued and the user reads so.
    runTask(store.saveDefaultBillPrinter(offline, offline, QStringLiteral("usb")));
    QPointer<ModalOverlay> preview = BillPreviewDialog::open(root, sampleOrder(), sampleItems());
    auto *button = preview->findChild<PrinterActionButton *>();
    ASSERT_TRUE(waitUntil([&] { return button->redrawCount() >= 3 && !button->isChecking(); }, 60000));
    // A default is stored, but the check found it switched off, so the button looks as if none
    // were set. The click still goes straight to printing, without a sheet.
    EXPECT_EQ(button->text(), QStringLiteral("Connect"));
    button->click();
    const QString queued = firstStartingWith(QStringLiteral("Failed to print bill: "));
    EXPECT_TRUE(queued.startsWith(QStringLiteral("Failed to print bill: Exception: Print job was queued but printer appears to be offline."))) << queued.toStdString();
    // After a failure the button has to be usable again, so that the cashier can try once more.
    EXPECT_TRUE(waitUntil([&] { return button->text() == QStringLiteral("Connect") && button->isEnabled(); }));
    EXPECT_TRUE(preview);
    preview->close();

    // A kitchen printer that refuses jobs.
    runTask(store.saveDefaultKotPrinter(rejecting, rejecting, QStringLiteral("usb")));
    // Calls the service without a preview or a button: the failure is told through the snack bar
    // of `root` and returned as false.
    EXPECT_FALSE(runTask(ThermalPrinterService::printKot(root, sampleOrder(), sampleItems())));
    EXPECT_TRUE(saw(QStringLiteral("Failed to print KOT: Exception: Print command failed. Printer may be offline or unavailable.")));
    admin("lpadmin", {QStringLiteral("-x"), offline});
    admin("lpadmin", {QStringLiteral("-x"), rejecting});
}

TEST_F(PrintingFlow, ResumingChecksThePrinterOnceAndAnswersTurnTheButtonOn)
{
    if (!usePrintServer())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    const QString queue = makeQueue("Resume");
    runTask(StorageManager::instance().saveDefaultKotPrinter(queue, queue, QStringLiteral("usb")));
    QPointer<ModalOverlay> preview = KotPreviewDialog::open(root, sampleOrder(), sampleItems());
    auto *button = preview->findChild<PrinterActionButton *>();
    // Waits for the check made on opening to end. The counter below is connected after that, so
    // this first check is not part of the count.
    ASSERT_TRUE(waitUntil([&] { return button->text() == QStringLiteral("Print KOT") && !button->isChecking(); }, 60000));
    EXPECT_EQ(button->printerType(), QStringLiteral("usb"));

    // Two resumes while the first check runs: one check.
    int checks = 0;
    QObject::connect(button, &PrinterActionButton::statusChecked, button, [&checks] { ++checks; });
    AppLifecycle::instance().notifyResumed();
    // The check has begun by the time notifyResumed() returns. The second notification therefore
    // surely arrives while it is running.
    EXPECT_TRUE(button->isChecking());
    AppLifecycle::instance().notifyResumed();
    ASSERT_TRUE(waitUntil([&] { return !button->isChecking(); }, 60000));
    // Gives a wrongly started second check time to report itself before the count is read.
    quorvel::test::spin(200);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(button->text(), QStringLiteral("Print KOT"));

    // Closed during a check: nothing more happens to it.
    AppLifecycle::instance().notifyResumed();
    preview->close();
    EXPECT_TRUE(waitUntil([&] { return preview.isNull(); }));
    // Leaves time for the answer of the interrupted check to arrive after the preview is gone. It
    // must neither crash nor show a message.
    quorvel::test::spin(300);
    EXPECT_TRUE(messages.isEmpty());
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

TEST_F(PrintingFlow, IncompleteDefaultFailsBeforeAnyDialog)
{
    // Writes the file directly to get defaults with parts left out: the bill printer has just a
    // name, the kitchen printer a name and an address but no type. Each of these has to count as
    // incomplete.
    QFile prefs(scratch + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"default_bill_printer_name": "Thermal58", "default_kot_printer_name": "Kitchen58", "default_kot_printer_address": "Kitchen58"})");
    prefs.close();
    // The storage set up by the fixture has already read its preferences. A fresh instance on the
    // same folder is needed for the new file to take effect.
    StorageManager::resetInstance(scratch);
    runTask(StorageManager::instance().initialize());
    // A name alone counts as having a default. The service therefore does not ask for a printer
    // but goes on and finds the details incomplete.
    ASSERT_TRUE(StorageManager::instance().hasDefaultBillPrinter());
    EXPECT_FALSE(runTask(ThermalPrinterService::printBill(root, sampleOrder(), sampleItems())));
    EXPECT_TRUE(saw(QStringLiteral("Failed to print bill: Exception: Default Bill printer information is incomplete")));
    EXPECT_FALSE(runTask(ThermalPrinterService::printKot(root, sampleOrder(), sampleItems())));
    EXPECT_TRUE(saw(QStringLiteral("Failed to print KOT: Exception: Default KOT printer information is incomplete")));
    // Neither call may leave a selection sheet or another overlay open.
    EXPECT_TRUE(ModalOverlay::openOverlays(root).isEmpty());
}

TEST_F(PrintingFlow, SettingsSetTheKitchenPrinterAndPrintTheTestPageAndTheTicket)
{
    if (!usePrintServer())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    const QString first = makeQueue("KitA");
    const QString second = makeQueue("KitB");
    auto *screen = new PrinterSettingsWidget;
    nav->push(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && !screen->printers().isEmpty(); }, 60000));
    // Returns a copy, so later changes to the screen's list do not affect it. ADD_FAILURE is used
    // because ASSERT macros need a function returning void; the empty printer then keeps the test
    // running.
    auto find = [&](const QString &name) {
        for (const DiscoveredThermalPrinter &p : screen->printers())
            if (p.name == name)
                return p;
        ADD_FAILURE() << name.toStdString() << " not listed";
        return DiscoveredThermalPrinter{};
    };
    for (const DiscoveredThermalPrinter &p : screen->printers())
        EXPECT_FALSE(p.name.contains(QStringLiteral("PDF"))) << p.name.toStdString();
    const DiscoveredThermalPrinter a = find(first), b = find(second);
    // The port shown is the queue's device address, here the capture folder that makeQueue() gave
    // it.
    EXPECT_EQ(a.port, QStringLiteral("capture:") + captureDir(first));

    // There is one kitchen default at a time: setting the second printer replaces the first, with
    // no removal in between.
    runTask(screen->setKotPrinter(a));
    runTask(screen->setKotPrinter(b));
    EXPECT_FALSE(screen->isKotPrinter(a));
    EXPECT_TRUE(screen->isKotPrinter(b));
    EXPECT_TRUE(saw(second + QStringLiteral(" set as default KOT printer")));
    EXPECT_EQ(StorageManager::instance().getDefaultKotPrinterAddress(), second);

    // Both defaults on one printer; one removal clears both.
    runTask(screen->setBillPrinter(b));
    runTask(screen->clearPrinterSelection(b));
    EXPECT_TRUE(saw(second + QStringLiteral(" removed as default printer")));
    EXPECT_FALSE(StorageManager::instance().hasDefaultKotPrinter());
    EXPECT_FALSE(StorageManager::instance().hasDefaultBillPrinter());

    // Both defaults have just been cleared, so the test page depends solely on the printer passed
    // in.
    runTask(screen->printTestPage(b));
    EXPECT_TRUE(saw(QStringLiteral("Test page sent to ") + second + QStringLiteral(" successfully")));
    const QByteArray testPage = ThermalPrinterByteGenerator::generateTestPageBytes(std::nullopt);
    EXPECT_EQ(EscPosDecoder::readable(EscPosDecoder::decode(testPage)).value(0), QStringLiteral("TEST PRINT"));

    // The kitchen ticket goes to the printer chosen here.
    runTask(screen->setKotPrinter(b));
    EXPECT_TRUE(runTask(ThermalPrinterService::printKot(root, sampleOrder(), sampleItems())));
    EXPECT_TRUE(saw(QStringLiteral("KOT printed successfully")));
    const QByteArray ticket = ThermalPrinterByteGenerator::generateKotBytes(
        ThermalPrinterService::kitchenTicket(sampleOrder(), sampleItems(), std::nullopt));
    EXPECT_TRUE(queueReceived(second, ticket));
    // Two items, as the cancelled Lassi is left off the ticket too.
    EXPECT_TRUE(EscPosDecoder::readable(EscPosDecoder::decode(ticket)).contains(QStringLiteral("Total Items: 2")));
    // The first queue was the default for a moment. It must not receive the ticket once the second
    // has taken its place.
    EXPECT_FALSE(jobsOf(first).contains(ticket));
    nav->pop();
    admin("lpadmin", {QStringLiteral("-x"), first});
    admin("lpadmin", {QStringLiteral("-x"), second});
}

TEST_F(PrintingFlow, SheetClearsTheDefaultAndAsksForAChoice)
{
    // No queue of this name exists and no plug-in is set. The sheet has to work from the stored
    // values alone.
    runTask(StorageManager::instance().saveDefaultKotPrinter(QStringLiteral("Gone"), QStringLiteral("Gone"), QStringLiteral("usb")));
    // Shown directly and not through BottomSheet::show(), so no overlay is there to remove it and
    // the test deletes it at the end.
    auto *sheet = new PrinterSelectionBottomSheet(PrinterSelectionType::kot, {}, root);
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->selectedAddress() == QStringLiteral("Gone") && !sheet->isDiscovering(); }));
    auto *clear = sheet->findChild<QPushButton *>(QStringLiteral("clearDefaultButton"));
    EXPECT_TRUE(clear->isVisible());
    runTask(sheet->clearDefault());
    // Name and address both have to go; an address left behind would be half a default.
    EXPECT_FALSE(StorageManager::instance().hasDefaultKotPrinter());
    EXPECT_FALSE(StorageManager::instance().getDefaultKotPrinterAddress().has_value());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(saw(QStringLiteral("Default KOT printer cleared")));
    // Clearing the default also drops the selection made from it. Saving now finds nothing chosen
    // and asks for a printer instead of storing "Gone" again.
    runTask(sheet->saveAndReturn());
    EXPECT_TRUE(saw(QStringLiteral("Please select a printer")));
    delete sheet;
}

// The print server's own answers, except that a job handed over never
// comes back: a spooler that hangs. (The one place this test stands in for
// the server: a real hang cannot be produced on demand.)
// Prints the sample bill on `printer`; `printed` and `done` tell how it ended.
QCoro::Task<void> printSampleBill(QWidget *root, DiscoveredThermalPrinter printer, bool &printed, bool &done)
{
    // `printer` is taken by value, so the coroutine keeps its own copy while suspended. `printed`
    // and `done` are references and have to outlive the print. `done` is set last: once it is
    // true, `printed` holds its final value.
    printed = co_await ThermalPrinterService::printBill(root, sampleOrder(), sampleItems(), printer);
    done = true;
}

// Listing and properties are passed on to the real plug-in, so finding printers works as usual.
// The test holds a pointer to this object as well and ends the hang itself through `pending`.
class HangingSpooler final : public PrintersPlugin {
public:
    explicit HangingSpooler(std::shared_ptr<PrintersPlugin> real) : m_real(std::move(real)) {}
    QFuture<QStringList> getAvailablePrinters() override { return m_real->getAvailablePrinters(); }
    QFuture<QVariantMap> getPrinterProperties(const QString &name) override { return m_real->getPrinterProperties(name); }
    QFuture<bool> printRawData(const QString &, const QByteArray &, bool) override
    {
        // Marks the future as running without a result, so whoever awaits it stays suspended until
        // the test reports the end. Calls share this one future.
        pending.reportStarted();
        return pending.future();
    }
    QFutureInterface<bool> pending;

private:
    std::shared_ptr<PrintersPlugin> m_real;
};

TEST_F(PrintingFlow, HangingSpoolerLeavesTheWindowAnswering)
{
    if (serverSocket().isEmpty())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    auto spooler = std::make_shared<HangingSpooler>(std::make_shared<host::CupsPrintersPlugin>(serverSocket()));
    ThermalPrinterDiscoveryService::setPrintersPlugin(spooler);
    DiscoveredThermalPrinter printer;
    // The name need not belong to a queue on the server, as the job stops in printRawData().
    printer.name = printer.address = QStringLiteral("Thermal58");

    bool done = false;
    // Starts as true, so the false expected at the end can come from nothing but the finished
    // print.
    bool printed = true;
    auto task = printSampleBill(root, printer, printed, done);
    // While the job hangs the loading dialog is up and the event loop keeps
    // turning: timers fire and a widget repaints.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    // Fifty ticks at 5 ms mean that the event loop kept turning for about a quarter of a second. A
    // print that blocked the main thread would stop the ticks.
    ASSERT_TRUE(waitUntil([&] { return ticks >= 50; }, 60000));
    EXPECT_FALSE(done);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) != nullptr; }));
    QLabel probe(QStringLiteral("still here"), root);
    probe.show();
    // grab() renders the label at once, so a picture proves that widgets still paint during the
    // hang.
    EXPECT_FALSE(probe.grab().isNull());

    // The spooler gives up: the dialog closes and the failure is told.
    spooler->pending.reportResult(false);
    spooler->pending.reportFinished();
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    EXPECT_FALSE(printed);
    EXPECT_FALSE(firstStartingWith(QStringLiteral("Failed to print bill: Exception: ")).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) == nullptr; }));
}

// The private print server stopped (SIGSTOP) for as long as it lives: it
// accepts connections and never answers. Resumed on the way out.
class StoppedPrintServer {
public:
    StoppedPrintServer()
    {
        // The server keeps its process id in a file beside its socket.
        QFile f(QFileInfo(serverSocket()).path() + QStringLiteral("/cupsd.pid"));
        if (f.open(QIODevice::ReadOnly))
            m_pid = QString::fromUtf8(f.readAll()).trimmed().toLongLong();
        // The guard matters: kill() with an id of 0 would signal the test's own process group. If
        // the file cannot be read the id stays 0, no signal is sent and stopped() tells the test.
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGSTOP);
    }
    ~StoppedPrintServer()
    {
        // Runs on early exits from the test as well, so a failed assertion does not leave the
        // server frozen for the tests after it.
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
    }
    // A copy would resume the server when it is destroyed, while the original still counts on it
    // being stopped.
    StoppedPrintServer(const StoppedPrintServer &) = delete;
    StoppedPrintServer &operator=(const StoppedPrintServer &) = delete;
    bool stopped() const { return m_pid > 0; }

private:
    qint64 m_pid = 0;
};

TEST_F(PrintingFlow, PrintServerThatStopsAnsweringFailsInTimeAndQuittingDoesNotWait)
{
    if (serverSocket().isEmpty())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    // The queue has to be made while the server still answers, and likewise it is removed after
    // the block below has resumed it.
    const QString queue = makeQueue("Stopped");
    // A short limit, so that the test need not wait the program's 20 s.
    auto plugin = std::make_shared<host::CupsPrintersPlugin>(serverSocket(), std::chrono::milliseconds(1500));
    ThermalPrinterDiscoveryService::setPrintersPlugin(plugin);
    DiscoveredThermalPrinter printer;
    printer.name = printer.address = queue;
    {
        // The block sets how long the server is stopped. Leaving it sends the resume signal,
        // without which the lpadmin call at the end would get no answer.
        StoppedPrintServer server;
        ASSERT_TRUE(server.stopped());
        bool done = false;
        bool printed = true;
        auto task = printSampleBill(root, printer, printed, done);
        ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) != nullptr; }));
        // The busy ring goes away with the failure told, while the server is still stopped.
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000)) << "the print waits for the stopped server";
        EXPECT_FALSE(printed);
        EXPECT_FALSE(firstStartingWith(QStringLiteral("Failed to print bill: Exception: ")).isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) == nullptr; }));

        // Quitting lets the plug-in go with a call still out: its end does not
        // wait for the server.
        QFuture<QStringList> listing = plugin->getAvailablePrinters();
        // The service and the test each hold a reference to the plug-in. Dropping both lets it be
        // destroyed while its listing is still waiting for the server.
        ThermalPrinterDiscoveryService::setPrintersPlugin(nullptr);
        plugin.reset();
        // Checked without a wait: the future has to be finished by the time the plug-in is gone.
        // It ends with an error rather than an empty list, so a caller can tell it from a server
        // without printers.
        ASSERT_TRUE(listing.isFinished());
        EXPECT_THROW(listing.result(), PrinterError);
    }
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

// A click where the user clicks: on whatever the window draws at that point
// of `target` (a layer over it takes the click, as it would the user's).
bool clickAsUser(QWidget &window, QWidget *target)
{
    // childAt() gives the deepest visible widget at that point, which may be a cover lying over
    // the target. True means that something was clicked, not that `target` received it. False
    // means that no child of the window is there.
    const QPoint at = target->mapTo(&window, target->rect().center());
    QWidget *hit = window.childAt(at);
    if (!hit)
        return false;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, at));
    return true;
}

// A print server that stops answering while a bill is printed from its
// preview: the print is one attempt with one limit, after which the cashier
// is told, and the window stays in use meanwhile (the preview closes).
TEST_F(PrintingFlow, StoppedPrintServerCostsOneLimitWhileTheWindowStaysInUse)
{
    if (serverSocket().isEmpty())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    const QString queue = makeQueue("Silent");
    // Each call's own limit far beyond the attempt's: only the attempt's one
    // limit can end the wait in time.
    auto plugin = std::make_shared<host::CupsPrintersPlugin>(serverSocket(), std::chrono::seconds(100));
    ThermalPrinterDiscoveryService::setPrintersPlugin(plugin);
    // 1.5 seconds against 100 for a single call. An end within the waits below therefore has to
    // come from the limit on the attempt.
    PrintDeadline::setAttemptLimit(std::chrono::milliseconds(1500));
    runTask(StorageManager::instance().saveDefaultBillPrinter(queue, queue, QStringLiteral("usb")));
    // The till knows its printer from the start-up check, made while the
    // server still answered.
    runTask(ThermalPrinterDiscoveryService::initializeDefaultBillPrinter());
    ASSERT_TRUE(ThermalPrinterDiscoveryService::getDiscoveredPrinter(queue).has_value());
    QApplication::setActiveWindow(&window);
    {
        StoppedPrintServer server;
        ASSERT_TRUE(server.stopped());
        QPointer<ModalOverlay> preview = BillPreviewDialog::open(root, sampleOrder(), sampleItems());
        // Guarded, because the button is destroyed with the preview while its print is still going
        // on.
        QPointer<PrinterActionButton> button = preview->findChild<PrinterActionButton *>();
        // The status check meets the stopped server too, and gives up in time.
        ASSERT_TRUE(waitUntil([&] { return button->redrawCount() >= 3 && !button->isChecking(); }, 30000));
        EXPECT_EQ(button->text(), QStringLiteral("Connect"));

        // A default is stored, so this press starts the print directly, even though the button
        // reads "Connect".
        ASSERT_TRUE(clickAsUser(window, button));
        ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) != nullptr; }));
        // A second press on the busy button starts nothing.
        ASSERT_TRUE(clickAsUser(window, button));
        // The rest of the window answers: the preview's Close closes it.
        ASSERT_TRUE(clickAsUser(window, preview->findChild<QPushButton *>(QStringLiteral("closeButton"))));
        EXPECT_TRUE(waitUntil([&] { return preview.isNull(); }, 5000)) << "Close was not taken while printing";

        // The cashier is told within the one limit, while every call to the
        // stopped server is still out.
        // (A server whose queue of waiting connections is full refuses at
        // once instead: then the refusal is what the cashier reads.)
        const QString told = firstStartingWith(QStringLiteral("Failed to print bill: "), 30000);
        EXPECT_TRUE(told == QStringLiteral("Failed to print bill: Exception: The printer did not answer within 1.5 s. "
                                           "Nothing was printed.")
                    || told == QStringLiteral("Failed to print bill: Exception: ") + ThermalPrinterDiscoveryService::kPrintCommandFailed)
            << told.toStdString();
        // Exactly one message: neither the second press nor closing the preview may lead to
        // another report.
        EXPECT_EQ(messages.filter(QStringLiteral("Failed to print bill: ")).size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(waitUntil([&] { return window.findChild<QWidget *>(QStringLiteral("PrintBusyCover")) == nullptr; }));
    }
    // Resumed: the calls still out come back, and nothing is printed after
    // the cashier was told it was not.
    ThermalPrinterDiscoveryService::setPrintersPlugin(nullptr);
    // Lets go of the test's own reference as well, before the queue's jobs are read.
    plugin.reset();
    PrintDeadline::setAttemptLimit(std::chrono::seconds(20));
    // (The start-up check's two-byte reset is the only job.)
    for (const QByteArray &job : jobsOf(queue))
        EXPECT_EQ(job, kReset) << "a job reached the printer after the cashier was told";
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

// Keys and clicks after the preview's own dialogs: the printer chosen in the
// "Connect" sheet and the bill printed, Esc closes the preview, and the very
// next click in the window is taken.
TEST_F(PrintingFlow, EscAndTheNextClickAfterPrintingFromThePreview)
{
    if (!usePrintServer())
        GTEST_SKIP() << "the private print server is not running (ctest fixture cupsd)";
    const QString queue = makeQueue("Keys");
    // Offscreen there is no user to bring the window to the front. Without an active window there
    // would be no focus widget, and the Esc step needs one.
    QApplication::setActiveWindow(&window);
    // Lies on `root`, below the dialogs. It can receive a click just when no layer is left over
    // it.
    auto *next = new QPushButton(QStringLiteral("Next"), root);
    next->setGeometry(10, 10, 120, 40);
    next->show();
    int nextClicks = 0;
    QObject::connect(next, &QPushButton::clicked, [&] { ++nextClicks; });

    QPointer<ModalOverlay> preview = BillPreviewDialog::open(root, sampleOrder(), sampleItems());
    auto *button = preview->findChild<PrinterActionButton *>();
    ASSERT_TRUE(waitUntil([&] { return button->redrawCount() >= 3 && !button->isChecking(); }, 60000));
    ASSERT_TRUE(clickAsUser(window, button));
    auto *sheet = waitFor<PrinterSelectionBottomSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isDiscovering() && !sheet->printers().isEmpty(); }, 60000));
    const auto chosen = std::find_if(sheet->printers().begin(), sheet->printers().end(), [&](const auto &p) { return p.name == queue; });
    ASSERT_NE(chosen, sheet->printers().end());
    sheet->selectPrinter(*chosen);
    ASSERT_TRUE(clickAsUser(window, sheet->findChild<QPushButton *>(QStringLiteral("selectButton"))));
    ASSERT_TRUE(saw(QStringLiteral("Bill printed successfully")));
    // The success message may come before the button has finished its own work. Esc is sent after
    // that, to a preview at rest.
    ASSERT_TRUE(waitUntil([&] { return !button->isPrinting(); }, 60000));

    // Esc goes where the keyboard is: it closes the preview.
    QWidget *keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr) << "no widget takes keys after the sheet closed";
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return preview.isNull(); }, 5000)) << "Esc did not close the preview";

    // The next click is taken.
    ASSERT_TRUE(clickAsUser(window, next));
    // The click goes to whatever is on top, so a layer left behind would swallow it and the count
    // would stay 0.
    EXPECT_EQ(nextClicks, 1);
    admin("lpadmin", {QStringLiteral("-x"), queue});
}

// Both previews, the sheet and the settings screen, light and dark, for
// looking at (QUORVEL_SCREENSHOT_DIR, else the test's scratch folder).
TEST_F(PrintingFlow, Screenshots)
{
    // The result is ignored on purpose: without the server the pictures are still taken, just with
    // no printers from it.
    usePrintServer();  // lists the server's printers when it runs
    QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = scratch;
    QDir().mkpath(dir);
    runTask(StorageManager::instance().saveOrganizationBillFooter(QStringLiteral("Min order ₹100\nVisit again")));
    Order order = sampleOrder();
    // Cashback lowers the amount to pay: 500 + 25 - 25 - 10 = 490. The earned 5 is not deducted.
    order.usedCredits = 10;
    order.earnedCredits = 5;
    order.finalAmount = 490;
    order.tableNumber = QStringLiteral("T4");
    for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
        // The theme is applied before the dialogs of this round are built, so they are created
        // with its colours.
        AppTheme::apply(AppTheme::build(b));
        const QString suffix = b == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const int width : {800, 1300}) {
            // The navigator does not follow the window, so it gets the new size before a dialog is
            // measured against it.
            window.resize(width, 800);
            nav->setGeometry(window.rect());
            auto shoot = [&](const QString &name) {
                // Lets layout and painting catch up before the picture is taken.
                quorvel::test::spin(80);
                // The first three places are filled in one step and the width in a second, as it
                // is a number. This gives names such as bill_preview_dark_800.png.
                const QString path = QStringLiteral("%1/%2_%3_%4.png").arg(dir, name, suffix).arg(width);
                EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
            };
            QPointer<ModalOverlay> bill = BillPreviewDialog::open(root, order, sampleItems());
            shoot(QStringLiteral("bill_preview"));
            bill->close();
            QPointer<ModalOverlay> kot = KotPreviewDialog::open(root, order, sampleItems());
            shoot(QStringLiteral("kot_preview"));
            kot->close();
            // Created without a parent; BottomSheet::show() places it in an overlay, which is then
            // closed instead of the sheet.
            auto *sheet = new PrinterSelectionBottomSheet(PrinterSelectionType::bill, {});
            QPointer<ModalOverlay> sheetOverlay = BottomSheet::show(root, sheet);
            waitUntil([&] { return !sheet->isDiscovering(); });
            shoot(QStringLiteral("selection_sheet"));
            sheetOverlay->close();
            auto *settings = new PrinterSettingsWidget;
            nav->push(settings);
            waitUntil([&] { return !settings->isLoading(); });
            shoot(QStringLiteral("printer_settings"));
            nav->pop();
            // The condition cannot become true, so this is a plain wait of 50 ms in which closed
            // dialogs and the popped screen can be cleaned up.
            waitUntil([] { return false; }, 50);
        }
    }
    // The theme belongs to the whole application, and the loop ends on the dark one. Tests that
    // run later would inherit it.
    AppTheme::apply(AppTheme::lightTheme());
}

}  // namespace

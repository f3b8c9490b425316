// A day's bills followed through every place that shows their amounts: the
// menu screen's bill, the preview that opens when it is saved, the back end's
// stored order, the preview and the paper of a reprint, the live orders (the
// Dashboard's figures), the analytics report and the sales report PDF. The
// bills are chosen so that their tax has odd paise (2 x Veg Biryani at 5 %
// included: 2 x 190.48 + 19.04 = 400).
#include "app/api/api_client.h"
#include "app/api/order_service.h"
#include "app/providers/api_client_backend_calls.h"
#include "app/providers/menu_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/organization_provider.h"
#include "app/screens/dashboard/dashboard_presenter.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/screens/pos/quick_bill_display.h"
#include "app/screens/printing/bill_preview_dialog.h"
#include "app/screens/reports/report_rules.h"
#include "app/services/pdf_report_service.h"
#include "app/services/recording_notification_sink.h"
#include "app/services/session_preferences.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/services/thermal_printer_service.h"
#include "app/utils/clock.h"
#include "app/utils/money.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/printing/document_reading.h"
#include "tests/printing/escpos_decoder.h"
#include "tests/shell/wait.h"
#include "tests/support/local_backend.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The amounts a bill preview shows, by row.
struct Shown {
    // Kept as the text on screen, so a comparison covers the rupee sign and the rounding as well
    // as the amount.
    QString subtotal, tax, productTotal, delivery, total;
    bool operator==(const Shown &) const = default;
};

// GoogleTest uses this to print both sides when two previews differ; without it a failure would
// show raw bytes.
std::ostream &operator<<(std::ostream &out, const Shown &s)
{
    return out << (QStringList{s.subtotal, s.tax, s.productTotal, s.delivery, s.total}.join(QStringLiteral(" / ")).toStdString());
}

// A missing label gives a marker text instead of a null access, so the failure shows which amount
// was absent. Two previews that both lack the label still compare equal.
QString labelText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The values must stay in the order of Shown's fields: all are QString, so the compiler would not
// notice a swap.
Shown shownIn(ModalOverlay *preview)
{
    return {labelText(preview, "subtotalValue"), labelText(preview, "taxValue"), labelText(preview, "productTotalValue"),
            labelText(preview, "deliveryValue"), labelText(preview, "totalValue")};
}

// The amount printed on the row that starts with `label`.
QString printed(const QList<PaperItem> &paper, const QString &label)
{
    // The first segment must equal the label exactly, colon included, and the last segment is
    // taken as the amount. The first matching row wins.
    for (const PaperItem &p : paper)
        if (p.kind == PaperItem::Line && p.segments.size() >= 2 && p.segments.first().str() == label)
            return p.segments.last().str();
    return QStringLiteral("<no row>");
}

// Amounts are compared as text with two decimals, since sums of doubles can differ in their last
// bits: 19.04 and 19.0400001 both give 19.04.
QString paise(double rupees) { return Money::fixed(rupees, 2); }

// One sale to ring up. The charge is used only when delivery is true.
struct DayBill {
    const char *what;
    std::vector<std::pair<const char *, int>> taps;  // product, times its "+" is pressed
    bool delivery;
    double deliveryCharge;
};

// Gives each test a signed-in back end, a storage folder of its own and a loaded organization. The
// back end is declared first and so destroyed last, after the provider that was loaded from it.
class DayAmounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the test may rely on all
        // that is asserted here.
        ASSERT_FALSE(firestoreEmulatorHost().isEmpty()) << "the firestore fixture is not running";
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        qputenv("QUORVEL_BACKEND_BASE_URL", backend.baseUrl().toUtf8());
        // The token comes before the steps below because both the API client and the stored
        // sign-in data take it.
        token = backend.signIn();
        ASSERT_FALSE(token.isEmpty());
        globalApiClient().setToken(token);
        globalApiClient().setOrganizationSlug(QStringLiteral("demo"));
        Animations::setEnabled(false);
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("day-store")));
        // waitFor runs the event loop until the coroutine ends, which lets this plain function use
        // the asynchronous calls in sequence.
        QCoro::waitFor(StorageManager::instance().initialize());
        ASSERT_TRUE(QCoro::waitFor(StorageManager::instance().saveAuthData(QStringLiteral("9876543210"),
                                                                           QStringLiteral("owner"), token, 1)));
        QCoro::waitFor(organization.loadOrganizationData());
        ASSERT_TRUE(organization.isLoaded());
        // The bills' expected sums hold only for prices that include tax: Veg Biryani's 400 for
        // two already contains the 19.04.
        ASSERT_TRUE(StorageManager::instance().getTaxIncluded());
    }
    void TearDown() override { StorageManager::resetInstance(); }

    LocalBackend backend;
    QString token;
    OrganizationProvider organization;
};

}  // namespace

TEST_F(DayAmounts, WalkInAndDeliveryWithOddPaiseAgreeEverywhere)
{
    // The live orders, as the Dashboard reads them.
    ApiClientBackendCalls calls(globalApiClient());
    firestore::FirestoreDocumentDatabase db(
        DocumentDatabaseSettings{backend.firestoreProject(), QStringLiteral("(default)"), firestoreEmulatorHost(), false, {}});
    FixedSessionPreferences prefs;
    prefs.slug = QStringLiteral("demo");
    prefs.orgId = 1;
    RecordingNotificationSink sink;
    // The provider is given pointers to the four objects above. Declared after them, it is
    // destroyed before them.
    OrderProvider orders(&db, &calls, &prefs, &sink);
    QCoro::waitFor(orders.initialize(1));
    // The first load ends before a bill is made, so the two sales reach the provider as later
    // changes, as on a till that is already open.
    ASSERT_TRUE(waitUntil([&] { return !orders.isFirstLoad(); }, 30000));

    MenuProvider menu;
    Navigator nav;
    nav.resize(1300, 800);
    auto *screen = new MenuScreen(MenuScreen::Deps{&menu, nullptr, nullptr, nullptr}, std::nullopt, std::nullopt);
    nav.push(screen);
    nav.show();
    // The taps need the products and their tiles, which arrive asynchronously; nothing may be
    // tapped before this state.
    ASSERT_TRUE(waitUntil([&] { return screen->contentArea()->state() == MenuContentArea::State::Grouped; }, 30000));
    QuickBillDisplay *panel = screen->quickBill();
    auto *save = panel->findChild<QPushButton *>(QStringLiteral("generateBillButton"));
    ASSERT_NE(save, nullptr);

    // Finds the product by name and presses the middle of its add button. An ASSERT in here leaves
    // only the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto tap = [&](const char *name) {
        MenuContentArea *area = screen->contentArea();
        // The rectangles read below come from the layout, so it must be up to date first.
        area->ensureLaidOut();
        int64_t id = 0;
        for (const Product &p : menu.products())
            if (p.productName == QString::fromUtf8(name))
                id = p.id;
        ASSERT_NE(id, 0) << name;
        ASSERT_FALSE(area->tileRect(id).isNull()) << name;
        const QPoint at = area->addButtonRect(id).center();
        // The press alone counts as one tap; no release is sent. The position is in the viewport's
        // coordinates, so the event goes to the viewport and not to the area itself.
        QMouseEvent press(QEvent::MouseButtonPress, at, area->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &press);
    };

    // The second bill adds another product and a charge, so its columns have two lines to add up
    // and its final amount takes in more than the products.
    const DayBill bills[] = {
        {"walk-in", {{"Veg Biryani", 2}}, false, 0},
        {"delivery", {{"Veg Biryani", 2}, {"Butter Naan", 3}}, true, 30},
    };
    // Adds up the final amounts, which the report shows. The sum below it leaves out tax: for the
    // walk-in bill it grows by 380.96 where this one grows by 400.
    double dayTotal = 0;
    double dayBeforeTax = 0;  // the Dashboard's revenue adds the orders' total_amount
    std::vector<int64_t> ids;
    for (const DayBill &b : bills) {
        SCOPED_TRACE(b.what);
        for (const auto &[name, times] : b.taps)
            for (int i = 0; i < times; ++i)
                ASSERT_NO_FATAL_FAILURE(tap(name));
        if (b.delivery) {
            panel->setDelivery(true);
            panel->findChild<QLineEdit *>(QStringLiteral("deliveryChargeField"))->setText(QString::number(b.deliveryCharge));
        }
        // The till's own figures, as its panel draws them.
        const QuickBillTotals till = screen->bill().totals(b.delivery ? b.deliveryCharge : 0);
        int64_t orderId = 0;
        // Connected before the click so that the signal cannot be missed. The lambda writes to
        // this round's orderId, so it is disconnected before that variable goes out of scope.
        const auto saved = QObject::connect(panel, &QuickBillDisplay::saved, panel, [&](qint64 id) { orderId = id; });
        save->click();
        // The id and the preview are both awaited, so the order in which they appear does not
        // matter.
        ASSERT_TRUE(waitUntil([&] { return orderId != 0 && !ModalOverlay::openOverlays(screen).isEmpty(); }, 30000));
        QObject::disconnect(saved);
        ids.push_back(orderId);

        // The preview that opens with the sale (the first print comes from it).
        ModalOverlay *first = ModalOverlay::openOverlays(screen).back();
        const Shown atSale = shownIn(first);
        EXPECT_EQ(atSale.tax, QStringLiteral("₹") + paise(till.tax));

        // The back end's record of it.
        const HttpResult stored = backend.call("GET", QStringLiteral("orders/%1/").arg(orderId), nullptr, token);
        ASSERT_EQ(stored.status, 200);
        const Order order = Order::fromJson(stored.json());
        const QList<OrderItem> items(order.items.begin(), order.items.end());
        EXPECT_EQ(paise(order.taxAmount), paise(till.tax));
        // The stored total_amount is before tax, so the tax is added to reach the till's product
        // total: 380.96 + 19.04 = 400.00 for the walk-in bill.
        EXPECT_EQ(paise(order.totalAmount + order.taxAmount), paise(till.productTotal));
        EXPECT_EQ(std::llround(order.finalAmount), std::llround(till.finalAmount));
        // Each line of the preview at the sale is the line stored, to the
        // paisa, and its columns add up to its subtotal and tax.
        const QList<QLabel *> taxCells = first->findChildren<QLabel *>(QStringLiteral("itemTax"));
        const QList<QLabel *> amountCells = first->findChildren<QLabel *>(QStringLiteral("itemAmount"));
        // The loop below indexes both lists by item, so their sizes must match first. It also
        // relies on the cells coming in the order of the stored items.
        ASSERT_EQ(taxCells.size(), items.size());
        ASSERT_EQ(amountCells.size(), items.size());
        double taxColumn = 0, amountColumn = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(taxCells[i]->text(), QStringLiteral("₹") + paise(items[i].gst)) << i;
            EXPECT_EQ(amountCells[i]->text(), QStringLiteral("₹") + paise(items[i].unitPrice * double(items[i].quantity))) << i;
            // gst is the tax of the whole line and is added as it stands, while unitPrice is for
            // one piece and is multiplied: 2 x 190.48 = 380.96 beside a gst of 19.04.
            taxColumn += items[i].gst;
            amountColumn += items[i].unitPrice * double(items[i].quantity);
        }
        EXPECT_EQ(QStringLiteral("₹") + paise(taxColumn), atSale.tax);
        EXPECT_EQ(QStringLiteral("₹") + paise(amountColumn), atSale.subtotal);

        // A reprint: its preview shows what the sale's preview showed.
        first->close();
        // The sale's preview must be gone before the reprint opens, so that the reprint is the
        // only one on the screen.
        ASSERT_TRUE(waitUntil([&] { return ModalOverlay::openOverlays(screen).isEmpty(); }));
        // Built from the stored order and items alone, so a match shows that the record holds all
        // that the preview needs.
        ModalOverlay *reprint = BillPreviewDialog::open(screen, order, items);
        EXPECT_EQ(shownIn(reprint), atSale);
        reprint->close();

        // The paper of the reprint: whole rupees of the same figures.
        const QList<PaperItem> paper = EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(
            ThermalPrinterService::billReceipt(order, items, std::nullopt),
            ThermalPrinterByteGenerator::organizationFromPreferences(), std::nullopt));
        // The paper rounds each amount by itself: the walk-in bill's tax of 19.04 prints as Rs19
        // and its total as Rs400.
        EXPECT_EQ(printed(paper, QStringLiteral("TOTAL:")), QStringLiteral("Rs%1").arg(std::llround(till.finalAmount)));
        EXPECT_EQ(printed(paper, QStringLiteral("Tax:")), QStringLiteral("Rs%1").arg(std::llround(till.tax)));
        // The preview's total is in whole rupees too, although its tax row keeps the paise.
        EXPECT_EQ(atSale.total, QStringLiteral("₹%1").arg(std::llround(till.finalAmount)));

        dayTotal += order.finalAmount;
        dayBeforeTax += order.totalAmount;
        // The next round must start from an empty bill, or its taps would add to this sale.
        ASSERT_TRUE(waitUntil([&] { return screen->bill().isEmpty(); }));
    }

    // The Dashboard: today's orders and revenue from the live orders.
    ASSERT_TRUE(waitUntil([&] {
        // An order and its items may not arrive together, so both must be there for every sale.
        // This also makes it valid to dereference the totals further down.
        for (int64_t id : ids)
            if (!orders.calculateOrderTotals(id) || orders.getOrderItems(id).empty())
                return false;
        return true;
    }, 30000));
    const Json performance = orders.todayPerformance();
    // This count, like the report's below, holds only if the back end has no other orders for
    // today.
    EXPECT_EQ(DashboardPresenter::ordersText(performance), QStringLiteral("2"));
    EXPECT_EQ(DashboardPresenter::revenueText(performance), QStringLiteral("₹%1").arg(std::llround(dayBeforeTax)));
    for (int64_t id : ids) {
        const auto totals = orders.calculateOrderTotals(id);
        const Order stored = Order::fromJson(backend.call("GET", QStringLiteral("orders/%1/").arg(id), nullptr, token).json());
        // The live final amount is already in whole rupees, so the stored one is rounded before
        // comparing; tax and subtotal keep their paise.
        EXPECT_DOUBLE_EQ(totals->finalAmount, double(std::llround(stored.finalAmount))) << id;
        EXPECT_EQ(paise(totals->tax), paise(stored.taxAmount)) << id;
        EXPECT_EQ(paise(totals->subtotal), paise(stored.totalAmount)) << id;
    }

    // Analytics: today's report and its figures; the PDF shows the same.
    const QString today = Clock::current().nowDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const Json answer = QCoro::waitFor(OrderService().getOrdersReport(today, today));
    const ReportRules::Page page = ReportRules::readPage(answer);
    ASSERT_EQ(page.orders.size(), 2u);
    const ReportRules::Summary summary = ReportRules::summarize(page.orders);
    // Analytics counts final amounts, unlike the Dashboard's revenue, so it is compared with the
    // other of the two sums.
    EXPECT_EQ(paise(summary.revenue), paise(dayTotal));
    EXPECT_EQ(ReportRules::money(summary.revenue), ReportRules::money(dayTotal));
    const QDate day = Clock::current().nowDateTime().date();
    const QByteArray pdf = PdfReportService::renderReport(page.orders, organization.organizationName(), std::nullopt, day, day,
                                                          Clock::current().nowDateTime());
    // A PDF that cannot be read gives an empty list, so the page count below fails instead of an
    // access to a missing value.
    const QStringList pages = pdfPageTexts(pdf).value_or(QStringList{});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Rs ") + paise(dayTotal))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(organization.organizationName()));
}

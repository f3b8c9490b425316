/*
 * Prints bills, kitchen tickets and test pages to ESC/POS byte streams and checks what would
 * appear on paper. Golden copies pin some streams byte for byte, while a decoder turns the bytes
 * back into rows with text, position and style, so that single figures can be checked. The clock
 * is fixed during printing, since the date and time are part of the output. The logo tests go from
 * scaling and dithering up to a whole bill, whose logo is fetched from an HTTP server running in
 * the test's own event loop.
 */
#include "app/services/organization_logo_loader.h"
#include "app/services/thermal_printer_byte_generator.h"
#include "app/utils/clock.h"
#include "app/utils/print_error.h"
#include "app/utils/receipt_logo.h"
#include "escpos_decoder.h"
#include "run_task.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;
using quorvel::test::EscPosDecoder;
using quorvel::test::PaperItem;
using quorvel::test::runTask;

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to sit where
// QString does, even when Qt is built inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// 5 March 2025, 09:07:03 in the test's time zone (Asia/Kolkata).
Timestamp printTime() { return Timestamp::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3))); }

// The path leads into the source tree, so an update run changes the stored copies themselves and
// not files in the build directory.
QString goldenPath(const QString &name) { return QStringLiteral(QUORVEL_SOURCE_DIR "/tests/printing/golden/") + name + QStringLiteral(".hex"); }

// Compares a stream with its stored golden copy (hex, 32 bytes a line). With
// QUORVEL_UPDATE_GOLDEN=1 the copy is written instead.
void expectGolden(const QString &name, const QByteArray &bytes)
{
    QByteArray hex;
    for (qsizetype i = 0; i < bytes.size(); i += 32)
        hex += bytes.mid(i, 32).toHex(' ') + '\n';
    QFile f(goldenPath(name));
    // In update mode nothing is compared, so a wrong stream would be stored as it is; the checks
    // on the decoded paper in the calling test still run and are what guards the new copy.
    if (qEnvironmentVariableIntValue("QUORVEL_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hex);
        return;
    }
    // ASSERT returns from this helper alone, so a missing golden copy fails the test but the
    // caller goes on.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << goldenPath(name).toStdString();
    EXPECT_EQ(QString::fromLatin1(f.readAll()), QString::fromLatin1(hex)) << name.toStdString();
}

// The price is per unit and before tax, while gst is the tax of the whole line: 240 x 2 with 24
// prints Rs480 and adds 24 to the tax.
BillReceipt::Line item(const QString &name, double price, qint64 quantity, double gst)
{
    return {name, price, quantity, gst};
}

// Returns the first row whose first segment is exactly this text, or null. The pointer leads into
// the list, so the list must outlive it. An exact match keeps "Cashback:" from finding "Cashback
// Earned:".
const PaperItem *findLine(const QList<PaperItem> &paper, const QString &firstText)
{
    for (const PaperItem &p : paper) {
        if (p.kind == PaperItem::Line && !p.segments.isEmpty() && p.segments.first().str() == firstText)
            return &p;
    }
    return nullptr;
}

// The right-hand amount of a totals row, checked to end at dot 378.
QString amountOf(const QList<PaperItem> &paper, const QString &label)
{
    const PaperItem *row = findLine(paper, label);
    // A missing row comes back as a text that no amount equals, so the caller's comparison fails
    // and shows why, with no null pointer followed.
    if (!row)
        return QStringLiteral("<no row>");
    EXPECT_EQ(row->segments.size(), 2) << label.toStdString();
    EXPECT_EQ(row->segments.first().x, 0);
    EXPECT_EQ(row->segments.last().endX(), 378) << label.toStdString();
    return row->segments.last().str();
}

// The footer has two lines, with a rupee sign and an accented letter, to show how each reaches the
// printer. No logo address is set, so these bills need no network.
ReceiptOrganization organization()
{
    ReceiptOrganization o;
    o.name = QStringLiteral("Spice Route");
    o.billFooter = QStringLiteral("Min order ₹100\nCafé hours 9-11");
    o.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    return o;
}

// Holds the clock at the print time for the length of each test; without it the date rows and the
// golden bytes would change from run to run.
class Documents : public ::testing::Test {
protected:
    ScopedTestClock clock{printTime()};
};

TEST_F(Documents, GoldenDineInBillWithDiscountAndDelivery)
{
    BillReceipt bill;
    // The second name prints in Latin letters, with चाय as "Tea"; the third is longer than its
    // column and is cut after 18 characters, the last of them a space.
    bill.items = {item(QStringLiteral("Paneer Tikka"), 240, 2, 24), item(QStringLiteral("मसाला चाय"), 30, 3, 4.5),
                  item(QStringLiteral("Garlic Naan Extra Butter Large"), 45.5, 1, 2.28)};
    bill.customerName = QStringLiteral("Asha");
    bill.orderNumber = QStringLiteral("57");
    // Pickup orders are headed DINE IN on the paper.
    bill.orderType = QStringLiteral("pickup");
    bill.deliveryCharge = 30;
    bill.discount = 20.5;
    const QByteArray bytes = ThermalPrinterByteGenerator::generateBillBytes(bill, organization(), std::nullopt);
    expectGolden(QStringLiteral("bill_dine_in"), bytes);

    const QList<PaperItem> paper = EscPosDecoder::decode(bytes);
    // The decoder joins the segments of a row with " | " and shows feed, beep and cut in brackets.
    // Empty strings are blank rows, such as the five that move the paper on before the cut.
    const QStringList expected = {
        QStringLiteral("SPICE ROUTE"),
        QStringLiteral("RECEIPT #57 [DINE IN]"),
        QStringLiteral("05/03/25/09.07"),
        QStringLiteral("TO: Asha"),
        QString(32, u'-'),
        QStringLiteral("ITEM | QTY | AMT"),
        QString(32, u'-'),
        QStringLiteral("Paneer Tikka | 2 | Rs480"),
        QStringLiteral("msaalaa Tea | 3 | Rs90"),
        QStringLiteral("Garlic Naan Extra  | 1 | Rs46"),
        QString(32, u'-'),
        QStringLiteral("Subtotal: | Rs616"),
        // 615.50 + 30.78 = 646.28: the tax printed is what makes the printed
        // product total (616 + 30 = 646), and the discount of 20.50 what
        // takes 676.28 to the 655.78 paid (676 - 20 = 656).
        QStringLiteral("Tax: | Rs30"),
        QStringLiteral("Product Total: | Rs646"),
        QStringLiteral("Delivery Charge: | Rs30"),
        QStringLiteral("Discount: | -Rs20"),
        QString(32, u'-'),
        QStringLiteral("TOTAL: | Rs656"),
        QString(32, u'='),
        QStringLiteral("Thank you for choosing"),
        QStringLiteral("SPICE ROUTE"),
        QString(),
        QStringLiteral("Min order Rs100"),
        QString::fromLatin1("Caf\xE9 hours 9-11"),
        QString(),
        QString(32, u'='),
        QStringLiteral("05/03/25/09.07 | quorvel.example"),
        QStringLiteral("GSTIN: 29ABCDE1234F1Z5"),
        QStringLiteral("[feed 1]"),
        QStringLiteral("[beep]"),
        QString(), QString(), QString(), QString(), QString(),
        QStringLiteral("[cut]"),
    };
    EXPECT_EQ(EscPosDecoder::readable(paper), expected);
    // Name 18 characters exactly; styles of the head and the total.
    EXPECT_EQ(paper[0].segments[0].height, 2);
    EXPECT_TRUE(paper[0].segments[0].bold);
    // ESC/POS numbers the alignments '0' left, '1' centre and '2' right.
    EXPECT_EQ(paper[0].segments[0].align, '1');
    EXPECT_EQ(amountOf(paper, QStringLiteral("TOTAL:")), QStringLiteral("Rs656"));
    EXPECT_TRUE(findLine(paper, QStringLiteral("TOTAL:"))->segments.last().bold);
    EXPECT_FALSE(findLine(paper, QStringLiteral("Subtotal:"))->segments.last().bold);
    // The column header row as bytes, after the dash line.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("1b2400001b45011c2e4954454d" "1b24cb001b61311c2e515459" "1b2456011b61321c2e414d54" "0a")));
    // ESC @ resets the printer to its defaults; the stream must not contain it.
    EXPECT_FALSE(bytes.contains(QByteArray::fromHex("1b40")));
}

TEST_F(Documents, BillFiguresInWholeRupeesAddUp)
{
    struct Case {
        const char *name;
        QList<BillReceipt::Line> items;
        double delivery, discount;
        qint64 used, earned;
        QStringList rows;  // "label=amount", or "-label" for a row that must be absent
    };
    // Each printed figure is the difference of rounded running sums. In the first case 250 + 12.50
    // = 262.50 prints as 263, so the tax row shows 263 - 250 = 13. With a discount above the bill,
    // 10 - 12.50 = -2.50 rounds away from zero to -3, and the discount shows 10 + 3 = 13.
    const Case cases[] = {
        {"two lines, tax with a tie", {item("A", 100, 2, 10), item("B", 50, 1, 2.5)}, 0, 0, 0, 0,
         {"Subtotal:=Rs250", "Tax:=Rs13", "Product Total:=Rs263", "TOTAL:=Rs263", "-Delivery Charge:", "-Discount:", "-Cashback:"}},
        // 99.40 + 0.40 = 99.80: the tax row prints what makes up the printed
        // product total.
        {"the tax row makes the total add up", {item("A", 99.4, 1, 0.4)}, 0, 0, 0, 0,
         {"Subtotal:=Rs99", "Tax:=Rs1", "Product Total:=Rs100", "TOTAL:=Rs100"}},
        {"gst is the whole line's tax", {item("A", 100, 3, 6)}, 0, 0, 0, 0,
         {"Subtotal:=Rs300", "Tax:=Rs6", "Product Total:=Rs306"}},
        {"no tax, no row", {item("A", 10, 1, 0)}, 0, 0, 0, 0, {"-Tax:", "Product Total:=Rs10"}},
        {"cashback used and earned", {item("A", 100, 1, 0)}, 0, 0, 20, 10,
         {"Cashback:=-Rs20", "Cashback Earned:=+Rs10", "Total Saving:=Rs30", "TOTAL:=Rs80"}},
        // The saving is 2^63, one past the signed range (the column keeps its
        // first ten characters: the sum's own digits, never a wrapped one).
        {"credits beyond any real bill", {item("A", 100, 1, 0)}, 0, 0, 1, std::numeric_limits<qint64>::max(),
         {"Cashback:=-Rs1", "Cashback Earned:=+Rs9223372", "Total Saving:=Rs92233720", "TOTAL:=Rs99"}},
        {"cashback earned alone", {item("A", 100, 1, 0)}, 0, 0, 0, 10, {"Cashback Earned:=+Rs10", "-Total Saving:", "TOTAL:=Rs100"}},
        {"discount above the bill", {item("A", 10, 1, 0)}, 0, 12.5, 0, 0, {"Discount:=-Rs13", "TOTAL:=Rs-3"}},
        {"every line cancelled", {}, 0, 0, 0, 0, {"Subtotal:=Rs0", "-Tax:", "Product Total:=Rs0", "TOTAL:=Rs0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BillReceipt bill;
        bill.items = c.items;
        bill.orderNumber = QStringLiteral("1");
        bill.deliveryCharge = c.delivery;
        bill.discount = c.discount;
        bill.usedCredits = c.used;
        bill.earnedCredits = c.earned;
        const auto paper = EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(bill, {}, std::nullopt));
        for (const QString &r : c.rows) {
            // A minus marks an absent row when it opens the entry; in "Cashback:=-Rs20" it belongs
            // to the amount, which is everything after the first equals sign.
            if (r.startsWith(u'-'))
                EXPECT_EQ(findLine(paper, r.mid(1)), nullptr) << r.toStdString();
            else
                EXPECT_EQ(amountOf(paper, r.section(u'=', 0, 0)), r.section(u'=', 1)) << r.toStdString();
        }
    }
}

TEST_F(Documents, BillHeadAndNames)
{
    struct Case {
        std::optional<QString> type;
        QString customer;
        QString receiptLine;
        QString toLine;  // empty: no "TO:" line
    };
    // "Walk-in" and an empty customer both leave out the TO row. A type that is empty and one that
    // is not set both leave out the brackets.
    const Case cases[] = {
        {QStringLiteral("pickup"), QStringLiteral("Walk-in"), QStringLiteral("RECEIPT #9 [DINE IN]"), {}},
        {QStringLiteral("table"), QString(), QStringLiteral("RECEIPT #9 [TABLE]"), {}},
        {QStringLiteral("delivery"), QStringLiteral("गुलाब"), QStringLiteral("RECEIPT #9 [DELIVERY]"), QStringLiteral("TO: gulaab")},
        {QString(), QStringLiteral("Ravi"), QStringLiteral("RECEIPT #9"), QStringLiteral("TO: Ravi")},
        {std::nullopt, QStringLiteral("Ravi"), QStringLiteral("RECEIPT #9"), QStringLiteral("TO: Ravi")},
    };
    for (const Case &c : cases) {
        BillReceipt bill;
        bill.items = {item(QStringLiteral("Veg Biryani Family Pack XL"), 10, 1, 0)};
        bill.orderNumber = QStringLiteral("9");
        bill.orderType = c.type;
        bill.customerName = c.customer;
        const QStringList lines = EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(bill, {}, std::nullopt)));
        EXPECT_EQ(lines[0], QStringLiteral("RESTAURANT"));
        EXPECT_EQ(lines[1], c.receiptLine);
        // Row 3 is the TO row if there is one and the dash line if not, so anything that does not
        // start with "TO: " counts as no customer row.
        EXPECT_EQ(lines[3].startsWith(QStringLiteral("TO: ")) ? lines[3] : QString(), c.toLine);
        EXPECT_TRUE(lines.contains(QStringLiteral("Veg Biryani Family | 1 | Rs10")));
    }
    // A stored but empty organization name prints an empty line.
    ReceiptOrganization blank;
    blank.name = QString();
    BillReceipt bill;
    bill.orderNumber = QStringLiteral("1");
    EXPECT_EQ(EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(bill, blank, std::nullopt)))[0], QString());
}

TEST_F(Documents, BillFailsOnlyForAmountsThatAreNotNumbers)
{
    BillReceipt bill;
    bill.orderNumber = QStringLiteral("1");
    bill.items = {item(QStringLiteral("A"), std::numeric_limits<double>::quiet_NaN(), 1, 0)};
    // Caught by hand because the message is checked as well as the type: callers get a PrintError
    // that says which step failed.
    try {
        ThermalPrinterByteGenerator::generateBillBytes(bill, {}, std::nullopt);
        ADD_FAILURE() << "a NaN price must fail the bill";
    } catch (const PrintError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error generating bill bytes: "))) << e.what();
    }
    // Characters the printer cannot take, in any field, never fail it.
    ReceiptOrganization org;
    // These fields mix Devanagari, emoji, a euro sign, a long dash and full-width digits, which a
    // single-byte printer code page does not hold together.
    org.name = QStringLiteral("रसोई ₹ Kitchen");
    org.billFooter = QStringLiteral("धन्यवाद 🙏 €5");
    org.gstNumber = QStringLiteral("GST—１２");
    bill.items = {item(QStringLiteral("😀"), 10, 1, 0)};
    bill.orderType = QStringLiteral("टेबल");
    const QStringList lines = EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateBillBytes(bill, org, std::nullopt)));
    // What becomes of such characters depends on the field. The heading drops its Devanagari word,
    // while the footer spells one out in Latin letters. The footer also prints a question mark for
    // each UTF-16 unit it cannot show, so one emoji gives two, whereas the item loses its emoji
    // and keeps an empty name.
    EXPECT_EQ(lines[0], QStringLiteral("RS KITCHEN"));
    EXPECT_EQ(lines[1], QStringLiteral("RECEIPT #1 [TABLE]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("dhnyvaad ?? EUR5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("GSTIN: GST-??")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" | 1 | Rs10")));
}

TEST_F(Documents, GoldenKitchenTicketWithDevanagariNames)
{
    KitchenTicket t;
    t.customerName = QStringLiteral("Walk-in");
    t.createdOn = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
    t.orderNumber = QStringLiteral("58");
    // The last item has neither name nor quantity and must print as "1 x Unknown Item", so that
    // the kitchen still sees a row for it.
    t.items = {{QStringLiteral("पनीर टिक्का"), 2}, {QStringLiteral("Butter Naan (no butter, extra crispy please)"), 1}, {QStringLiteral("🍕"), 5}, {std::nullopt, std::nullopt}};
    const QByteArray bytes = ThermalPrinterByteGenerator::generateKotBytes(t);
    expectGolden(QStringLiteral("kot_devanagari"), bytes);
    // The printer keeps a style until told otherwise, so the row after the title has to switch
    // bold, double height and centring off again.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1b2400001b61311b45011d21011c2e") + "RESTAURANT\n"
                                 + QByteArray::fromHex("1b2400001b61301b45001d21001c2e") + QByteArray(32, '=') + "\n"));
    const QList<PaperItem> paper = EscPosDecoder::decode(bytes);
    // The head row wraps by column: the customer text gets 20 characters and the time 10, so
    // "05/03/25 09:07" breaks after "05/03/25 0". Item rows are cut at 32 characters instead of
    // wrapped. "Total Items" counts the rows, 4, and not the quantities, which add up to 9.
    const QStringList expected = {
        QStringLiteral("RESTAURANT"),
        QString(32, u'='),
        QString(),
        QStringLiteral("KITCHEN ORDER TICKET (#58)"),
        QString(),
        QString(32, u'-'),
        QStringLiteral("Customer: Walk-in | 05/03/25 0"),
        QStringLiteral(" | 9:07"),
        QStringLiteral("2 x pneer tikkaa"),
        QStringLiteral("1 x Butter Naan (no butter, extr"),
        QStringLiteral("5 x "),
        QStringLiteral("1 x Unknown Item"),
        QString(),
        QStringLiteral("Total Items: 4"),
        QStringLiteral("[feed 2]"),
        QString(), QString(), QString(), QString(), QString(),
        QStringLiteral("[cut]"),
    };
    EXPECT_EQ(EscPosDecoder::readable(paper), expected);
    EXPECT_EQ(paper[6].segments[1].endX(), 378);
    EXPECT_EQ(paper[7].segments[1].endX(), 378);
    // The bill beeps before its cut; the kitchen ticket must not.
    EXPECT_EQ(std::count_if(paper.begin(), paper.end(), [](const PaperItem &p) { return p.kind == PaperItem::Beep; }), 0);

    // The wrap is counted after the name is put into Latin letters: "Customer: shraee Ram" is
    // exactly 20 characters, and the rest shares the second row with the end of the time.
    t.customerName = QStringLiteral("श्री Ramesh Kumar Verma");
    const QStringList lines = EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateKotBytes(t)));
    EXPECT_EQ(lines[6], QStringLiteral("Customer: shraee Ram | 05/03/25 0"));
    EXPECT_EQ(lines[7], QStringLiteral("esh Kumar Verma | 9:07"));
}

TEST_F(Documents, GoldenTestPage)
{
    const QByteArray bytes = ThermalPrinterByteGenerator::generateTestPageBytes(QStringLiteral("Café Spice"));
    expectGolden(QStringLiteral("test_page"), bytes);
    const QList<PaperItem> paper = EscPosDecoder::decode(bytes);
    const QStringList lines = EscPosDecoder::readable(paper);
    EXPECT_EQ(lines[0], QStringLiteral("TEST PRINT"));
    // Upper case must work on accented letters too: é becomes É, which is the single byte C9 in
    // Latin-1.
    EXPECT_EQ(lines[3], QString::fromLatin1("CAF\xC9 SPICE"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Date: 05/03/2025")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Time: 09:07:03")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Item | Qty | Price")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Test Item 1 | 2 | 100")));
    EXPECT_TRUE(findLine(paper, QStringLiteral("Underlined text"))->segments[0].underline);
    // Styles are shown one at a time, so the bold of an earlier sample must not carry over into
    // this row.
    EXPECT_FALSE(findLine(paper, QStringLiteral("Underlined text"))->segments[0].bold);
    EXPECT_EQ(findLine(paper, QStringLiteral("Right aligned text"))->segments[0].align, '2');
    for (int h = 1; h <= 3; ++h)
        EXPECT_EQ(findLine(paper, QStringLiteral("Size %1").arg(h))->segments[0].height, h);
    EXPECT_EQ(findLine(paper, QStringLiteral("Item"))->segments[1].x, 219);
    EXPECT_EQ(findLine(paper, QStringLiteral("Item"))->segments[2].x, 318);
    // The feeds must come before the cut: the cutter sits past the print head, so cutting first
    // would go through the last printed rows.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\n\n") + QByteArray::fromHex("1b6402") + QByteArray(5, '\n') + QByteArray::fromHex("1d5630")));

    // No name: the web site's host; a name the printer cannot take does not fail the page.
    EXPECT_EQ(EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateTestPageBytes(std::nullopt)))[3], QStringLiteral("QUORVEL.EXAMPLE"));
    EXPECT_EQ(EscPosDecoder::readable(EscPosDecoder::decode(ThermalPrinterByteGenerator::generateTestPageBytes(QStringLiteral("₹ ढाबा"))))[3], QStringLiteral("RS DHAABAA"));
}

// ---- the logo ----

QImage halfBlack(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::black);
    return img;
}

// PNG is lossless, so a served logo decodes to the very pixels that were drawn.
QByteArray png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

TEST(ReceiptLogo, SizesAndDithering)
{
    // A logo is fitted into 384 x 200 dots with its proportions kept. 1000 x 500 is limited by the
    // width, 300 x 600 by the height. 10000 x 1 would shrink to less than one row and so has no
    // print size, like an empty image.
    EXPECT_EQ(ReceiptLogo::printSize({1000, 500}), QSize(384, 192));
    EXPECT_EQ(ReceiptLogo::printSize({300, 600}), QSize(100, 200));
    EXPECT_EQ(ReceiptLogo::printSize({10000, 1}), std::nullopt);
    EXPECT_EQ(ReceiptLogo::printSize({0, 10}), std::nullopt);

    // An even grey must come out as a mix of black and white dots. A plain threshold would turn
    // all four pixels the same and fail here.
    QImage grey(4, 1, QImage::Format_RGB32);
    grey.fill(qRgb(115, 115, 115));
    const QImage d = ReceiptLogo::applyDottedEffect(grey);
    EXPECT_EQ(qRed(d.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(d.pixel(1, 0)), 255);
    EXPECT_EQ(qRed(d.pixel(2, 0)), 0);
    EXPECT_EQ(qRed(d.pixel(3, 0)), 0);

    // A transparent logo stored as transparent black prints on white paper.
    QImage transparent(8, 8, QImage::Format_ARGB32);
    transparent.fill(qRgba(0, 0, 0, 0));
    // The one opaque pixel is the control: it has the same colour as the other 63 and differs in
    // alpha alone, so it must stay black while they turn white.
    transparent.setPixel(0, 0, qRgba(0, 0, 0, 255));
    const QImage t = ReceiptLogo::applyDottedEffect(transparent);
    EXPECT_EQ(qRed(t.pixel(0, 0)), 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (x || y) {
                EXPECT_EQ(qRed(t.pixel(x, y)), 255) << x << "," << y;
            }
        }
    }
}

// Each bill decodes the logo afresh; the prepared raster is reused only for
// the same pixels, and a changed logo is prepared anew.
TEST(ReceiptLogo, PreparedLogoIsReusedForTheSamePixelsOnly)
{
    const QImage wide = halfBlack(1000, 500);
    const std::optional<QImage> first = ReceiptLogo::prepare(wide);
    ASSERT_TRUE(first.has_value());
    const std::optional<QImage> again = ReceiptLogo::prepare(halfBlack(1000, 500));  // another decode, same pixels
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first);
    // Equal pixels would also result from preparing the logo twice; the equal cache key shows that
    // both results share the data of one image.
    EXPECT_EQ(again->cacheKey(), first->cacheKey()) << "prepared once, not again for the same logo";

    // The changed logo has the same size as the first, so a reuse decided by size alone would
    // print the old one.
    QImage changed = wide.copy();
    changed.setPixel(999, 0, qRgb(0, 0, 0));  // one pixel differs
    const std::optional<QImage> other = ReceiptLogo::prepare(changed);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other->cacheKey(), first->cacheKey());
    // Spells out what preparing means: scale smoothly to the print size, then dither. Dithering
    // first would let the scaling blur the dots into greys.
    EXPECT_EQ(*other, ReceiptLogo::applyDottedEffect(changed.scaled(384, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    const std::optional<QImage> tall = ReceiptLogo::prepare(halfBlack(300, 600));
    ASSERT_TRUE(tall.has_value());
    EXPECT_EQ(tall->size(), QSize(100, 200));
}

// Serves test logos from a local address and prints a small bill with one of them, so that
// fetching, decoding and printing run together without an outside network.
class LogoServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route(QStringLiteral("/wide.png"), [] { return QHttpServerResponse("image/png", png(halfBlack(1000, 500))); });
        server.route(QStringLiteral("/tall.png"), [] { return QHttpServerResponse("image/png", png(halfBlack(300, 600))); });
        server.route(QStringLiteral("/garbage.png"), [] { return QHttpServerResponse("image/png", QByteArray("not an image")); });
        // A valid picture with padding behind it that takes the body past the limit. An image
        // reader may well accept it, so it is the size limit that has to turn it away.
        server.route(QStringLiteral("/huge.png"), [] {
            QByteArray body = png(halfBlack(100, 50));
            body.append(QByteArray(OrganizationLogoLoader::kMaxBodyBytes, '\0'));
            return QHttpServerResponse("image/png", body);
        });
        // Port 0 asks the system for a free port, so test runs side by side do not collide.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_GT(port, 0);
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }
    // The server and the client live on the same thread. runTask keeps the event loop turning
    // while the bill waits for its logo, which is what lets the server answer; a blocking wait
    // would hang here.
    QList<PaperItem> printWithLogo(const QString &logo)
    {
        ReceiptOrganization org;
        org.name = QStringLiteral("Logo Cafe");
        org.logoUrl = logo;
        BillReceipt bill;
        bill.orderNumber = QStringLiteral("3");
        return EscPosDecoder::decode(runTask(ThermalPrinterByteGenerator::generateBillBytes(bill, org, network)));
    }

    ScopedTestClock clock{printTime()};
    QHttpServer server;
    QNetworkAccessManager network;
    int port = 0;
};

TEST_F(LogoServer, LogoIsFetchedScaledAndPrintedAsARaster)
{
    const QList<PaperItem> paper = printWithLogo(url("/wide.png"));
    ASSERT_EQ(paper[0].kind, PaperItem::Image);
    const QImage img = paper[0].image;
    EXPECT_EQ(img.size(), QSize(384, 216));  // 192 rows and a whole blank band
    int wrongLeft = 0, wrongRight = 0;
    // Stops at row 192, because the blank band below is white and would count as wrong on the
    // black side.
    for (int y = 0; y < 192; ++y) {
        // The columns from 180 to 203 are left out: smooth scaling turns the edge at 192 into
        // greys, and dithering scatters those into dots of both colours.
        for (int x = 0; x < 180; ++x)
            wrongLeft += qGray(img.pixel(x, y)) > 128;
        for (int x = 204; x < 384; ++x)
            wrongRight += qGray(img.pixel(x, y)) < 128;
    }
    EXPECT_EQ(wrongLeft, 0);
    EXPECT_EQ(wrongRight, 0);
    EXPECT_EQ(paper[1].text(), QStringLiteral("LOGO CAFE"));

    const QList<PaperItem> tall = printWithLogo(url("/tall.png"));
    ASSERT_EQ(tall[0].kind, PaperItem::Image);
    // The raster is sent in bands of 24 rows. 200 rows fill eight bands and part of a ninth, which
    // makes 216; the 192 rows of the wide logo fill eight exactly and still get a ninth, blank
    // one.
    EXPECT_EQ(tall[0].image.size(), QSize(100, 216));
}

TEST_F(LogoServer, AnUnusableLogoLeavesTheBillWithoutOne)
{
    // Covers an unknown path, a body that is no picture, addresses that are not http, a port where
    // no answer is expected, no address at all and a body over the limit. In each case the bill
    // must still print and start with the name.
    for (const QString &logo : {url("/missing.png"), url("/garbage.png"), QStringLiteral("file:///etc/hostname"),
                                QStringLiteral("qrc:/printer_profiles/default.json"), QStringLiteral("http://127.0.0.1:1/x.png"), QString(),
                                url("/huge.png")}) {
        const QList<PaperItem> paper = printWithLogo(logo);
        ASSERT_FALSE(paper.isEmpty());
        EXPECT_EQ(paper[0].kind, PaperItem::Line) << logo.toStdString();
        EXPECT_EQ(paper[0].text(), QStringLiteral("LOGO CAFE")) << logo.toStdString();
    }
}

TEST_F(LogoServer, ALogoHostThatNeverAnswersGivesUpAfterTenSeconds)
{
    QTcpServer silent;  // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The sockets are taken but never read or answered, so the client sees an open connection and
    // has nothing but its own timeout to end the wait.
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    QElapsedTimer timer;
    timer.start();
    const QList<PaperItem> paper = printWithLogo(QStringLiteral("http://127.0.0.1:%1/logo.png").arg(silent.serverPort()));
    EXPECT_LT(timer.elapsed(), 25000);
    // The lower bound shows that the loader waited out its timeout and did not fail at once for
    // another reason; the 500 ms allow for coarse timers. The upper bound stays well below the 60
    // s after which runTask would throw.
    EXPECT_GE(timer.elapsed(), OrganizationLogoLoader::kTimeoutMs - 500);
    ASSERT_FALSE(paper.isEmpty());
    EXPECT_EQ(paper[0].text(), QStringLiteral("LOGO CAFE"));
}

}  // namespace

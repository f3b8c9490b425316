// Payment and table QR codes read back with zxing, and the table sheet read
// back with poppler.
#include "app/screens/printing/payment_qr_dialog.h"
#include "app/screens/printing/qr_code_view.h"
#include "app/screens/printing/table_qr_dialog.h"
#include "app/services/desktop_opener.h"
#include "app/services/table_qr_sheet.h"
#include "app/utils/qr_code.h"
#include "app/utils/upi_payment.h"
#include "app/utils/user_folders.h"
#include "app/widgets/animations.h"
#include "tests/data/run_task.h"
#include "tests/printing/document_reading.h"
#include "tests/support/recording_file_opener.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Puts white space of margin pixels on each side of the image, because a QR decoder needs a light
// border to find the symbol. With the default margin an image 400 pixels wide comes out 480 wide.
QImage withQuietZone(const QImage &image, int margin = 40)
{
    // RGB32 has no alpha channel, so transparent parts of the image end up on the white fill
    // below. A new QImage starts with undefined pixels, which is why the fill must come before the
    // drawing.
    QImage out(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(margin, margin, image);
    return out;
}

// Runs the event loop until the dialog has finished loading.
bool waitLoaded(const PaymentQrDialog &dialog)
{
    // The limit of 30 seconds keeps a dialog stuck in Loading from hanging the test run. The false
    // result then fails the caller's ASSERT_TRUE.
    QDeadlineTimer deadline(30000);
    while (dialog.state() == PaymentQrDialog::State::Loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Reads the state again instead of the deadline, so a load that finishes in the last pass
    // still counts as loaded.
    return dialog.state() != PaymentQrDialog::State::Loading;
}

// Sets the id and the order number apart from each other and leaves the other fields at the
// defaults of Order.
Order orderOf(qint64 id, qint64 number)
{
    Order o;
    o.id = id;
    o.orderNumber = number;
    return o;
}

// Points the user's folders at a scratch home for one test.
class ScratchHome {
public:
    // The initializers save the old variables before the body overwrites them. Create this object
    // before the code under test looks up a folder, since a path resolved earlier would still
    // point at the real home.
    ScratchHome()
        : m_dir(makeScratchDir(QStringLiteral("home")))
        , m_oldHome(qgetenv("HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_dir.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir + QStringLiteral("/.config")).toUtf8());
        // In test mode QStandardPaths swaps locations for its own test ones, and lookups would not
        // follow the variables set above.
        QStandardPaths::setTestModeEnabled(false);
    }
    ~ScratchHome()
    {
        qputenv("HOME", m_oldHome);
        // qgetenv gives an empty array for an unset variable, so an empty old value is restored by
        // unsetting it. Setting it to an empty string would leave a variable that was not there
        // before.
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        QDir(m_dir).removeRecursively();
    }
    QString path() const { return m_dir; }

private:
    QString m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

}  // namespace

// Compares whole links, so the order pa, pn, am, tn is checked along with the encoding.
TEST(UpiPaymentLink, EncodesEachParameterOnceInItsFixedOrder)
{
    struct Case {
        const char *name;
        QString upi, payee;
        double amount;
        qint64 number;
        QString expected;
    };
    // The amount is rounded to whole units: 250.4 gives am=250 and 250.5 gives am=251. Spaces
    // become "+", other reserved characters are percent-encoded, and an empty payee leaves a bare
    // "pn" without an equals sign.
    const Case cases[] = {
        {"plain", QStringLiteral("cafe@upi"), QStringLiteral("Cafe One"), 250.4, 12,
         QStringLiteral("upi://pay?pa=cafe%40upi&pn=Cafe+One&am=250&tn=Order+%2312+-+Cafe+One")},
        {"tie rounds up", QStringLiteral("cafe@upi"), QStringLiteral("Cafe One"), 250.5, 12,
         QStringLiteral("upi://pay?pa=cafe%40upi&pn=Cafe+One&am=251&tn=Order+%2312+-+Cafe+One")},
        {"empty payee", QStringLiteral("x@y"), QString(), 10, 12, QStringLiteral("upi://pay?pa=x%40y&pn&am=10&tn=Order+%2312+-+")},
        {"reserved and non-ASCII", QStringLiteral("a@b"), QStringLiteral("R&D #1 50%+ Café!*'()~"), 1, 3,
         QStringLiteral("upi://pay?pa=a%40b&pn=R%26D+%231+50%25%2B+Caf%C3%A9%21%2A%27%28%29~&am=1"
                        "&tn=Order+%233+-+R%26D+%231+50%25%2B+Caf%C3%A9%21%2A%27%28%29~")},
        {"an id cannot add a parameter", QStringLiteral("x@y&am=1"), QStringLiteral("P"), 99, 1,
         QStringLiteral("upi://pay?pa=x%40y%26am%3D1&pn=P&am=99&tn=Order+%231+-+P")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpiPayment::link(c.upi, c.payee, c.amount, c.number).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(UpiPaymentLink, AmountFromCachedItemsElseTheStoredAmounts)
{
    Order order = orderOf(7, 7);
    // With no items the stored fields decide: 200 + 10 + 30 − 20 − 5 = 215.
    order.totalAmount = 200;
    order.taxAmount = 10;
    order.deliveryCharge = 30;
    order.discount = 20;
    order.usedCredits = 5;
    // Unsaved bill, or items not loaded yet: never priced from no lines.
    EXPECT_DOUBLE_EQ(UpiPayment::amount(order, {}), 215);

    OrderItem a;
    a.id = 1;
    a.orderId = 7;
    a.quantity = 2;
    a.unitPrice = 100;
    a.gst = 10;
    // Equals the stored total plus tax, 200 + 10, so pricing from items must reach the same 215 as
    // the stored amounts.
    a.lineTotal = 210;
    a.status = QStringLiteral("placed");
    // Copies the 210 line total as well, so counting the cancelled line would give 425. Its status
    // is capitalized, unlike "placed" above.
    OrderItem cancelled = a;
    cancelled.id = 2;
    cancelled.status = QStringLiteral("Cancelled");
    // 30 delivery + 210 line − 20 discount − 5 credits.
    EXPECT_DOUBLE_EQ(UpiPayment::amount(order, {a, cancelled}), 215);
}

TEST(QrSymbols, ByteModeLevelHReadsBackThroughTheRoundedRenderer)
{
    // The é is percent-encoded by link(), so the bytes given to the encoder are plain ASCII.
    const QString link = UpiPayment::link(QStringLiteral("cafe@upi"), QStringLiteral("Café One"), 250, 12);
    for (double round : {0.0, 0.5, 1.0}) {
        QrCodeView view(QrCode::encode(link.toUtf8()), QColor::fromRgba(0xFF212121), round);
        const auto decoded = decodeQr(withQuietZone(view.render(400)));
        // Has to be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(decoded) << "round factor " << round;
        EXPECT_EQ(decoded->text, link);
        // Level H can recover roughly 30 percent of damaged codewords, which leaves room for a
        // logo covering part of the symbol.
        EXPECT_EQ(decoded->ecLevel, QStringLiteral("H"));
    }
    // Smallest version that holds the text.
    EXPECT_EQ(QrCode::encode("https://x.example/a/1").version(), 3);
}

TEST(PaymentQrDialog, ShowsTheLinkAsAReadableSymbolUnderTheLogoSquare)
{
    // Keeps the picture grabbed later from depending on how far an animation has run.
    Animations::setEnabled(false);
    PaymentQrDialog::Sources sources;
    // A stored id that is present but empty must not win: the link expected below carries the
    // configured id.
    sources.storedUpiId = [] { return std::optional<QString>(QString()); };
    sources.configUpiId = [] { return std::optional<QString>(QStringLiteral("9876543210@upi")); };
    sources.organizationName = [] { return std::optional<QString>(QStringLiteral("Cafe One")); };
    sources.logoUrl = [] { return std::optional<QString>(QStringLiteral("http://127.0.0.1:9/logo.png")); };
    Order order = orderOf(0, 0);
    order.totalAmount = 240;
    order.taxAmount = 12;
    // The fraction tests rounding in the dialog: 240 + 12 − 2.5 = 249.5, which both the link and
    // the label must show as 250.
    order.discount = 2.5;
    QWidget window;
    window.resize(900, 900);
    auto *dialog = new PaymentQrDialog(order, {}, sources, &window);
    dialog->setGeometry(0, 0, 810, 760);
    window.show();
    ASSERT_TRUE(waitLoaded(*dialog));
    ASSERT_EQ(dialog->state(), PaymentQrDialog::State::Qr);
    EXPECT_EQ(dialog->paymentLink().toStdString(),
              "upi://pay?pa=9876543210%40upi&pn=Cafe+One&am=250&tn=Order+%230+-+Cafe+One");
    // The window is 900 by 900, so the card measured below must have this same side.
    EXPECT_EQ(PaymentQrDialog::qrCardSide(900), 280);
    EXPECT_EQ(PaymentQrDialog::qrCardSide(1400), 350);
    // Lets pending layout and paint events run before the card is measured and grabbed.
    QApplication::processEvents();
    QWidget *card = dialog->findChild<QWidget *>(QStringLiteral("qrCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 280);
    // Grabs the card as it is painted, logo square included, so the decoder sees what a customer's
    // phone would.
    const auto decoded = decodeQr(withQuietZone(card->grab().toImage()));
    ASSERT_TRUE(decoded) << "the logo square must not make the symbol unreadable";
    EXPECT_EQ(decoded->text, dialog->paymentLink());
    auto *amount = dialog->findChild<QLabel *>(QStringLiteral("amountText"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), QStringLiteral("₹250"));
    // Writes a picture only when the variable names a folder; a normal run leaves no file behind.
    if (const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
        dialog->grab().save(dir + QStringLiteral("/payment_qr_dialog.png"));
}

TEST(PaymentQrDialog, WithoutAnyUpiIdShowsTheConfigurationHint)
{
    PaymentQrDialog::Sources sources;
    // The two sources cover both forms of a missing id: no value here, an empty string in the
    // configuration. loadOrganization is left unset, so the dialog must also reach a decision
    // without a fetch function.
    sources.storedUpiId = [] { return std::optional<QString>(); };
    sources.configUpiId = [] { return std::optional<QString>(QString()); };
    PaymentQrDialog dialog(orderOf(1, 1), {}, sources);
    ASSERT_TRUE(waitLoaded(dialog));
    EXPECT_EQ(dialog.state(), PaymentQrDialog::State::NoUpiId);
    EXPECT_TRUE(dialog.paymentLink().isEmpty());
}

// A session that has not fetched its organization yet (the Profile tab was
// never opened) still finds the UPI id of the configuration: the dialog
// fetches the record before it decides, and says "not configured" only when
// the record has none.
TEST(PaymentQrDialog, FetchesTheOrganizationBeforeCallingTheUpiIdMissing)
{
    struct Case {
        const char *fetched;  // the configuration's "upi_id" once fetched ("" none)
        PaymentQrDialog::State expected;
    };
    for (const Case c : {Case{"cafe@upi", PaymentQrDialog::State::Qr}, Case{"", PaymentQrDialog::State::NoUpiId}}) {
        // Shared by the fetch and configUpiId. It has no value until the fetch ends, so a dialog
        // that decides too early finds no id and fails the first case.
        auto held = std::make_shared<std::optional<QString>>();
        int fetches = 0;
        PaymentQrDialog::Sources sources;
        sources.storedUpiId = [] { return std::optional<QString>(); };
        // The captures of a coroutine lambda live in the closure object, not in the coroutine's
        // frame, so that object must still exist when the sleep ends.
        sources.loadOrganization = [held, &fetches, c]() -> QCoro::Task<void> {
            ++fetches;
            // Suspends the fetch so that it ends in a later turn of the event loop and the dialog
            // really has to wait for it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            *held = QString::fromLatin1(c.fetched);
        };
        sources.configUpiId = [held] { return *held; };
        PaymentQrDialog dialog(orderOf(1, 1), {}, sources);
        ASSERT_TRUE(waitLoaded(dialog));
        EXPECT_EQ(dialog.state(), c.expected) << c.fetched;
        // One fetch is enough even when the record turns out to have no id; the dialog must not
        // try again.
        EXPECT_EQ(fetches, 1);
    }
}

TEST(TableQr, ContentAndSafeFileNames)
{
    Table t;
    t.id = 42;
    t.tableNumber = QStringLiteral("05");
    const QString base = QStringLiteral("https://dine.example/");
    // Without a narrative the last path segment is the table's id, 42, and not its number, "05".
    EXPECT_EQ(TableQrSheet::content(base, QStringLiteral("green-leaf"), t), QStringLiteral("https://dine.example/green-leaf/42"));
    t.tableNarrative = QStringLiteral("T5");
    EXPECT_EQ(TableQrSheet::content(base, QStringLiteral("green-leaf"), t), QStringLiteral("https://dine.example/green-leaf/T5"));
    t.tableNarrative = QStringLiteral("Patio 2/A");  // unescaped, as the site reads it
    EXPECT_EQ(TableQrSheet::content(base, QStringLiteral("g"), t), QStringLiteral("https://dine.example/g/Patio 2/A"));
    // An empty narrative differs from one that was never set: the unset one fell back to the id
    // above, while this one leaves the last segment empty.
    t.tableNarrative = QString();
    EXPECT_EQ(TableQrSheet::content(base, QStringLiteral("g"), t), QStringLiteral("https://dine.example/g/"));

    // Separators, reserved characters and the newline each turn into one underscore. Dots inside a
    // longer name stay, but a part that is only ".." becomes "__", giving four underscores in a
    // row with those of the pattern.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("05"), QStringLiteral("Table_05_QR_Code.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("Table_.._.._etc_passwd_QR_Code.pdf")},
        {QStringLiteral(".."), QStringLiteral("Table____QR_Code.pdf")},
        {QStringLiteral("A\\B:C*?\"<>|\n"), QStringLiteral("Table_A_B_C________QR_Code.pdf")},
    };
    for (const auto &[number, expected] : names) {
        const QString name = TableQrSheet::fileName(number);
        EXPECT_EQ(name, expected) << number.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
    }
    EXPECT_EQ(UserFolders::safeFileNamePart(QStringLiteral("..")), QStringLiteral("__"));
}

TEST(TableQr, SavedSheetCarriesTheTableAndAReadableCode)
{
    // Declared first so that both saves resolve Downloads inside the scratch home, and destroyed
    // last, after the dialog and the open file.
    ScratchHome home;
    RecordingFileOpener opener;
    Table t;
    t.id = 42;
    // The number and the narrative differ on purpose: "05" belongs in the file name and the
    // heading, "T5" in the code.
    t.tableNumber = QStringLiteral("05");
    t.tableNarrative = QStringLiteral("T5");
    TableQrDialog dialog(t, QStringLiteral("green-leaf"));
    dialog.resize(420, 520);
    if (const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
        dialog.grab().save(dir + QStringLiteral("/table_qr_dialog.png"));
    const QString first = runTask(dialog.saveQrCode());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Table_05_QR_Code.pdf"));
    EXPECT_TRUE(first.startsWith(home.path() + QStringLiteral("/Downloads/"))) << first.toStdString();
    // Saving again replaces the file.
    EXPECT_EQ(runTask(dialog.saveQrCode()), first);
    // A count of one also shows that saving leaves no numbered copy or temporary file next to the
    // sheet.
    EXPECT_EQ(QDir(QFileInfo(first).path()).entryList(QDir::Files).size(), 1);

    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const auto pages = pdfPageTexts(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1);
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("TABLE 05")));
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("Managed by ")));
    // Decodes the rendered page without withQuietZone, so the sheet itself has to provide enough
    // white around the code.
    const auto decoded = decodeQr(pdfPageImage(pdf, 0, 200));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, dialog.qrContent());
    EXPECT_TRUE(decoded->text.endsWith(QStringLiteral("green-leaf/T5")));
    DesktopOpener::openOrReveal(first);
    EXPECT_EQ(opener.opened, QStringList{first});
}

TEST(TableQr, SheetWithoutCaptureSaysQrCodeAndFallsBackToDocuments)
{
    ScratchHome home;
    // Downloads is a plain file: the sheet goes to Documents.
    QFile blocker(home.path() + QStringLiteral("/Downloads"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With both optional arguments empty the sheet has no table capture to show, and the page must
    // still carry the heading "QR CODE".
    const QByteArray pdf = TableQrSheet::generatePdf(QStringLiteral("7"), std::nullopt, std::nullopt, QStringLiteral("Managed by x"));
    const auto pages = pdfPageTexts(pdf);
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("QR CODE")));
    const QString path = TableQrSheet::save(pdf, TableQrSheet::fileName(QStringLiteral("7")));
    // The test never creates Documents, so save() has to make the folder when it falls back to it.
    EXPECT_EQ(path, home.path() + QStringLiteral("/Documents/Table_7_QR_Code.pdf"));
}

// The sales report PDF read back with poppler.
#include "app/screens/reports/report_rules.h"
#include "app/services/pdf_report_service.h"
#include "app/utils/clock.h"
#include "app/utils/storage_manager.h"
#include "tests/data/run_task.h"
#include "tests/printing/document_reading.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QTcpServer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The order number is set to id + 1000 so that it cannot be mistaken for the id: a page that shows
// "#7" prints the id, since the number would read "#1007". The creation day, 5 December, lies
// outside the range the reports are given, so these tests also show that rendering prints the
// orders it gets without filtering them by date.
Order order(qint64 id, double amount, std::optional<QString> name = std::nullopt, std::optional<qint64> items = 2,
            QString status = QStringLiteral("paid"))
{
    Order o;
    o.id = id;
    o.orderNumber = id + 1000;
    o.userName = std::move(name);
    o.finalAmount = amount;
    o.itemsCount = items;
    o.status = std::move(status);
    o.createdOn = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 5), QTime(13, 30)));
    return o;
}

// Ids count up from 1, so the id also tells an order's place in the table: order 16 is the first
// row that does not fit on page one.
std::vector<Order> orders(int n)
{
    std::vector<Order> list;
    for (int i = 0; i < n; ++i)
        list.push_back(order(i + 1, 100 + i));
    return list;
}

// The range and the time of generation are fixed, so the footer text is the same on each run. A
// PDF that cannot be read gives an empty list, and the callers' page count check then fails before
// a page is indexed.
QStringList pagesOf(const std::vector<Order> &list, const std::optional<QImage> &logo = std::nullopt)
{
    const QByteArray pdf = PdfReportService::renderReport(list, QStringLiteral("Cafe One"), logo, QDate(2026, 12, 8),
                                                          QDate(2026, 12, 14), QDateTime(QDate(2026, 12, 17), QTime(9, 5)));
    return pdfPageTexts(pdf).value_or(QStringList{});
}

}  // namespace

TEST(SalesReportPdf, PagesHoldFifteenThenTwentySixOrders)
{
    // The counts sit on both sides of each page limit: 15 orders fill the first page and 16 need a
    // second; 15 + 26 = 41 fill two pages and 42 need a third.
    const std::pair<int, int> cases[] = {{1, 1}, {15, 1}, {16, 2}, {41, 2}, {42, 3}};
    for (const auto &[count, pages] : cases) {
        SCOPED_TRACE(count);
        const QStringList texts = pagesOf(orders(count));
        ASSERT_EQ(texts.size(), pages);
        if (qEnvironmentVariableIsSet("QUORVEL_DUMP_PDF_TEXT"))
            qInfo().noquote() << texts.join(QStringLiteral("\n----\n"));
        for (int p = 0; p < texts.size(); ++p) {
            // The title, the summary and the table's heading belong to the first page only, while
            // the column headings and the footer must be on every page.
            EXPECT_EQ(texts[p].contains(QStringLiteral("Sales Report")), p == 0);
            EXPECT_EQ(texts[p].contains(QStringLiteral("Summary")), p == 0);
            EXPECT_EQ(texts[p].contains(QStringLiteral("Order Details")), p == 0);
            EXPECT_TRUE(texts[p].contains(QStringLiteral("Order ID")));
            EXPECT_TRUE(texts[p].contains(QStringLiteral("Generated on Dec 17, 2026 - 09:05")));
            EXPECT_TRUE(texts[p].contains(QStringLiteral("Quorvel - Restaurant Management System")));
        }
        if (count == 16) {
            EXPECT_TRUE(texts[1].contains(QStringLiteral("#16")));
        }
    }
    EXPECT_EQ(PdfReportService::pageRuns(41), (std::vector<int>{15, 26}));
    // The last page takes what is left: 68 - 15 - 26 - 26 = 1.
    EXPECT_EQ(PdfReportService::pageRuns(68), (std::vector<int>{15, 26, 26, 1}));
}

TEST(SalesReportPdf, FiguresRowsAndTheDateRange)
{
    // The second order has neither a name nor an item count. It must print as "Walk-in" and add
    // nothing to the items, which leaves the total at 3.
    std::vector<Order> list{order(7, 1234.5, QStringLiteral("अनिल (Anil)"), 3),
                            order(8, 65.125, std::nullopt, std::nullopt, QStringLiteral("cancelled"))};
    // The PDF's summary box shows the report screen's figures.
    const auto summary = ReportRules::summarize(list);
    // 1234.5 + 65.125 = 1299.625, which prints as 1299.63, and 65.125 prints as 65.13: an exact
    // half is rounded up. The average, 649.8125, prints as 649.81.
    EXPECT_DOUBLE_EQ(summary.revenue, 1299.625);
    EXPECT_EQ(summary.orderCount, 2);
    EXPECT_EQ(summary.itemCount, 3);
    EXPECT_EQ(ReportRules::summarize({order(1, 99.5)}).averageOrderValue, 99.5);
    EXPECT_EQ(ReportRules::summarize({}).averageOrderValue, 0);

    const QStringList texts = pagesOf(list);
    ASSERT_EQ(texts.size(), 1);
    if (qEnvironmentVariableIsSet("QUORVEL_DUMP_PDF_TEXT"))
        qInfo().noquote() << texts.first();
    const QString &t = texts[0];
    for (const char *expected : {"Cafe One", "08 Dec - 14 Dec 2026", "Rs 1299.63", "Rs 649.81", "Total Revenue", "Total Items",
                                 "#7", "(Anil)", "Dec 05", "Rs 1234.50", "PAID", "#8", "Walk-in", "Rs 65.13", "CANCELLED"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected;

    // Devanagari is drawn (a Devanagari font is installed) and reads back as
    // its letters; readers list a vowel sign in drawing order, so compare letters.
    for (const char *letter : {"अ", "न", "ल"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(letter))) << letter;
    // This range runs from one year into the next, so both dates carry a year, in two digits.
    // Inside one year the year stands once, after the second date, as in "08 Dec - 14 Dec 2026".
    const QByteArray named = PdfReportService::renderReport(list, QStringLiteral("होटल Cafe One"), std::nullopt, QDate(2025, 12, 28),
                                                            QDate(2026, 1, 3), QDateTime(QDate(2026, 1, 3), QTime(9, 5)));
    // The fallback list holds one empty text, so first() has something to return even when the PDF
    // cannot be read; the checks below then fail instead of crashing.
    const QString header = pdfPageTexts(named).value_or(QStringList{QString()}).first();
    EXPECT_TRUE(header.contains(QStringLiteral("Cafe One")));
    EXPECT_TRUE(header.contains(QString::fromUtf8("ह")) && header.contains(QString::fromUtf8("ट")));
    EXPECT_TRUE(header.contains(QStringLiteral("28 Dec 25 - 03 Jan 26")));

    // An amount that is not finite turns the whole row into placeholders, the valid id 9 included.
    // One bad order therefore does not stop the report.
    Order broken = order(9, std::numeric_limits<double>::infinity());
    EXPECT_EQ(PdfReportService::rowCells(broken),
              (QStringList{"N/A", "Error", "N/A", "0", "Rs 0.00", "ERROR"}));
    // The name carries the time down to the second, so two reports made within one second share a
    // file name.
    EXPECT_EQ(PdfReportService::fileName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("sales_report_20260102_030405.pdf"));
}

// Cell texts that wrap, break lines, hold tabs or another script, or repeat
// (a repeated text is drawn again at its new row) read back whole, once per
// row that holds them.
TEST(SalesReportPdf, CellTextsWrapBreakAndRepeat)
{
    struct Case {
        const char *name;
        QStringList words;
    };
    const Case cases[] = {
        {"A customer whose name is long enough to wrap onto a second and a third line",
         {"customer", "whose", "wrap", "second", "third"}},
        {"Two\nlines", {"Two", "lines"}},
        {"Tab\tseparated", {"Tab separated"}},
        {"Rao", {"Rao"}},
        {"\u0905\u0928\u093f\u0932 (Anil)", {"(Anil)"}},
    };
    std::vector<Order> list;
    // Each text comes back only after the four others, so drawing a repeated text again has to
    // work when the two rows are not neighbours.
    for (int round = 0; round < 2; ++round)
        for (const Case &c : cases)
            list.push_back(order(static_cast<qint64>(list.size()) + 1, 10, QString::fromUtf8(c.name)));
    // QString() is a name that is present but empty, unlike std::nullopt. The long status must
    // wrap in its cell, and it is looked for in capitals because the report prints statuses that
    // way.
    list.push_back(order(50, 10, QString(), 1, QStringLiteral("out for delivery and then some more words")));
    list.push_back(order(51, 10, QString(), 1, QStringLiteral("out for delivery and then some more words")));

    // The tall rows do not all fit on the first page.
    const QStringList texts = pagesOf(list);
    // Twelve orders would fit on one page if each took a single line, since the first page holds
    // fifteen. The second page shows that the page break follows the real row heights.
    ASSERT_EQ(texts.size(), 2);
    if (qEnvironmentVariableIsSet("QUORVEL_DUMP_PDF_TEXT"))
        qInfo().noquote() << texts.join(QStringLiteral("\n----\n"));
    const QString t = texts.join(QLatin1Char('\n'));
    // Each word must be found exactly twice, once for each round. A lower count means a text was
    // cut or not drawn again, and a higher one means it was drawn more than once. The tab must
    // read back as a plain space.
    for (const Case &c : cases)
        for (const QString &word : c.words)
            EXPECT_EQ(t.count(word), 2) << c.name << " / " << qPrintable(word);
    for (const char *word : {"OUT", "DELIVERY", "THEN", "SOME", "MORE", "WORDS"})
        EXPECT_EQ(t.count(QString::fromUtf8(word)), 2) << word;
    EXPECT_FALSE(t.contains(QLatin1Char('\t')));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("#51")));
    EXPECT_EQ(t.count(QStringLiteral("Generated on Dec 17, 2026 - 09:05")), 2);
}

TEST(SalesReportPdf, LogoFromTheServerOnlyWhenItAnswers)
{
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    QHttpServer server;
    // The lambda keeps its own copy of the image bytes, so the route does not depend on the local
    // variable.
    server.route(QStringLiteral("/logo.png"), [png] { return QHttpServerResponse("image/png", png); });
    auto *tcp = new QTcpServer(&server);
    // Port 0 lets the system pick a free port, so the address can only be built after listen() has
    // succeeded. This check comes before HOME is changed, so a failure here leaves the environment
    // as it was.
    ASSERT_TRUE(tcp->listen(QHostAddress::LocalHost, 0));
    server.bind(tcp);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(tcp->serverPort());

    const QString scratch = makeScratchDir(QStringLiteral("report-home"));
    const QByteArray oldHome = qgetenv("HOME");
    // The report goes to the Downloads folder under HOME, so HOME points into the scratch
    // directory for this test. From here on the test uses only EXPECT checks, which do not return
    // early, so a failed check does not skip the restoring at the end.
    qputenv("HOME", scratch.toUtf8());
    StorageManager::resetInstance(scratch + QStringLiteral("/prefs"));
    auto open = []() -> QCoro::Task<bool> {
        co_await StorageManager::instance().initialize();
        co_return true;
    };
    runTask(open());
    // The fixed clock decides the file name: 09:05:07 on 17 December 2026 becomes 20261217_090507.
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7))));

    // Counts the clearly red pixels in the right half of the page's top quarter, where the logo is
    // drawn. The limits leave room for slightly changed colours at the edges of the scaled image.
    auto redPixels = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QImage page = pdfPageImage(f.readAll(), 0, 72);
        int count = 0;
        for (int y = 0; y < page.height() / 4; ++y)
            for (int x = page.width() / 2; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    ++count;
            }
        return count;
    };

    runTask(StorageManager::instance().saveString(QStringLiteral("organization_logo"), base + QStringLiteral("/logo.png")));
    const QString withLogo = runTask(PdfReportService::generateSalesReport(orders(3), QStringLiteral("Cafe One"),
                                                                           QDate(2026, 12, 8), QDate(2026, 12, 14)));
    EXPECT_EQ(withLogo, scratch + QStringLiteral("/Downloads/sales_report_20261217_090507.pdf"));
    EXPECT_GT(redPixels(withLogo), 500);

    // No route answers this path, so the download fails. The report must still be written, only
    // without its logo.
    runTask(StorageManager::instance().saveString(QStringLiteral("organization_logo"), base + QStringLiteral("/missing.png")));
    const QString without = runTask(PdfReportService::generateSalesReport(orders(3), QStringLiteral("Cafe One"),
                                                                          QDate(2026, 12, 8), QDate(2026, 12, 14)));
    // The same second: the later report replaces the earlier one.
    EXPECT_EQ(without, withLogo);
    EXPECT_EQ(QDir(scratch + QStringLiteral("/Downloads")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(redPixels(without), 0);

    // The storage instance and HOME belong to the whole process, so both are put back for the
    // tests that run after this one.
    StorageManager::resetInstance(QString());
    qputenv("HOME", oldHome);
    QDir(scratch).removeRecursively();
}

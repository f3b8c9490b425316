/*
 * Builds the ESC/POS byte streams for three documents: the customer's bill, the kitchen ticket and
 * a printer test page. Each one starts from a fresh generator, adds its lines and rows from top to
 * bottom, cuts the paper and hands the bytes back to the caller; nothing here sends them to a
 * printer. The bill alone deals in money, and it settles all its figures before laying out the
 * first line, so a bad amount ends it early. Its asynchronous form only obtains the logo and then
 * passes on to the synchronous one.
 */
#include "app/services/thermal_printer_byte_generator.h"

#include "app/build_config.h"
#include "app/services/organization_logo_loader.h"
#include "app/utils/bill_line_rule.h"
#include "app/utils/capability_profile.h"
#include "app/utils/clock.h"
#include "app/utils/escpos_generator.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/print_error.h"
#include "app/utils/receipt_logo.h"
#include "app/utils/receipt_text.h"
#include "app/utils/settings_override.h"
#include "app/utils/storage_manager.h"

#include <QUrl>
#include <exception>

namespace quorvel {

namespace {

using Style = EscPosStyle;
// Both lines are built during static initialisation, so ReceiptText::line must not rely on a
// namespace-scope object that another source file initialises at run time: the order between files
// is unspecified.
const QString kDashes = ReceiptText::line(u'-');
const QString kEquals = ReceiptText::line(u'=');

// A new generator for each document keeps text and style state from carrying over into the next.
// Call it inside the function given to build, so that a profile that fails to load is reported
// with that document's prefix.
EscPosGenerator freshGenerator()
{
    return EscPosGenerator(CapabilityProfile::load(QStringLiteral("default")));
}

// Runs a document's layout and turns any failure into the document's error.
template <typename F>
QByteArray build(const char *prefix, F &&layout)
{
    try {
        return layout();
    } catch (const PrintError &e) {
        // Passed on unchanged, without the prefix, so the caller sees the error as it was first
        // raised.
        throw;
    } catch (const std::exception &e) {
        throw PrintError(QString::fromLatin1(prefix) + QString::fromUtf8(e.what()));
    }
}

// An amount the bill prints, in paise; NaN, infinity or an amount beyond any
// bill fail the bill.
int64_t paiseOf(double v, const char *what)
{
    // Tested before the conversion, so toPaise is given finite values only and an empty result
    // from it can be reported as an amount that is too large.
    if (!std::isfinite(v))
        throw Money::NotANumber(QByteArray(what) + " is not a finite number");
    const std::optional<int64_t> paise = BillLineRule::toPaise(v);
    if (!paise)
        throw Money::NotANumber(QByteArray(what) + " is too large");
    return *paise;
}

// An empty result tells the bill to leave out the bracketed part after the receipt number.
QString orderTypeText(const std::optional<QString> &type)
{
    if (!type || type->isEmpty())
        return {};
    // The match is exact and case-sensitive; any other spelling is printed as it stands, in
    // capitals.
    if (*type == QLatin1String("pickup"))
        return QStringLiteral("DINE IN");
    return ReceiptText::printableField(*type).toUpper();
}

}  // namespace

// Reads the store afresh on each call, so a bill carries the values as they stand at that moment.
ReceiptOrganization ThermalPrinterByteGenerator::organizationFromPreferences()
{
    const StorageManager &store = StorageManager::instance();
    ReceiptOrganization org;
    org.name = store.getOrganizationName();
    org.logoUrl = store.getOrganizationLogo();
    org.billFooter = store.getOrganizationBillFooter();
    org.gstNumber = store.getOrganizationGstNumber();
    return org;
}

QString ThermalPrinterByteGenerator::websiteHost()
{
    // The setting needs its scheme: without one QUrl reads the text as a path and the host comes
    // out empty.
    const QUrl url(buildSetting(build_config::kWebsiteUrl, "QUORVEL_WEBSITE_URL"));
    return url.host();
}

// The bill and the organization are taken by value so that they live in the coroutine while the
// logo loads. The network manager is held by reference and must outlive the task. A logo that
// yields no image, or that cannot be prepared, leaves the bill to print without one.
QCoro::Task<QByteArray> ThermalPrinterByteGenerator::generateBillBytes(BillReceipt bill, ReceiptOrganization organization, QNetworkAccessManager &network)
{
    std::optional<QImage> logo;
    // A missing or blank logo address skips the network altogether.
    if (organization.logoUrl && !organization.logoUrl->trimmed().isEmpty()) {
        const std::optional<QImage> decoded = co_await OrganizationLogoLoader::load(network, *organization.logoUrl);
        if (decoded) {
            try {
                logo = ReceiptLogo::prepare(*decoded);
            } catch (const std::exception &e) {
                log::error(QStringLiteral("Error loading logo: ") + QString::fromUtf8(e.what()));
            }
        }
    }
    co_return generateBillBytes(bill, organization, logo);
}

QByteArray ThermalPrinterByteGenerator::generateBillBytes(const BillReceipt &bill, const ReceiptOrganization &organization, const std::optional<QImage> &logo)
{
    return build("Error generating bill bytes: ", [&] {
        EscPosGenerator g = freshGenerator();
        // The fallback stands in only for a name that is absent; one that is present but empty
        // stays empty.
        const QString name = ReceiptText::sanitizeForPrinter(organization.name.value_or(QStringLiteral("Restaurant"))).toUpper();

        // The figures in paise. Every amount is printed in whole rupees as the
        // growth of the rounded running sum (BillLineRule::wholeRupeeShares),
        // so the item amounts add up to the printed subtotal and the rows of
        // the totals block to the printed totals.
        std::vector<int64_t> itemPaise;
        int64_t S = 0, T = 0;
        for (const BillReceipt::Line &line : bill.items) {
            // A missing quantity counts as 1 and a missing price as 0. The item rows below use the
            // same default for the quantity, and the two must agree or the printed quantity would
            // not match its amount.
            const qint64 q = line.quantity.value_or(1);
            // One entry per bill line, in the same order, because the item rows look up their
            // rupees by index. Two at 49.50 give 9900 paise.
            itemPaise.push_back(paiseOf(double(q) * line.price.value_or(0), "item price"));
            S += itemPaise.back();
            // `gst` is the tax of the whole line, as charged.
            T += paiseOf(line.gst.value_or(0), "item tax");
        }
        const int64_t D = paiseOf(bill.deliveryCharge, "delivery charge");
        const int64_t X = paiseOf(bill.discount, "discount");
        // Credits are whole rupees already, so they skip the conversion to paise.
        const qint64 U = bill.usedCredits;
        const qint64 E = bill.earnedCredits;
        // Three items at 33.40 have running sums of 33.40, 66.80 and 100.20, rounded to 33, 67 and
        // 100, so they print as 33, 34 and 33. These add up to the subtotal of 100, where rounding
        // each alone would give 99.
        const std::vector<int64_t> itemRupees = BillLineRule::wholeRupeeShares(itemPaise);
        // Subtotal, tax, delivery charge and discount, in the order the block adds them.
        const std::vector<int64_t> block = BillLineRule::wholeRupeeShares({S, T, D, -X});
        // With subtotal 100.20, tax 5.01, delivery 30.00 and discount 10.50, the running sums
        // round to 100, 105, 135 and 125. The shares are then 100, 5, 30 and -10, the product
        // total is 105, and 20 of cashback brings the total to 105.
        const int64_t subtotalRupees = block[0];
        const int64_t productTotalRupees = block[0] + block[1];
        // The cashback used is whole rupees, so it comes off the rounded sum.
        int64_t totalRupees = 0;
        // The builtin reports a result that does not fit in 64 bits instead of overflowing, but it
        // covers the subtraction of the cashback only.
        if (__builtin_sub_overflow(productTotalRupees + block[2] + block[3], U, &totalRupees))
            throw Money::NotANumber("cashback used is too large");

        if (logo && !logo->isNull()) {
            // The logo is drawn on a copy that replaces the generator only on success, so a
            // failure midway leaves no partial image in the bill.
            EscPosGenerator withLogo = g;
            try {
                withLogo.image(*logo);
                g = withLogo;
            } catch (const std::exception &e) {
                log::error(QStringLiteral("Error printing logo: ") + QString::fromUtf8(e.what()));
            }
        }

        g.text(name, Style::center(true, 2));
        QString receipt = QStringLiteral("RECEIPT #") + ReceiptText::printableField(bill.orderNumber);
        if (const QString type = orderTypeText(bill.orderType); !type.isEmpty())
            receipt += QStringLiteral(" [") + type + u']';
        g.text(receipt, Style::center(true));
        // Read once, so the dates at the top and bottom agree even when midnight passes in
        // between.
        const QDateTime now = Clock::current().nowDateTime();
        g.text(ReceiptText::formatShortDate(now), Style::center());
        if (!bill.customerName.isEmpty() && bill.customerName != QLatin1String("Walk-in"))
            g.text(QStringLiteral("TO: ") + ReceiptText::nameOnPaper(bill.customerName), Style::left());
        g.text(kDashes);
        // The widths of a row add up to 12. The item rows use 7, 1 and 4 instead of 6, 2 and 4, so
        // the amount column still lines up with its heading.
        g.row({{6, QStringLiteral("ITEM"), Style::left(true)}, {2, QStringLiteral("QTY"), Style::center(true)}, {4, QStringLiteral("AMT"), Style::right(true)}});
        g.text(kDashes);
        for (qsizetype i = 0; i < bill.items.size(); ++i) {
            const BillReceipt::Line &line = bill.items[i];
            QString itemName = ReceiptText::nameOnPaper(line.name.value_or(QStringLiteral("Unknown Item")));
            // The limit counts UTF-16 units and applies to the name as nameOnPaper returns it.
            if (itemName.size() > 18)
                itemName.truncate(18);
            const qint64 q = line.quantity.value_or(1);
            g.row({{7, itemName, Style::left()},
                   {1, QString::number(q), Style::center()},
                   {4, Money::printRs(double(itemRupees[size_t(i)])), Style::right()}});
        }
        g.text(kDashes);
        auto total = [&](const QString &label, const QString &amount, bool bold = false) {
            g.row({{8, label, Style::left(bold)}, {4, amount, Style::right(bold)}});
        };
        total(QStringLiteral("Subtotal:"), Money::printRs(double(subtotalRupees)));
        // The optional rows are decided by the exact paise, not the rounded share: a tax of 0.30
        // on a subtotal of 100.00 still gets its row, although its share is 0.
        if (T > 0)
            total(QStringLiteral("Tax:"), Money::printRs(double(block[1])));
        total(QStringLiteral("Product Total:"), Money::printRs(double(productTotalRupees)), true);
        if (D > 0)
            total(QStringLiteral("Delivery Charge:"), Money::printRs(double(block[2])));
        // The discount went into the block negated, so its share is turned positive again;
        // printMinusRs supplies the sign.
        if (X > 0)
            total(QStringLiteral("Discount:"), Money::printMinusRs(double(-block[3])));
        if (U > 0)
            total(QStringLiteral("Cashback:"), QStringLiteral("-Rs") + QString::number(U));
        // Shown for information only: earned cashback does not enter the total.
        if (E > 0)
            total(QStringLiteral("Cashback Earned:"), QStringLiteral("+Rs") + QString::number(E));
        // Both are positive here, so their sum is exact in 64 unsigned bits
        // however large the credits are.
        if (E > 0 && U > 0)
            total(QStringLiteral("Total Saving:"), QStringLiteral("Rs") + QString::number(quint64(E) + quint64(U)), true);
        g.text(kDashes);
        total(QStringLiteral("TOTAL:"), Money::printRs(double(totalRupees)), true);
        g.text(kEquals, Style::center());
        g.text(QStringLiteral("Thank you for choosing"), Style::center(true));
        g.text(name, Style::center(true));
        const QString footer = ReceiptText::printableField(organization.billFooter.value_or(QString()));
        // Tested after cleaning, so a footer with nothing printable leaves no blank gap either.
        if (!footer.isEmpty()) {
            g.emptyLines(1);
            g.text(footer, Style::center());
        }
        g.emptyLines(1);
        g.text(kEquals, Style::center());
        g.text(ReceiptText::formatShortDate(now) + QStringLiteral(" | ") + websiteHost(), Style::center());
        // A number on the bill wins over the organization's even when it is empty, and an empty
        // one suppresses the line.
        const QString gst = ReceiptText::printableField(bill.gstNumber ? *bill.gstNumber : organization.gstNumber.value_or(QString()));
        if (!gst.isEmpty())
            g.text(QStringLiteral("GSTIN: ") + gst, Style::center(true));
        g.feed(1);
        g.beep();
        g.cut();
        return g.takeBytes();
    });
}

// Carries no prices and never reads the clock: the time comes from the order's creation, so
// printing the ticket again shows the same time.
QByteArray ThermalPrinterByteGenerator::generateKotBytes(const KitchenTicket &ticket)
{
    return build("Error generating KOT bytes: ", [&] {
        EscPosGenerator g = freshGenerator();
        g.text(ReceiptText::sanitizeForPrinter(ticket.organizationName.value_or(QStringLiteral("Restaurant"))).toUpper(), Style::center(true, 2));
        g.text(kEquals);
        g.emptyLines(1);
        g.text(QStringLiteral("KITCHEN ORDER TICKET (#") + ReceiptText::printableField(ticket.orderNumber) + u')', Style::center(true));
        g.emptyLines(1);
        g.text(kDashes);
        // Unlike the bill, which leaves the customer line out for a walk-in, the ticket always
        // prints one.
        const QString customer = ticket.customerName.isEmpty() || ticket.customerName == QLatin1String("Walk-in")
            ? QStringLiteral("Customer: Walk-in")
            : QStringLiteral("Customer: ") + ReceiptText::nameOnPaper(ticket.customerName);
        g.row({{8, customer, Style::left(true)}, {4, ReceiptText::formatTicketTime(ticket.createdOn), Style::right()}});
        if (ticket.tableNumber && !ticket.tableNumber->isEmpty())
            g.text(QStringLiteral("Table: ") + ReceiptText::printableField(*ticket.tableNumber), Style::left(true));
        for (const KitchenTicket::Line &line : ticket.items) {
            QString itemName = ReceiptText::nameOnPaper(line.name.value_or(QStringLiteral("Unknown Item")));
            // Longer than on the bill, since the item has the line to itself with only the
            // quantity before it.
            if (itemName.size() > 28)
                itemName.truncate(28);
            g.text(QString::number(line.quantity.value_or(1)) + QStringLiteral(" x ") + itemName, Style::left(true));
        }
        g.emptyLines(1);
        // Counts the ticket's lines, not the quantities: 3 of one dish and 1 of another give 2.
        g.text(QStringLiteral("Total Items: ") + QString::number(ticket.items.size()), Style::center(true));
        g.feed(2);
        g.cut();
        return g.takeBytes();
    });
}

// Needs no order data; it runs through the styles, alignments, sizes and columns so that each can
// be checked by eye on paper.
QByteArray ThermalPrinterByteGenerator::generateTestPageBytes(const std::optional<QString> &organizationName)
{
    return build("Error generating test page bytes: ", [&] {
        EscPosGenerator g = freshGenerator();
        auto rule = [&] {
            g.emptyLines(1);
            g.text(kEquals);
            g.emptyLines(1);
        };
        g.text(QStringLiteral("TEST PRINT"), Style::center(true, 2));
        g.text(kEquals);
        g.emptyLines(1);
        // An absent name falls back to the website host, while an empty one prints as an empty
        // line.
        const QString name = organizationName ? ReceiptText::printableField(*organizationName) : websiteHost();
        g.text(name.toUpper(), Style::center(true));
        rule();
        g.text(QStringLiteral("Printer Test Successful!"), Style::center());
        rule();
        // One reading serves both lines, so the date and time belong to the same instant.
        const QDateTime now = Clock::current().nowDateTime();
        g.text(QStringLiteral("Date: ") + ReceiptText::formatDate(now), Style::center());
        g.text(QStringLiteral("Time: ") + ReceiptText::formatTime(now), Style::center());
        rule();
        g.text(QStringLiteral("Text Styles Test"), Style::center(true));
        g.text(QStringLiteral("Normal text"), Style::left());
        g.text(QStringLiteral("Bold text"), Style::left(true));
        // Spelled out because the underline flag, the third value, is set here; the second is bold
        // and the last the size.
        g.text(QStringLiteral("Underlined text"), {Style::Align::Left, false, true, 1});
        g.text(QStringLiteral("Bold & Underlined"), {Style::Align::Left, true, true, 1});
        rule();
        g.text(QStringLiteral("Left aligned text"), Style::left());
        g.text(QStringLiteral("Center aligned text"), Style::center());
        g.text(QStringLiteral("Right aligned text"), Style::right());
        rule();
        g.text(QStringLiteral("Size 1"), Style::left(false, 1));
        g.text(QStringLiteral("Size 2"), Style::left(false, 2));
        g.text(QStringLiteral("Size 3"), Style::left(false, 3));
        rule();
        g.row({{6, QStringLiteral("Item"), Style::left(true)}, {3, QStringLiteral("Qty"), Style::center(true)}, {3, QStringLiteral("Price"), Style::right(true)}});
        g.text(kDashes);
        g.row({{6, QStringLiteral("Test Item 1"), Style::left()}, {3, QStringLiteral("2"), Style::center()}, {3, QStringLiteral("100"), Style::right()}});
        rule();
        g.text(QStringLiteral("If you can read this,"), Style::center());
        g.text(QStringLiteral("your printer is working correctly!"), Style::center(true));
        g.emptyLines(2);
        g.feed(2);
        g.cut();
        return g.takeBytes();
    });
}

}  // namespace quorvel

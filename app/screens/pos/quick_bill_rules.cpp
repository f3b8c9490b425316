/*
 * Turns the quick bill panel's state into error texts, labels, a save request and orders for
 * display, through static functions that keep no state between calls. Before a save, the entry and
 * bounds checks return the first problem they meet, or nullopt. request() then maps the bill lines
 * and the table, delivery and customer choices to what is sent. After a sale, previewOrder() joins
 * the answer's ids, status and credits with totals the panel already holds, while paymentOrder()
 * builds a similar order without any answer.
 */
#include "app/screens/pos/quick_bill_rules.h"

#include "app/models/json_read.h"
#include "app/models/request_limits.h"
#include "app/utils/money.h"
#include "app/services/quick_bill_calculation_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

// The result ends in a space in each case: phone "9876543210" and name "Asha" give "Bill for:
// (9876543210)Asha ", and two empty inputs give "Bill for: Walk-in ".
QString QuickBillRules::customerLine(const QString &phone, const QString &name)
{
    QString who;
    if (!phone.isEmpty())
        who = QStringLiteral("(") + phone + QStringLiteral(")");
    who += name;
    if (who.isEmpty())
        who = QStringLiteral("Walk-in");
    return QStringLiteral("Bill for: ") + who + QStringLiteral(" ");
}

// Both entries are optional, so an empty one passes. The phone is tested before the name, and only
// the first error is returned.
std::optional<QString> QuickBillRules::customerEntryError(const QString &phone, const QString &name)
{
    // Static, so the expression is built once and shared by later calls. The length test comes
    // first, so only ten-character entries reach the pattern. A leading plus uses up one of those
    // ten: "+123456789" has the right length but leaves nine characters where the pattern wants
    // ten, and fails.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9\\s\\-\\(\\)]{10,}$"));
    if (!phone.isEmpty()) {
        if (phone.size() != 10)
            return QStringLiteral("Phone number must be 10 digits");
        if (!pattern.match(phone).hasMatch())
            return QStringLiteral("Invalid phone number format");
    }
    if (!name.isEmpty() && name.size() < 2)
        return QStringLiteral("Name must be at least 2 characters");
    return std::nullopt;
}

// Both limits are inclusive: a bill with exactly kMaxOrderLines lines, or with a total of exactly
// Money::kMaxAmount, still passes.
std::optional<QString> QuickBillRules::billBoundsError(qsizetype lineCount, const QuickBillTotals &totals)
{
    if (lineCount > kMaxOrderLines)
        return QStringLiteral("A bill can hold at most %1 lines: save this one and start another").arg(kMaxOrderLines);
    // A negative delivery charge counts as zero, so it can't pull an oversized total back under
    // the limit. The discount isn't taken off here either.
    const double total = totals.productTotal + std::max(0.0, totals.deliveryCharge);
    // The finite test is needed for NaN, which compares false with everything and would slip past
    // the limit test alone.
    if (!std::isfinite(total) || total > Money::kMaxAmount)
        return QStringLiteral("A bill cannot be more than %1: split it into smaller bills").arg(Money::rupees(Money::kMaxAmount));
    return std::nullopt;
}

QString QuickBillRules::tableNarrative(const Table &table)
{
    // A narrative that is present but empty counts as none, so table number "5" then gives "Table
    // 5".
    if (table.tableNarrative && !table.tableNarrative->isEmpty())
        return *table.tableNarrative;
    return QStringLiteral("Table ") + table.tableNumber;
}

bool QuickBillRules::isWalkIn(const std::optional<Table> &table)
{
    return !table || table->isOwnerTable();
}

// Builds the items first, then takes one of two paths. A continued order returns early and ignores
// the delivery inputs; a new bill chooses its narrative, charge and type from delivery and table
// together.
OrderService::QuickBill QuickBillRules::request(const SaveInput &in)
{
    OrderService::QuickBill bill;
    for (const BillLine &l : in.lines) {
        Json item = Json::object();
        // The request's product_id carries the line's variant id, whereas the preview and payment
        // items use l.productId. No price goes out with the item.
        item["product_id"] = l.variantId;
        item["quantity"] = l.quantity;
        item["notes"] = toStdString(l.notes.value_or(QString()));
        bill.items.push_back(std::move(item));
    }
    bill.discount = in.discount;
    bill.customerPhone = in.customerPhone;
    if (in.continuingOrder) {
        // Not the same rule as isWalkIn(): here a missing table gives false, there it gives true.
        bill.walkIn = in.table && in.table->isOwnerTable();
        bill.deliveryCharge = 0;
        if (in.table)
            bill.tableNarrative = tableNarrative(*in.table);
        bill.orderType = QStringLiteral("pickup");
        return bill;
    }
    bill.walkIn = isWalkIn(in.table);
    // A charge left over from an earlier delivery choice is dropped once delivery is off, and a
    // negative one becomes 0.
    bill.deliveryCharge = in.isDelivery && in.deliveryCharge > 0 ? in.deliveryCharge : 0;
    // Delivery wins over a selected table: the owner table's narrative is sent even when in.table
    // is set.
    if (in.isDelivery || !in.table)
        bill.tableNarrative = in.ownerTableNarrative;
    else
        bill.tableNarrative = tableNarrative(*in.table);
    bill.orderType = in.isDelivery ? QStringLiteral("delivery") : QStringLiteral("pickup");
    return bill;
}

// The order of the tests is the priority: saving hides validating, which hides editing, which
// hides the table kind. An edit being saved reads "Updating..." whatever the table.
QString QuickBillRules::mainButtonLabel(const ButtonState &s)
{
    if (s.saving) {
        if (s.editing)
            return QStringLiteral("Updating...");
        return s.nonOwnerTable ? QStringLiteral("Saving...") : QStringLiteral("Generating...");
    }
    if (s.validating)
        return QStringLiteral("Validating...");
    if (s.editing)
        return QStringLiteral("Update Order");
    if (s.nonOwnerTable)
        return QStringLiteral("Save Order");
    return QStringLiteral("Generate Paid Bill");
}

std::optional<QString> QuickBillRules::previewCustomerName(const QString &answerPhone, const QString &userPhone,
                                                           const QString &customerName)
{
    // The answer's phone counts as the customer's only when it differs from the user's own. Name
    // "Asha" with phone "9876543210" gives "Asha (9876543210)"; a name that merely repeats the
    // phone is shown once.
    if (!answerPhone.isEmpty() && answerPhone != userPhone) {
        if (!customerName.isEmpty() && customerName != answerPhone)
            return customerName + QStringLiteral(" (") + answerPhone + QStringLiteral(")");
        return answerPhone;
    }
    // Reached only when the answer's phone equals the user's, so customerName is passed over for
    // the neutral word.
    if (!answerPhone.isEmpty())
        return QStringLiteral("Customer");
    if (!customerName.isEmpty())
        return customerName;
    if (userPhone.isEmpty())
        return QStringLiteral("Customer");
    // Neither an answer phone nor a name, but the user's phone is known: the order carries no name
    // at all.
    return std::nullopt;
}

QString QuickBillRules::textOf(const Json &answer, const char *key)
{
    const Json *v = json_read::find(answer, key);
    if (!v)
        return {};
    // Strings are taken out directly, so they come without JSON quotes.
    if (v->is_string())
        return toQString(v->get<std::string>());
    return json_read::textForm(*v);
}

namespace {

// Text that doesn't parse as an integer gives 0.
int64_t integerText(const QString &text)
{
    return json_read::parseIntegerText(text).value_or(0);
}

int64_t wholeOf(const Json &answer, const char *key)
{
    return json_read::lenientInteger(json_read::find(answer, key), 0);
}

}  // namespace

QuickBillRules::Preview QuickBillRules::previewOrder(const Json &answer, const QuickBillTotals &totals,
                                                     double discount, const QList<BillLine> &lines,
                                                     bool taxIncluded, const std::optional<QString> &customerName,
                                                     const Timestamp &now)
{
    Preview p;
    Order &o = p.order;
    // Going through text lets the answer hold the id as a JSON number or as a string; both end up
    // as the same integer.
    o.id = integerText(textOf(answer, "order_id"));
    o.orderNumber = integerText(textOf(answer, "order_number"));
    o.userName = customerName;
    if (const Json *t = json_read::find(answer, "table_narrative"))
        o.tableNumber = t->is_string() ? toQString(t->get<std::string>()) : json_read::textForm(*t);
    o.status = textOf(answer, "order_flow") == QStringLiteral("direct_to_paid") ? QStringLiteral("paid")
                                                                               : QStringLiteral("placed");
    o.totalAmount = totals.subtotal;
    o.taxAmount = totals.tax;
    o.deliveryCharge = totals.deliveryCharge;
    o.discount = discount;
    o.usedCredits = wholeOf(answer, "used_credits");
    o.earnedCredits = wholeOf(answer, "earned_credits");
    // Used credits pay part of the bill: a final amount of 500 with 50 credits used shows 450.
    // Earned credits are only recorded.
    o.finalAmount = totals.finalAmount - double(o.usedCredits);
    o.createdOn = now;
    o.updatedOn = now;
    const QString orderType = textOf(answer, "order_type");
    // Without a type in the answer, the Order keeps its default.
    if (!orderType.isEmpty())
        o.orderType = orderType;
    for (const BillLine &l : lines) {
        OrderItem item;
        item.id = l.id;
        item.orderId = o.id;
        item.productId = l.productId;
        item.productName = l.name.isEmpty() ? QStringLiteral("Unknown") : l.name;
        item.status = QStringLiteral("paid");
        item.quantity = l.quantity;
        // The line as the back end stores it: the same rule, to the paisa.
        if (const auto priced = QuickBillCalculationService::priceLine(l.toBillItem(), taxIncluded)) {
            item.unitPrice = BillLineRule::toRupees(priced->unitPrice);
            item.gst = BillLineRule::toRupees(priced->tax);
            item.lineTotal = BillLineRule::toRupees(priced->total);
        } else {
            // A line that can't be priced shows NaN rather than 0, so it can't be mistaken for a
            // free item.
            item.unitPrice = item.gst = item.lineTotal = std::numeric_limits<double>::quiet_NaN();
        }
        item.notes = l.notes.value_or(QString());
        item.createdOn = now;
        item.updatedOn = now;
        p.items.push_back(item);
    }
    o.itemsCount = p.items.size();
    return p;
}

// No answer exists yet, so the order id, number, customer and credits keep their defaults. Items
// carry the line's own price as unitPrice; their tax, line total and notes are not filled in.
QuickBillRules::Preview QuickBillRules::paymentOrder(const QuickBillTotals &totals, double discount,
                                                     const QList<BillLine> &lines, const Timestamp &now)
{
    Preview p;
    Order &o = p.order;
    o.status = QStringLiteral("accepted");
    o.totalAmount = totals.subtotal;
    o.taxAmount = totals.tax;
    o.deliveryCharge = totals.deliveryCharge;
    o.finalAmount = totals.finalAmount;
    o.discount = discount;
    o.createdOn = now;
    o.updatedOn = now;
    for (const BillLine &l : lines) {
        OrderItem item;
        item.id = l.id;
        item.productId = l.productId;
        item.productName = l.name.isEmpty() ? QStringLiteral("Item") : l.name;
        item.status = QStringLiteral("accepted");
        item.quantity = l.quantity;
        item.unitPrice = l.price;
        item.createdOn = now;
        item.updatedOn = now;
        p.items.push_back(item);
    }
    o.itemsCount = p.items.size();
    return p;
}

}  // namespace quorvel

/*
 * Turns an order, its items and the table list into the texts, colours, rows and actions that the
 * details page paints. These are free functions that keep no state between calls. The page picks
 * its order with liveOrder and feeds the result to the others, of which summaryRows and timeline
 * build on the smaller text helpers. Statuses are compared as exact lower-case strings, and an
 * unknown one ends in grey or in no action.
 */
#include "app/screens/orders/order_details_presenter.h"

#include "app/utils/money.h"
#include "app/utils/order_calculations.h"

#include <QLocale>

namespace quorvel::OrderDetailsPresenter {

// The C locale keeps the format the same whatever the user's language settings are. Day and month
// are not padded, while hours and minutes have two digits.
QString dateTimeText(const Timestamp &t)
{
    return QLocale::c().toString(t.toDateTime(), QStringLiteral("d/M/yyyy HH:mm"));
}

// The number stored on the order wins over the table list, and an empty number counts as missing.
// The list is searched by id only after that.
QString tableText(const Order &order, const std::vector<Table> &tables)
{
    if (order.tableNumber && !order.tableNumber->isEmpty())
        return Table::isOwnerTableNumber(*order.tableNumber) ? QStringLiteral("Reception") : *order.tableNumber;
    // This test must come before the loop, which dereferences tableId.
    if (!order.tableId)
        return QStringLiteral("N/A");
    for (const Table &t : tables)
        if (t.id == *order.tableId)
            return t.isOwnerTable() ? QStringLiteral("Reception") : t.tableNumber;
    // The order names a table id that the given list does not hold, as happens with an empty list.
    return QStringLiteral("N/A");
}

// The vector order is the display order. Optional rows need a non-empty name or an amount above
// zero, so an order with no customer name, tax, delivery charge, discount or used credits gives
// nine entries, two of them dividers.
std::vector<SummaryRow> summaryRows(const Order &order, const std::vector<Table> &tables)
{
    using K = SummaryRow::Kind;
    std::vector<SummaryRow> rows;
    rows.push_back({QStringLiteral("Order Number"), QStringLiteral("#%1").arg(order.orderNumber), K::Plain});
    if (order.userName && !order.userName->isEmpty())
        rows.push_back({QStringLiteral("Customer"), *order.userName, K::Plain});
    rows.push_back({QStringLiteral("Table"), tableText(order, tables), K::Plain});
    rows.push_back({QStringLiteral("Created"), dateTimeText(order.createdOn), K::Plain});
    rows.push_back({QStringLiteral("Updated"), dateTimeText(order.updatedOn), K::Plain});
    rows.push_back({{}, {}, K::Divider});
    rows.push_back({QStringLiteral("Subtotal"), OrderCalculations::getSubtotalString(order), K::Plain});
    if (order.taxAmount > 0)
        rows.push_back({QStringLiteral("Tax"), OrderCalculations::getTaxString(order), K::Plain});
    rows.push_back({{}, {}, K::Divider});
    rows.push_back({QStringLiteral("Product Total"), OrderCalculations::getProductTotalString(order), K::ProductTotal});
    if (order.deliveryCharge > 0)
        rows.push_back({QStringLiteral("Delivery Charge"), Money::rupeesFixed(order.deliveryCharge, 2), K::Plain});
    if (order.discount > 0)
        rows.push_back({QStringLiteral("Discount"), OrderCalculations::getDiscountString(order), K::Discount});
    // This row reads usedCredits; the earnedCredits of the same order go to cashbackBoxText.
    if (order.usedCredits > 0)
        rows.push_back({QStringLiteral("Cashback"), OrderCalculations::getCashbackString(order), K::Credit});
    rows.push_back({QStringLiteral("Final Amount"), OrderCalculations::getFinalAmountString(order), K::Total});
    return rows;
}

QString cashbackBoxText(const Order &order)
{
    if (order.earnedCredits <= 0)
        return {};
    return QStringLiteral("🎉 Customer earned ₹%1 cashback from this order!").arg(order.earnedCredits);
}

QColor orderStatusColor(const QString &status)
{
    if (status == QLatin1String("placed")) return OrderColors::orange();
    if (status == QLatin1String("accepted")) return OrderColors::blue();
    if (status == QLatin1String("preparing")) return OrderColors::purple();
    if (status == QLatin1String("ready") || status == QLatin1String("paid")) return OrderColors::green();
    if (status == QLatin1String("served")) return OrderColors::teal();
    if (status == QLatin1String("cancelled")) return OrderColors::red();
    return OrderColors::grey();
}

// The item scale differs from the order scale: "preparing" is blue here but purple for an order,
// and "placed" falls through to grey.
QColor itemStatusColor(const QString &status)
{
    if (status == QLatin1String("preparing")) return OrderColors::blue();
    if (status == QLatin1String("ready")) return OrderColors::green();
    if (status == QLatin1String("served")) return OrderColors::teal();
    if (status == QLatin1String("cancelled")) return OrderColors::red();
    return OrderColors::grey();
}

// A cancelled order overrides its items, so an item still stored as "served" shows as "cancelled".
QString shownItemStatus(const OrderItem &item, const Order &order)
{
    return order.status == QLatin1String("cancelled") ? QStringLiteral("cancelled") : item.status;
}

// Both names are optional. When the order has no name, a non-empty item user differs from it and
// the line is shown.
bool showsOrderedBy(const OrderItem &item, const Order &order)
{
    return item.user && !item.user->isEmpty() && item.user != order.userName;
}

// The price is for one unit and is not multiplied by the quantity; the stored line total is shown
// by lineTotalText.
QString priceText(const OrderItem &item, bool taxIncluded)
{
    QString text = QStringLiteral("%1x ").arg(item.quantity) + Money::rupeesFixed(item.unitPrice, 2);
    if (!taxIncluded && item.gst > 0)
        text += QStringLiteral(" + ") + Money::rupees(item.gst) + QStringLiteral(" tax");
    return text;
}

QString lineTotalText(const OrderItem &item)
{
    return Money::rupeesFixed(item.lineTotal, 2);
}

// An item moves one step at a time, from placed to preparing to ready to served, and only while
// its order is accepted or paid. A ready item in a paid order gets "Served"; the same item in a
// placed order gets nothing.
std::optional<StatusAction> itemAction(const OrderItem &item, const Order &order)
{
    if (shownItemStatus(item, order) == QLatin1String("cancelled"))
        return std::nullopt;
    if (order.status != QLatin1String("accepted") && order.status != QLatin1String("paid"))
        return std::nullopt;
    if (item.status == QLatin1String("placed"))
        return StatusAction{QStringLiteral("Start Cooking"), QStringLiteral("preparing"), OrderColors::blue()};
    if (item.status == QLatin1String("preparing"))
        return StatusAction{QStringLiteral("Ready to Serve"), QStringLiteral("ready"), OrderColors::green()};
    if (item.status == QLatin1String("ready"))
        return StatusAction{QStringLiteral("Served"), QStringLiteral("served"), OrderColors::purple()};
    return std::nullopt;
}

// The values mix new statuses with the print commands that runOrderAction separates. An empty
// result makes the page leave out the actions section.
std::vector<StatusAction> orderActions(const QString &orderStatus)
{
    if (orderStatus == QLatin1String("placed"))
        return {{QStringLiteral("Accept Order"), QStringLiteral("accepted"), OrderColors::blue()},
                {QStringLiteral("Cancel Order"), QStringLiteral("cancelled"), OrderColors::red()}};
    if (orderStatus == QLatin1String("accepted"))
        return {{QStringLiteral("Mark as Paid"), QStringLiteral("paid"), OrderColors::green()},
                {QStringLiteral("Preview KOT"), QStringLiteral("print_kot"), OrderColors::orange()}};
    // The invalid colour tells actionButton to use the normal text colour.
    if (orderStatus == QLatin1String("paid"))
        return {{QStringLiteral("Print Bill"), QStringLiteral("print_bill"), QColor()}};
    return {};
}

// There are at most two entries. An order accepted and then paid shows only "Order paid", timed by
// updatedOn, with no entry for the acceptance.
std::vector<TimelineEntry> timeline(const Order &order)
{
    std::vector<TimelineEntry> out{{QStringLiteral("Order Created"), dateTimeText(order.createdOn), true}};
    if (order.status != QLatin1String("placed"))
        out.push_back({QStringLiteral("Order ") + order.status, dateTimeText(order.updatedOn), false});
    return out;
}

// Returns a copy, so the page's order stays valid when the list changes later.
Order liveOrder(const std::vector<Order> &orders, const Order &openedWith)
{
    for (const Order &o : orders)
        if (o.id == openedWith.id)
            return o;
    return openedWith;
}

}  // namespace quorvel::OrderDetailsPresenter

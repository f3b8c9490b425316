#include "app/screens/orders/order_card_presenter.h"

#include "app/models/table.h"
#include "app/utils/money.h"
#include "app/utils/order_calculations.h"

#include <algorithm>

namespace quorvel {

namespace OrderColors {
QColor orange() { return QColor::fromRgba(0xFFFF9800); }
QColor blue() { return QColor::fromRgba(0xFF2196F3); }
QColor green() { return QColor::fromRgba(0xFF4CAF50); }
QColor red() { return QColor::fromRgba(0xFFF44336); }
QColor teal() { return QColor::fromRgba(0xFF009688); }
QColor purple() { return QColor::fromRgba(0xFF9C27B0); }
QColor grey() { return QColor::fromRgba(0xFF9E9E9E); }
QColor standardRed() { return red(); }
}  // namespace OrderColors

namespace OrderCardPresenter {

QString ageText(const Timestamp &created, const Timestamp &now)
{
    const int64_t seconds = (now.micros() - created.micros()) / 1000000;
    if (seconds < 60)
        return QStringLiteral("Just now");
    const int64_t minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    const int64_t hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    return QStringLiteral("%1d ago").arg(hours / 24);
}

std::optional<QString> notchText(const std::optional<QString> &tableNumber)
{
    if (!tableNumber || tableNumber->isEmpty())
        return std::nullopt;
    if (Table::isOwnerTableNumber(*tableNumber))
        return QStringLiteral("Reception");
    return QStringLiteral("Table ") + *tableNumber;
}

std::optional<QString> typeBadgeText(const std::optional<QString> &orderType)
{
    if (!orderType)
        return std::nullopt;
    if (*orderType == QLatin1String("pickup") || *orderType == QLatin1String("table"))
        return QStringLiteral("Dine In");
    return QStringLiteral("Delivery");
}

QColor statusChipColor(const QString &status)
{
    if (status == QLatin1String("placed")) return OrderColors::orange();
    if (status == QLatin1String("accepted")) return OrderColors::blue();
    if (status == QLatin1String("preparing")) return OrderColors::purple();
    if (status == QLatin1String("ready")) return OrderColors::green();
    if (status == QLatin1String("served")) return OrderColors::teal();
    if (status == QLatin1String("paid")) return OrderColors::green();
    if (status == QLatin1String("cancelled")) return OrderColors::red();
    return OrderColors::grey();
}

bool isItemNew(const OrderItem &item, const Timestamp &orderCreated)
{
    return item.createdOn.micros() - orderCreated.micros() > 30LL * 1000000;
}

std::vector<OrderItem> sortItemsByNewness(const std::vector<OrderItem> &items, const Timestamp &orderCreated)
{
    std::vector<OrderItem> fresh;
    std::vector<OrderItem> old;
    for (const OrderItem &i : items)
        (isItemNew(i, orderCreated) ? fresh : old).push_back(i);
    std::stable_sort(fresh.begin(), fresh.end(), [](const OrderItem &a, const OrderItem &b) { return a.createdOn > b.createdOn; });
    std::stable_sort(old.begin(), old.end(), [](const OrderItem &a, const OrderItem &b) { return a.createdOn < b.createdOn; });
    fresh.insert(fresh.end(), old.begin(), old.end());
    return fresh;
}

QString rowStatus(const OrderItem &item, const QString &liveOrderStatus)
{
    return liveOrderStatus == QLatin1String("cancelled") ? QStringLiteral("cancelled") : item.status;
}

QString lineName(const OrderItem &item)
{
    QString name;
    if (item.productName)
        name = *item.productName;
    else if (item.product)
        name = item.product->productName;
    else
        name = QStringLiteral("Product %1").arg(item.productId);
    if (item.product && !item.product->variants.empty()) {
        const Json &v = item.product->variants.front();
        QString suffix;
        if (v.is_object()) {
            const char *key = v.contains("label") ? "label" : "variant_name";
            if (v.contains(key) && v[key].is_string())
                suffix = QString::fromStdString(v[key].get<std::string>());
        }
        if (!suffix.isEmpty())
            name += QStringLiteral(" - ") + suffix;
    }
    return name;
}

bool showsOrderedBy(const OrderItem &item, const Order &order)
{
    if (!item.user || item.user->isEmpty() || item.user == order.userName)
        return false;
    return order.orderType != QStringLiteral("delivery") && order.orderType != QStringLiteral("pickup");
}

InfoLines infoLines(const Order &order, const std::optional<OrderTotals> &totals)
{
    InfoLines lines;
    lines.showsQrButton = order.status == QLatin1String("accepted") || order.status == QLatin1String("paid");
    if (!totals) {
        lines.second = QStringLiteral("Total: ") + OrderCalculations::getProductTotalString(order);
        lines.final = QStringLiteral("Final: ") + OrderCalculations::getFinalAmountRoundedString(order);
        return lines;
    }
    lines.first = QStringLiteral("Subtotal: ") + Money::rupeesFixed(totals->subtotal, 2);
    if (totals->tax > 0)
        lines.first += QStringLiteral("   Tax: ") + Money::rupeesFixed(totals->tax, 2);
    lines.second = QStringLiteral("Total: ") + Money::rupeesFixed(totals->total, 2);
    if (order.deliveryCharge > 0)
        lines.second += QStringLiteral("   Delivery: ") + Money::rupeesFixed(order.deliveryCharge, 2);
    if (totals->discount > 0)
        lines.second += QStringLiteral("   Disc: ") + Money::rupeesFixed(totals->discount, 2);
    if (order.usedCredits > 0)
        lines.second += QStringLiteral("   Cashback: ₹%1.00").arg(order.usedCredits);
    lines.final = QStringLiteral("Final: ") + Money::rupees(totals->finalAmount);
    return lines;
}

QString earnedCreditsText(const Order &order)
{
    if (order.earnedCredits <= 0)
        return {};
    return QStringLiteral("User Earned ₹%1 cashback!").arg(order.earnedCredits);
}

std::vector<StatusAction> availableActions(const QString &orderStatus)
{
    if (orderStatus == QLatin1String("placed"))
        return {{QStringLiteral("Accept Order"), QStringLiteral("accepted"), OrderColors::blue()},
                {QStringLiteral("Cancel Order"), QStringLiteral("cancelled"), OrderColors::red()}};
    if (orderStatus == QLatin1String("accepted"))
        return {{QStringLiteral("Add/Remove Items"), QStringLiteral("add_remove_items"), OrderColors::blue()},
                {QStringLiteral("Mark as Paid"), QStringLiteral("paid"), OrderColors::green()},
                {QStringLiteral("Preview KOT"), QStringLiteral("print_kot"), OrderColors::orange()}};
    if (orderStatus == QLatin1String("paid"))
        return {{QStringLiteral("Print Bill"), QStringLiteral("print_bill"), QColor()}};
    return {};
}

int listVisibleRows(int itemCount, bool showAll)
{
    return showAll ? itemCount : std::min(itemCount, 2);
}

QString toggleText(int itemCount, bool showAll)
{
    if (itemCount <= 2)
        return {};
    return showAll ? QStringLiteral("Show less") : (itemCount - 2 == 1 ? QStringLiteral("+1 more item") : QStringLiteral("+%1 more items").arg(itemCount - 2));
}

bool canSwipeOrder(const QString &liveOrderStatus)
{
    return liveOrderStatus == QLatin1String("accepted");
}

bool canSwipeItems(const QString &liveOrderStatus, const Order &order)
{
    if (liveOrderStatus == QLatin1String("paid") || liveOrderStatus == QLatin1String("cancelled"))
        return false;
    return order.items.size() < 6;
}

bool itemAllowsCancel(const QString &itemStatus)
{
    const QString s = itemStatus.toLower();
    return s == QLatin1String("placed") || s == QLatin1String("preparing") || s == QLatin1String("ready");
}

std::vector<OrderItem> unservedItems(const std::vector<OrderItem> &items)
{
    std::vector<OrderItem> out;
    for (const OrderItem &i : items)
        if (i.status != QLatin1String("served") && i.status != QLatin1String("cancelled"))
            out.push_back(i);
    return out;
}

ServeAllPlan serveAllPlan(const std::vector<OrderItem> &items)
{
    ServeAllPlan plan;
    for (const OrderItem &i : unservedItems(items))
        plan.itemsToServe.push_back(i.id);
    if (plan.itemsToServe.empty()) {
        plan.question = QStringLiteral("Confirm payment completion for this order?");
        plan.buttonText = QStringLiteral("Mark Paid");
    } else {
        plan.question = QStringLiteral("Would you like to automatically serve all items and mark the order as paid?");
        plan.buttonText = QStringLiteral("Serve & Mark Paid");
    }
    return plan;
}

QColor serveAllStatusColor(const QString &status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("placed")) return OrderColors::orange();
    if (s == QLatin1String("cooking") || s == QLatin1String("accepted")) return OrderColors::blue();
    if (s == QLatin1String("prepared") || s == QLatin1String("ready")) return OrderColors::purple();
    if (s == QLatin1String("served")) return OrderColors::green();
    if (s == QLatin1String("cancelled")) return OrderColors::red();
    return OrderColors::grey();
}

QString orderCancelText(const Order &order)
{
    return QStringLiteral("Are you sure you want to cancel Order #%1?\n\nThis will cancel all items in this order.").arg(order.orderNumber);
}

QString itemCancelText(const OrderItem &item)
{
    const QString name = item.productName ? *item.productName : QStringLiteral("this item");
    return QStringLiteral("Are you sure you want to cancel \"%1\"?").arg(name);
}

}  // namespace OrderCardPresenter

std::vector<OrderItem> activeOrderItems(const std::vector<OrderItem> &items)
{
    std::vector<OrderItem> out;
    for (const OrderItem &i : items)
        if (i.status.toLower() != QLatin1String("cancelled"))
            out.push_back(i);
    return out;
}

}  // namespace quorvel

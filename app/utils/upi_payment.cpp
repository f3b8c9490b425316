/*
 * Builds the payment link text and works out the sum to be paid. link() passes each non-empty
 * value through encodeComponent(), so a payee name cannot break the query apart; amount() is
 * separate, and link() takes whatever sum its caller hands over.
 */
#include "app/utils/upi_payment.h"

#include "app/services/order_calculation_service.h"
#include "app/utils/order_calculations.h"
#include "app/utils/money.h"

namespace quorvel {

QString UpiPayment::encodeComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for non-ASCII text; "é" is
    // C3 A9 and becomes "%C3%A9".
    for (const unsigned char c : text.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~') {
            out += QLatin1Char(static_cast<char>(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

QString UpiPayment::link(const QString &upiId, const QString &payeeName, double amount, qint64 orderNumber)
{
    // The payee name is filled in last, so a "%1" inside it stays literal. Order 12 for "Cafe" is
    // encoded as "Order+%2312+-+Cafe".
    const std::pair<const char *, QString> params[] = {
        {"pa", upiId},
        {"pn", payeeName},
        {"am", Money::whole(amount)},
        {"tn", QStringLiteral("Order #%1 - %2").arg(orderNumber).arg(payeeName)},
    };
    QStringList parts;
    for (const auto &[key, value] : params) {
        const QString k = QString::fromLatin1(key);
        parts << (value.isEmpty() ? k : k + QLatin1Char('=') + encodeComponent(value));
    }
    return QStringLiteral("upi://pay?") + parts.join(QLatin1Char('&'));
}

double UpiPayment::amount(const Order &order, const QList<OrderItem> &cachedItems)
{
    // An unsaved bill (id 0) is priced from its stored amounts.
    if (order.id != 0 && !cachedItems.empty())
        return OrderCalculationService::calculateOrderTotals(order, cachedItems).finalAmount;
    return OrderCalculations::finalAmount(order);
}

}  // namespace quorvel

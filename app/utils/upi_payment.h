#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QString>
#include <QList>

namespace quorvel {

// The UPI payment link of the payment QR code.
class UpiPayment {
public:
    UpiPayment() = delete;

    // One query component: UTF-8 bytes, letters, digits and "-._~" as they
    // are, a space as "+", every other byte as "%XX" (upper-case hex).
    static QString encodeComponent(const QString &text);

    // upi://pay?pa=…&pn=…&am=…&tn=… with exactly these four parameters in
    // this order; an empty value is written as its key alone. The amount is
    // rounded half away from zero to whole rupees; the note is
    // "Order #<number> - <payee>".
    static QString link(const QString &upiId, const QString &payeeName, double amount, qint64 orderNumber);

    // What the customer pays: a saved order's totals from its cached items
    // when there are any; otherwise (an unsaved bill, or items not loaded yet) the
    // stored amounts: total + tax + delivery − discount − used credits.
    static double amount(const Order &order, const QList<OrderItem> &cachedItems);
};

}  // namespace quorvel

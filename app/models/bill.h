#pragma once

#include "app/models/bill_item.h"
#include "app/models/order_item.h"
#include "app/models/product.h"
#include "app/models/quick_bill_totals.h"
#include "app/models/table.h"
#include "app/utils/json.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace quorvel {

// One line of the bill being built, typed. Its fields are the keys of
// BillItem; toBillItem()/fromBillItem() convert to and from the keyed record
// that the bill arithmetic and older callers read.
struct BillLine {
    // Given by the Bill when the line is appended; tells two lines apart even
    // when they hold the same product and variant (a continued order's line
    // and a new line of that variant). 0 for a line not held by a Bill.
    quint64 uid = 0;

    int64_t variantId = 0;  // the variant's id, else the product id
    int64_t productId = 0;
    int64_t id = 0;  // the product id, as productId
    QString name;
    double price = 0;  // the unit price charged
    int quantity = 1;
    std::optional<QString> image;
    QString variantName = QStringLiteral("Default");
    // The tax rate in percent as the variant holds it: a number or a text.
    QVariant gstPercentage = 5.0;
    // Only on lines taken over from an order being continued.
    std::optional<QString> notes;
    std::optional<int64_t> orderItemId;
    std::optional<int> originalQuantity;

    // A line taken over from the order being continued.
    bool isOrderLine() const { return orderItemId.has_value(); }
    // Whether one unit may be taken away: every new line, and an order line
    // only above the quantity it was taken over with.
    bool isReducible() const;
    // price × quantity.
    double amount() const { return price * quantity; }

    BillItem toBillItem() const;
    // Reads a keyed record (numbers may be text; absent keys take the
    // defaults above: name "Unknown", price 0, quantity 1).
    static BillLine fromBillItem(const BillItem &item);

    bool operator==(const BillLine &) const = default;
};

// The price a variant charges: its "discount_price" when that reads as a
// number above 0, else its "price" read as a number, else 0. Both may be
// numbers or numeric texts.
double variantChargedPrice(const Json &variant);
// A JSON value read as a number: a number as itself, a text that parses as a
// decimal number its value; nullopt otherwise.
std::optional<double> readNumber(const Json &value);
// The label of a variant: "label", else "variant_name", else "Default".
QString variantLabel(const Json &variant);

// The bill being built on the point-of-sale screen: its lines in the order
// they were appended, the cash received, the discount, the chosen table and
// the order being continued. The menu screen owns one; the catalogue cards,
// the quick bill panel, the bill details dialog and the preview read it and
// change it only through these operations. `changed` follows every change.
class Bill : public QObject {
    Q_OBJECT

public:
    explicit Bill(QObject *parent = nullptr);

    const QList<BillLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The line with this uid, or nullptr.
    const BillLine *line(quint64 uid) const;
    // The lines as keyed records, for the bill arithmetic.
    QList<BillItem> billItems() const;
    // The lines that are not taken over from the continued order: what a save
    // of a continued order sends.
    QList<BillLine> newLines() const;
    // The lines without the order lines whose order item is cancelled (those
    // given, and those marked on this bill).
    QList<BillLine> activeLines(const QSet<int64_t> &cancelledOrderItemIds) const;
    // An order item cancelled from this bill's screens: its line stays among
    // the lines but is left out of activeLines and the totals from now on,
    // in every view of the bill, until the lines are replaced or cleared.
    void markOrderItemCancelled(int64_t orderItemId);
    const QSet<int64_t> &cancelledOrderItems() const { return m_cancelledOrderItems; }

    // Adds `quantity` of a product's variant (nullptr: the product has no
    // variant). The first line of the same product and variant gains the
    // quantity when it is a new line; when it is a line of the continued order,
    // or when there is none, a new line is appended.
    void addProduct(const Product &product, const Json *variant, int quantity);
    // One more of the product and variant of `line` (the add buttons of the
    // panel and the bill details dialog), by the same rule as addProduct, at
    // the line's own price.
    void addOneMoreOf(const BillLine &line);
    // The catalogue card's minus: one unit less of the first reducible line of
    // the product. False when no line of it can be reduced.
    bool removeOneOfProduct(int64_t productId);
    // A line's own minus: one unit less of that line, removing it at 1. An
    // order line never goes below its original quantity. False when nothing
    // changed.
    bool decreaseLine(quint64 uid);
    // A line's own remove: a new line goes entirely; an order line goes back
    // to its original quantity (it leaves the bill only by being cancelled on
    // the order). False when nothing changed.
    bool removeLine(quint64 uid);
    // Every line of the product, order lines too (the product was deleted).
    void removeProduct(int64_t productId);
    // Empties the lines and sets cash received and discount to 0; the table
    // and the continued order stay.
    void clear();
    // Replaces every line by the continued order's items (cancelled items left
    // out). `taxInclusive` tells the form of the line price the bill
    // arithmetic expects: the order item's unit price is before tax, so in
    // tax-inclusive mode the line charges the unit price with its tax.
    void loadOrderItems(const QList<OrderItem> &items, bool taxInclusive);
    // One order line from an order item (see loadOrderItems).
    static BillLine lineFromOrderItem(const OrderItem &item, bool taxInclusive);
    // One product line from a product and its chosen variant.
    static BillLine lineFromProduct(const Product &product, const Json *variant, int quantity);

    // Units of a product over all its lines, order lines included.
    int quantityOfProduct(int64_t productId) const;
    // Units over all lines.
    int itemCount() const;

    double cashReceived() const { return m_cashReceived; }
    void setCashReceived(double value);
    // The discount as entered. A negative (or not finite) entry is ignored and
    // the previous value kept.
    double discount() const { return m_discount; }
    void setDiscount(double value);
    // The discount as it is applied and sent: capped at the product total of
    // the active lines.
    double appliedDiscount(double productTotal) const;

    const std::optional<Table> &selectedTable() const { return m_table; }
    void setSelectedTable(const std::optional<Table> &table);
    std::optional<int64_t> editingOrderId() const { return m_editingOrderId; }
    void setEditingOrderId(std::optional<int64_t> orderId);

    // Totals by the bill arithmetic over the active lines, with the applied
    // discount and the delivery charge (a negative charge counts as 0).
    QuickBillTotals totals(double deliveryCharge, bool taxInclusive,
                           const QSet<int64_t> &cancelledOrderItemIds = {}) const;
    // The same with the tax mode read from the preferences.
    QuickBillTotals totals(double deliveryCharge = 0, const QSet<int64_t> &cancelledOrderItemIds = {}) const;

signals:
    void changed();

private:
    void append(BillLine line);
    int indexOf(quint64 uid) const;

    QList<BillLine> m_lines;
    QSet<int64_t> m_cancelledOrderItems;
    quint64 m_nextUid = 1;
    double m_cashReceived = 0;
    double m_discount = 0;
    std::optional<Table> m_table;
    std::optional<int64_t> m_editingOrderId;
};

}  // namespace quorvel

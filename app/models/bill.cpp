/*
 * Builds and edits the lines of a bill and works out its totals. Products enter through
 * lineFromProduct and order items through lineFromOrderItem, and append then gives the line its
 * uid. The minus and remove operations ask isReducible first, which protects the quantities taken
 * over from a continued order. For totals, the active lines become BillItem records and
 * QuickBillCalculationService does the arithmetic. An operation emits changed once, after its last
 * edit, so listeners read a finished state.
 */
#include "app/models/bill.h"

#include "app/models/json_read.h"
#include "app/services/quick_bill_calculation_service.h"

#include <cmath>

namespace quorvel {

namespace {

// Both the fallback label of variantLabel and the label that nameWithLabel leaves out, so an
// unlabelled variant never shows up in a name.
const QString kDefaultLabel = QStringLiteral("Default");

// Tries the exact integer reading first, because a double can't hold every 64-bit id (above 2^53
// some are lost). Without a usable id the callers fall back to the product id.
std::optional<int64_t> variantId(const Json &variant)
{
    const Json *id = json_read::find(variant, "id");
    if (!id)
        return std::nullopt;
    if (auto exact = json_read::exactInteger(*id))
        return exact;
    if (id->is_number_float())
        return json_read::truncateToInteger(id->get<double>());
    if (id->is_string())
        return json_read::parseIntegerText(toQString(id->get<std::string>()));
    return std::nullopt;
}

// The variant's own tax rate as it holds it (number or text), if any.
std::optional<QVariant> variantRate(const Json &variant)
{
    // The keys are in order of preference. A value that is neither number nor text is passed over
    // and the next key is tried.
    for (const char *key : {"gst_percentage", "tax_percent", "tax_rate"}) {
        const Json *v = json_read::find(variant, key);
        if (!v)
            continue;
        if (v->is_number())
            return QVariant(v->get<double>());
        if (v->is_string())
            return QVariant(toQString(v->get<std::string>()));
    }
    return std::nullopt;
}

// Looks at the first image only: when that one has no text url, later images are not tried.
std::optional<QString> firstImageUrl(const Product &product)
{
    if (product.images.empty())
        return std::nullopt;
    const Json *url = json_read::find(product.images.front(), "url");
    if (!url || !url->is_string())
        return std::nullopt;
    return toQString(url->get<std::string>());
}

// The name with the variant's label appended, for a product sold in more
// than one variant (a label "Default", or none, adds nothing).
QString nameWithLabel(const QString &name, const Product &product, const Json *variant)
{
    // Two variants are needed before a label tells anything apart: "Latte" with "Large" becomes
    // "Latte - Large", but stays "Latte" when it is the only variant.
    if (!variant || product.variants.size() < 2)
        return name;
    const QString label = variantLabel(*variant);
    if (label.isEmpty() || label == kDefaultLabel)
        return name;
    return name + QStringLiteral(" - ") + label;
}

// Reads an integer from a keyed record whatever type it was stored with; an absent key gives an
// invalid QVariant, which ends in the fallback.
qint64 integerOf(const QVariant &v, qint64 fallback)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        const auto parsed = json_read::parseIntegerText(v.toString());
        return parsed ? *parsed : fallback;
    }
    // Handled apart because QVariant's own conversion rounds: 2.7 would come out of toLongLong as
    // 3.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const auto t = json_read::truncateToInteger(v.toDouble());
        return t ? *t : fallback;
    }
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

}  // namespace

// Infinity and NaN are refused for JSON numbers, so they can't spread from a price into the
// totals.
std::optional<double> readNumber(const Json &value)
{
    if (value.is_number()) {
        const double v = value.get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (value.is_string())
        return json_read::parseRealText(toQString(value.get<std::string>()));
    return std::nullopt;
}

// The discount must be above 0 to count, while the price only has to be readable: a discount_price
// of "0" with a price of "120" charges 120.
double variantChargedPrice(const Json &variant)
{
    if (const Json *d = json_read::find(variant, "discount_price")) {
        if (auto v = readNumber(*d); v && *v > 0)
            return *v;
    }
    if (const Json *p = json_read::find(variant, "price")) {
        if (auto v = readNumber(*p))
            return *v;
    }
    return 0;
}

// The first key holding text wins even if that text is empty; nameWithLabel and lineFromOrderItem
// check for an empty label themselves.
QString variantLabel(const Json &variant)
{
    for (const char *key : {"label", "variant_name"}) {
        const Json *v = json_read::find(variant, key);
        if (v && v->is_string())
            return toQString(v->get<std::string>());
    }
    return kDefaultLabel;
}

bool BillLine::isReducible() const
{
    if (!isOrderLine())
        return true;
    // An order line taken over with 2 can be reduced at 3 but not at 2. Without an original
    // quantity it compares with itself and is not reducible.
    return quantity > originalQuantity.value_or(quantity);
}

// Absent optional fields get no key at all, which is how fromBillItem knows to leave them unset.
// The uid is not written, as it has meaning only inside one Bill.
BillItem BillLine::toBillItem() const
{
    BillItem item;
    // The casts give QVariant an exact type: int64_t is long on some platforms, and QVariant has
    // no constructor for long.
    item.insert(BillItemKey::kVariantId, qlonglong(variantId));
    item.insert(BillItemKey::kProductId, qlonglong(productId));
    item.insert(BillItemKey::kId, qlonglong(id));
    item.insert(BillItemKey::kName, name);
    item.insert(BillItemKey::kPrice, price);
    item.insert(BillItemKey::kQuantity, quantity);
    if (image)
        item.insert(BillItemKey::kImage, *image);
    item.insert(BillItemKey::kVariantName, variantName);
    item.insert(BillItemKey::kGstPercentage, gstPercentage);
    if (notes)
        item.insert(BillItemKey::kNotes, *notes);
    if (orderItemId)
        item.insert(BillItemKey::kOrderItemId, qlonglong(*orderItemId));
    if (originalQuantity)
        item.insert(BillItemKey::kOriginalQuantity, *originalQuantity);
    return item;
}

BillLine BillLine::fromBillItem(const BillItem &item)
{
    BillLine line;
    // These three must be read in this order, since each falls back on the one before: a record
    // with only "id" 7 gets 7 for all three.
    line.id = integerOf(item.value(BillItemKey::kId), 0);
    line.productId = integerOf(item.value(BillItemKey::kProductId), line.id);
    line.variantId = integerOf(item.value(BillItemKey::kVariantId), line.productId);
    line.name = item.value(BillItemKey::kName).toString();
    // Tests for the key, not the text, so a name stored as empty stays empty.
    if (!item.contains(BillItemKey::kName))
        line.name = QStringLiteral("Unknown");
    // Price and quantity are read by the bill arithmetic's own service, so a typed line agrees
    // with what the totals use.
    line.price = QuickBillCalculationService::linePrice(item);
    line.quantity = QuickBillCalculationService::lineQuantity(item);
    if (item.contains(BillItemKey::kImage) && !item.value(BillItemKey::kImage).isNull())
        line.image = item.value(BillItemKey::kImage).toString();
    if (item.contains(BillItemKey::kVariantName))
        line.variantName = item.value(BillItemKey::kVariantName).toString();
    if (item.contains(BillItemKey::kGstPercentage))
        line.gstPercentage = item.value(BillItemKey::kGstPercentage);
    if (item.contains(BillItemKey::kNotes) && !item.value(BillItemKey::kNotes).isNull())
        line.notes = item.value(BillItemKey::kNotes).toString();
    if (item.contains(BillItemKey::kOrderItemId) && !item.value(BillItemKey::kOrderItemId).isNull())
        line.orderItemId = integerOf(item.value(BillItemKey::kOrderItemId), 0);
    // The fallback is the quantity read above, so an unreadable original quantity makes the line
    // not reducible.
    if (item.contains(BillItemKey::kOriginalQuantity) && !item.value(BillItemKey::kOriginalQuantity).isNull())
        line.originalQuantity = int(integerOf(item.value(BillItemKey::kOriginalQuantity), line.quantity));
    return line;
}

Bill::Bill(QObject *parent)
    : QObject(parent)
{
}

// The pointer leads into m_lines and holds only until the lines next change; keep the uid and look
// it up again.
const BillLine *Bill::line(quint64 uid) const
{
    const int i = indexOf(uid);
    return i < 0 ? nullptr : &m_lines[i];
}

// Callers hold uids and not positions because removing a line shifts those after it.
int Bill::indexOf(quint64 uid) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].uid == uid)
            return i;
    }
    return -1;
}

// Includes order lines marked as cancelled; totals() filters them out through activeLines.
QList<BillItem> Bill::billItems() const
{
    QList<BillItem> items;
    items.reserve(m_lines.size());
    for (const BillLine &l : m_lines)
        items.push_back(l.toBillItem());
    return items;
}

QList<BillLine> Bill::newLines() const
{
    QList<BillLine> out;
    for (const BillLine &l : m_lines) {
        if (!l.isOrderLine())
            out.push_back(l);
    }
    return out;
}

QList<BillLine> Bill::activeLines(const QSet<int64_t> &cancelledOrderItemIds) const
{
    QList<BillLine> out;
    for (const BillLine &l : m_lines) {
        // isOrderLine must come first: it guards the dereferences of orderItemId. Being in either
        // set is enough to leave the line out.
        if (l.isOrderLine()
            && (cancelledOrderItemIds.contains(*l.orderItemId) || m_cancelledOrderItems.contains(*l.orderItemId)))
            continue;
        out.push_back(l);
    }
    return out;
}

// Marking the same item twice emits nothing the second time.
void Bill::markOrderItemCancelled(int64_t orderItemId)
{
    if (m_cancelledOrderItems.contains(orderItemId))
        return;
    m_cancelledOrderItems.insert(orderItemId);
    emit changed();
}

// Emits no signal; the caller does so when it is done, which lets loadOrderItems append many lines
// with one changed. The uid counter is never reset, not even by clear, so a uid kept from a
// removed line can't match a later one.
void Bill::append(BillLine line)
{
    line.uid = m_nextUid++;
    m_lines.push_back(std::move(line));
}

// Without a variant the product id serves as the variant id, the price stays 0 and the label and
// rate keep the BillLine defaults. A variant without a rate gets 5 percent.
BillLine Bill::lineFromProduct(const Product &product, const Json *variant, int quantity)
{
    BillLine line;
    line.productId = product.id;
    line.id = product.id;
    line.variantId = product.id;
    line.name = nameWithLabel(product.productName, product, variant);
    line.quantity = quantity;
    line.image = firstImageUrl(product);
    if (variant) {
        line.variantId = variantId(*variant).value_or(product.id);
        line.price = variantChargedPrice(*variant);
        line.variantName = variantLabel(*variant);
        line.gstPercentage = variantRate(*variant).value_or(QVariant(5.0));
    }
    return line;
}

void Bill::addProduct(const Product &product, const Json *variant, int quantity)
{
    if (quantity < 1)
        return;
    BillLine line = lineFromProduct(product, variant, quantity);
    // The first line with the same product and variant decides. Both ids must match, so two
    // variants of one product stay on separate lines.
    for (BillLine &l : m_lines) {
        if (l.productId != line.productId || l.variantId != line.variantId)
            continue;
        if (!l.isOrderLine()) {
            l.quantity += quantity;
            emit changed();
            return;
        }
        break;  // a line of the continued order is never changed by an addition
    }
    append(std::move(line));
    emit changed();
}

// The source may be a line of this very bill. It is read in full before append, which can move the
// lines in memory and leave the reference dangling.
void Bill::addOneMoreOf(const BillLine &source)
{
    // The line seen as a product with its one variant: the name is kept as it
    // is and the price is the line's own.
    Product product;
    product.id = source.productId;
    product.productName = source.name.isEmpty() ? QStringLiteral("Unknown") : source.name;
    product.foodType = QStringLiteral("veg");
    product.isAvailable = true;
    if (source.image) {
        Json image = Json::object();
        image["url"] = toStdString(*source.image);
        product.images.push_back(std::move(image));
    }
    Json variant = Json::object();
    variant["id"] = source.variantId;
    variant["label"] = toStdString(source.variantName.isEmpty() ? kDefaultLabel : source.variantName);
    variant["price"] = source.price;
    variant["discount_price"] = source.price;
    // With a single variant nameWithLabel adds nothing, so a name that is already "Latte - Large"
    // doesn't gain a second "Large".
    product.variants.push_back(variant);
    BillLine line = lineFromProduct(product, &product.variants.front(), 1);
    line.price = source.price;  // even a price of 0 stays the line's price
    // The variant built above carries no rate key, so lineFromProduct has put in 5 percent; the
    // source's rate replaces it.
    line.gstPercentage = source.gstPercentage;
    for (BillLine &l : m_lines) {
        if (l.productId != line.productId || l.variantId != line.variantId)
            continue;
        if (!l.isOrderLine()) {
            l.quantity += 1;
            emit changed();
            return;
        }
        break;
    }
    append(std::move(line));
    emit changed();
}

bool Bill::removeOneOfProduct(int64_t productId)
{
    for (const BillLine &l : m_lines) {
        // Skips order lines at their original quantity and goes on to a later line of the product.
        // The loop must end here, as decreaseLine may remove the line that l refers to.
        if (l.productId == productId && l.isReducible())
            return decreaseLine(l.uid);
    }
    return false;
}

bool Bill::decreaseLine(quint64 uid)
{
    const int i = indexOf(uid);
    if (i < 0 || !m_lines[i].isReducible())
        return false;
    if (m_lines[i].quantity < 2)
        m_lines.removeAt(i);
    else
        --m_lines[i].quantity;
    emit changed();
    return true;
}

bool Bill::removeLine(quint64 uid)
{
    const int i = indexOf(uid);
    if (i < 0 || !m_lines[i].isReducible())
        return false;
    // Only an order line above its original quantity gets this far, so the reset always lowers it.
    if (m_lines[i].isOrderLine())
        m_lines[i].quantity = m_lines[i].originalQuantity.value_or(m_lines[i].quantity);
    else
        m_lines.removeAt(i);
    emit changed();
    return true;
}

// Works without the isReducible check, and signals only when a line was really removed.
void Bill::removeProduct(int64_t productId)
{
    const auto removed = m_lines.removeIf([&](const BillLine &l) { return l.id == productId; });
    if (removed > 0)
        emit changed();
}

// m_table and m_editingOrderId are left alone on purpose of the operation's contract; changed is
// emitted even if the bill was already empty.
void Bill::clear()
{
    m_lines.clear();
    m_cancelledOrderItems.clear();
    m_cashReceived = 0;
    m_discount = 0;
    emit changed();
}

// Builds the line with the product id as variant id first, then refines the variant, label and
// name if the item carries its product.
BillLine Bill::lineFromOrderItem(const OrderItem &item, bool taxInclusive)
{
    BillLine line;
    line.productId = item.productId;
    line.id = item.productId;
    line.variantId = item.productId;
    line.quantity = int(item.quantity);
    line.orderItemId = item.id;
    // Equal to the quantity, so a freshly loaded line can't be reduced.
    line.originalQuantity = int(item.quantity);
    if (!item.notes.isEmpty())
        line.notes = item.notes;

    // The order line's tax is the line's whole tax, so its rate is measured
    // against the line's pre-tax amount.
    const double base = item.unitPrice * double(item.quantity);
    // For 2 units at 100 with a tax of 10, base is 200 and the rate 5 percent; in tax-inclusive
    // mode the line then charges 105. A base of 0 would mean dividing by zero, so it takes 5
    // percent and keeps the unit price.
    const double rate = base > 0 ? item.gst / base * 100 : 5.0;
    line.gstPercentage = rate;
    line.price = item.unitPrice;
    if (taxInclusive && base > 0)
        line.price = item.unitPrice * (1 + rate / 100);

    // The item's own name comes first, then the product's, then a made-up one such as "Product
    // 12".
    QString name;
    if (item.productName && !item.productName->isEmpty())
        name = *item.productName;
    else if (item.product && !item.product->productName.isEmpty())
        name = item.product->productName;
    else
        name = QStringLiteral("Product %1").arg(item.productId);

    if (item.product) {
        const Product &product = *item.product;
        line.image = firstImageUrl(product);
        if (!product.variants.empty()) {
            // The variant sold: the first whose price or discount price is the
            // item's unit price (before or with its tax), else the first one.
            const Json *match = nullptr;
            for (const Json &v : product.variants) {
                for (const char *key : {"price", "discount_price"}) {
                    const Json *p = json_read::find(v, key);
                    const auto n = p ? readNumber(*p) : std::nullopt;
                    // qFuzzyCompare is relative and doesn't work against 0, hence the 1 added to
                    // both sides. With a unit price of 100 and a line price of 105, a variant at
                    // either amount matches.
                    if (n && (qFuzzyCompare(1 + *n, 1 + item.unitPrice) || qFuzzyCompare(1 + *n, 1 + line.price))) {
                        match = &v;
                        break;
                    }
                }
                if (match)
                    break;
            }
            if (!match)
                match = &product.variants.front();
            line.variantId = variantId(*match).value_or(item.productId);
            const QString label = variantLabel(*match);
            line.variantName = label.isEmpty() ? kDefaultLabel : label;
            name = nameWithLabel(name, product, match);
        }
    }
    line.name = name;
    return line;
}

// Cash received, discount, table and the continued order's id are not touched. The cancelled marks
// are dropped because they belong to the lines being replaced.
void Bill::loadOrderItems(const QList<OrderItem> &items, bool taxInclusive)
{
    m_lines.clear();
    m_cancelledOrderItems.clear();
    for (const OrderItem &item : items) {
        // Compared in lower case, so "Cancelled" is left out too.
        if (item.status.toLower() == QStringLiteral("cancelled"))
            continue;
        append(lineFromOrderItem(item, taxInclusive));
    }
    emit changed();
}

// Counts over m_lines, so an order line marked as cancelled still adds its units.
int Bill::quantityOfProduct(int64_t productId) const
{
    int n = 0;
    for (const BillLine &l : m_lines) {
        if (l.productId == productId)
            n += l.quantity;
    }
    return n;
}

int Bill::itemCount() const
{
    int n = 0;
    for (const BillLine &l : m_lines)
        n += l.quantity;
    return n;
}

void Bill::setCashReceived(double value)
{
    // NaN never equals itself, so without the finite check it would be stored and signalled on
    // each call.
    if (!std::isfinite(value) || value == m_cashReceived)
        return;
    m_cashReceived = value;
    emit changed();
}

void Bill::setDiscount(double value)
{
    // No upper limit here, since the product total can still change; appliedDiscount caps the
    // value when it is used.
    if (!std::isfinite(value) || value < 0 || value == m_discount)
        return;
    m_discount = value;
    emit changed();
}

double Bill::appliedDiscount(double productTotal) const
{
    // With 500 entered and a product total of 300, 300 is applied; the outer max keeps a negative
    // total from giving a negative discount.
    return std::max(0.0, std::min(m_discount, productTotal));
}

void Bill::setSelectedTable(const std::optional<Table> &table)
{
    if (table == m_table)
        return;
    m_table = table;
    emit changed();
}

// Sets the id only; the order's lines come in separately through loadOrderItems.
void Bill::setEditingOrderId(std::optional<int64_t> orderId)
{
    if (orderId == m_editingOrderId)
        return;
    m_editingOrderId = orderId;
    emit changed();
}

QuickBillTotals Bill::totals(double deliveryCharge, bool taxInclusive, const QSet<int64_t> &cancelledOrderItemIds) const
{
    QList<BillItem> items;
    for (const BillLine &l : activeLines(cancelledOrderItemIds))
        items.push_back(l.toBillItem());
    const double charge = std::isfinite(deliveryCharge) && deliveryCharge > 0 ? deliveryCharge : 0.0;
    // A first pass without discount or charge finds the product total that the discount is capped
    // at; the second pass gives the result. Both need the same items and tax mode.
    const QuickBillTotals gross = QuickBillCalculationService::calculateBillTotals(items, 0, 0, taxInclusive);
    return QuickBillCalculationService::calculateBillTotals(items, appliedDiscount(gross.productTotal), charge,
                                                            taxInclusive);
}

QuickBillTotals Bill::totals(double deliveryCharge, const QSet<int64_t> &cancelledOrderItemIds) const
{
    // The tax mode as the bill arithmetic reads it (the preference, or what a
    // test set in its place).
    const bool taxInclusive = QuickBillCalculationService::calculateBillTotals({}, 0).taxInclusive;
    // Handing the mode on explicitly makes both passes of the other overload use the same one.
    return totals(deliveryCharge, taxInclusive, cancelledOrderItemIds);
}

}  // namespace quorvel

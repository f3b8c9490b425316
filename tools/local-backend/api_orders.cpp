// Orders (quick bill, status changes, report) and customers.
#include "backend_api.h"

#include "app/utils/bill_line_rule.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <cstdio>
#include <cmath>

namespace quorvel::backend {

namespace {

// Also the answer for an order that belongs to another organization, so its existence is not
// revealed.
const ApiReply kNotFound = ApiReply::detail(404, "Not found.");
const ApiReply kMethod = ApiReply::detail(405, "Method not allowed.");

// Rounds to whole paise with halves away from zero, for amounts the client sends: 10.126 becomes
// 10.13.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Money in whole paise, so that sums of lines are exact.
qint64 paise(double rupees) { return std::llround(rupees * 100.0); }
// The way back from whole paise, used when a sum is finished: 11550 becomes 115.5.
double rupees(qint64 p) { return double(p) / 100.0; }

// Gives nothing for text that is not a whole number, for zero and negatives, and for a value that
// does not fit 64 bits. Callers turn that into a 404.
std::optional<qint64> idOf(const QString &s)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// A price kept as a number (or numeric text from older records).
double priceOf(const Json &v)
{
    // Values that are neither number nor text, null included, give 0, as does text that is not
    // numeric. quickBill relies on this: a variant whose discount_price is null has a discounted
    // price of 0 and sells at its ordinary price.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toDouble();
    return 0.0;
}

// Amounts are stored as numbers but leave the REST view as text with two decimals, so 115.5 is
// sent as "115.50".
QString money(double v) { return QString::number(v, 'f', 2); }

// Says whether an order may move between two statuses. Only `from` is lowered here, so `to` must
// already be lower case, as ordersRoute makes it. Repeating the current status is refused, because
// no status lists itself.
bool allowedOrderTransition(const QString &from, const QString &to)
{
    // Completed and cancelled have no entry, so nothing leads out of them. A paid order can only
    // be completed, not cancelled.
    static const std::map<QString, QStringList> next = {
        {QStringLiteral("placed"), {QStringLiteral("accepted"), QStringLiteral("paid"), QStringLiteral("cancelled")}},
        {QStringLiteral("accepted"), {QStringLiteral("paid"), QStringLiteral("completed"), QStringLiteral("cancelled")}},
        {QStringLiteral("paid"), {QStringLiteral("completed")}},
    };
    auto it = next.find(from.toLower());
    return it != next.end() && it->second.contains(to);
}

bool allowedItemTransition(const QString &from, const QString &to)
{
    // A line may skip steps forward, such as placed straight to served, but never moves back.
    // Served and cancelled have no entry and are final.
    static const std::map<QString, QStringList> next = {
        {QStringLiteral("placed"), {QStringLiteral("preparing"), QStringLiteral("ready"), QStringLiteral("served"), QStringLiteral("cancelled")}},
        {QStringLiteral("preparing"), {QStringLiteral("ready"), QStringLiteral("served"), QStringLiteral("cancelled")}},
        {QStringLiteral("ready"), {QStringLiteral("served"), QStringLiteral("cancelled")}},
    };
    auto it = next.find(from.toLower());
    return it != next.end() && it->second.contains(to);
}

bool isPhone(const QString &phone)
{
    // Exactly ten ASCII digits: a country code, spaces or dashes make it fail. Callers trim the
    // text first.
    static const QRegularExpression re(QStringLiteral("^[0-9]{10}$"));
    return re.match(phone).hasMatch();
}

}  // namespace

// Used by quickBill's early check and by orderBoundsProblem, so the client gets the same message
// whether the new lines alone are too many or only together with those already on the order.
ApiReply BackendApi::tooManyLines() const
{
    return ApiReply::fieldError("items", QStringLiteral("An order can hold at most %1 lines.").arg(m_limits.maxOrderLines));
}

// An order as it would be stored after a bill: at most the lines one order
// holds (the continued order's with the new ones), and a total (its lines with
// their tax, plus delivery) within the largest amount. Refused beyond, before
// anything is stored.
std::optional<ApiReply> BackendApi::orderBoundsProblem(const Json &order) const
{
    // Cancelled lines count here, since they stay in the list and only their amounts are left out.
    if (order["items"].size() > size_t(m_limits.maxOrderLines)) return tooManyLines();
    // Reads the sums that recomputeOrder writes, so that must run first. The discount and credits
    // are not subtracted, so a large discount cannot bring an oversized order under the limit.
    const qint64 total = paise(order["total_amount"].get<double>()) + paise(order["tax_amount"].get<double>())
        + paise(order.value("delivery_charge", 0.0));
    if (total > paise(m_limits.maxAmount))
        return ApiReply::fieldError("items", QStringLiteral("An order's total cannot be more than %1.").arg(m_limits.maxAmount, 0, 'f', 0));
    return std::nullopt;
}

// An order's amounts from its lines that are not cancelled, with the meaning
// the client gives them: `total_amount` the sum before tax, `tax_amount` the
// tax, `final_amount` = total + tax + delivery - discount - credits used (the
// same in both tax modes, never clamped, as the client computes it).
void BackendApi::recomputeOrder(Json &order) const
{
    qint64 total = 0, tax = 0;
    for (const Json &item : order["items"]) {
        // A cancelled line stays on the order as a record but adds nothing to its amounts.
        if (textOf(item, "status").toLower() == QLatin1String("cancelled")) continue;
        // line_total includes the tax, so the tax is taken out to get the sum before tax. A line
        // of 105.00 with 5.00 gst adds 100.00 here and 5.00 below.
        total += paise(item["line_total"].get<double>()) - paise(item["gst"].get<double>());
        tax += paise(item["gst"].get<double>());
    }
    order["total_amount"] = rupees(total);
    order["tax_amount"] = rupees(tax);
    // All parts are added as whole paise and converted once at the end. With total 100.00, tax
    // 5.00, delivery 20.00 and discount 10.00 this is 10000 + 500 + 2000 - 1000 = 11500, or
    // 115.00. A part missing from the record counts as zero.
    const qint64 final = total + tax + paise(order.value("delivery_charge", 0.0)) - paise(order.value("discount", 0.0))
        - paise(double(order.value("used_credits", 0)));
    order["final_amount"] = rupees(final);
}

// A bill's lines priced by the rule the till uses for its totals and its
// preview (BillLineRule): `unit_price` one unit before tax, `gst` the tax of
// the whole line, `line_total` the line with its tax, and quantity x
// unit_price + gst = line_total to the paisa. None when a line cannot be
// priced (a price, rate or quantity out of range).
std::optional<std::vector<BackendApi::LinePrice>> BackendApi::priceLines(const std::vector<LineInput> &lines, bool taxIncluded)
{
    std::vector<LinePrice> priced;
    for (const LineInput &in : lines) {
        const std::optional<qint64> price = BillLineRule::toPaise(in.menuPrice);
        const std::optional<BillLineRule::Line> line =
            price ? BillLineRule::price(*price, in.ratePercent, in.quantity, taxIncluded) : std::nullopt;
        // One line that cannot be priced rejects the whole bill. The result therefore has one
        // price per input in the same order, which quickBill needs when it pairs lines and prices
        // by index.
        if (!line) return std::nullopt;
        priced.push_back(LinePrice{BillLineRule::toRupees(line->unitPrice), BillLineRule::toRupees(line->tax),
                                   BillLineRule::toRupees(line->total)});
    }
    return priced;
}

// Makes a bill in stages: check the body and find each dish, find the table, price the lines, add
// them to the table's open order or a new one, recompute and check the amounts, then store. Any
// refusal returns before the put, so a bill is stored whole or not at all. It does not detect
// repeats; quickBillOnce does that before calling it.
ApiReply BackendApi::quickBill(const Json &b, const Caller &caller)
{
    const qint64 orgId = caller.orgId();
    // Check every value before anything is stored.
    // More lines than an order holds: refused before any of them is copied or looked at.
    if (const auto it = b.find("items"); it != b.end() && it->is_array() && it->size() > size_t(m_limits.maxOrderLines))
        return tooManyLines();
    const Json items = b.value("items", Json(nullptr));
    // A missing, null, non-list or empty value all get this one answer.
    if (!items.is_array() || items.empty()) return ApiReply::fieldError("items", QStringLiteral("Add at least one item."));
    // Holds copies of the product and variant as they were found, so pricing and naming below work
    // on the same records that were checked.
    struct Line { Json product; Json variant; qint64 quantity; QString notes; };
    std::vector<Line> lines;
    for (const Json &entry : items) {
        // The object test must come first, because reading a member by name from something that is
        // not an object throws. Entries of any other type leave the id empty and return here, so
        // the reads below can rely on an object.
        const std::optional<qint64> sentId = entry.is_object() ? wholeNumber(entry.value("product_id", Json(nullptr))) : std::nullopt;
        if (!sentId)
            return ApiReply::fieldError("items", QStringLiteral("Each item needs a whole-number product_id."));
        // A line without a quantity means one unit.
        const std::optional<qint64> quantity = wholeNumberIn(entry.value("quantity", Json(1)), 1, 1000);
        if (!quantity)
            return ApiReply::fieldError("items", QStringLiteral("Quantity must be a whole number from 1 to 1000."));
        // Null is accepted and becomes empty text when the line is built.
        const Json notes = entry.value("notes", Json(""));
        if (!notes.is_string() && !notes.is_null()) return ApiReply::fieldError("items", QStringLiteral("Notes must be text."));
        // product_id carries the variant's id.
        const qint64 variantId = *sentId;
        std::optional<Line> line;
        std::optional<Json> unpriced;
        // Variants are stored inside their products, so finding one by its id means walking
        // through the organization's products. Limiting the list to the organization also keeps a
        // bill from selling another one's dish.
        for (const Json &p : m_store->list(QStringLiteral("products"), [&](const Json &p) { return p["organization"] == orgId; })) {
            // A product kept from before every product had a variant: a till
            // that sends its own id has no variant to send. That number may
            // also be another dish's variant, which must not be sold instead.
            if (p["id"] == variantId && p.value("variants", Json::array()).empty()) unpriced = p;
            for (const Json &v : p["variants"])
                if (v["id"] == variantId) line = Line{p, v, *quantity, notes.is_string() ? qstr(notes.get<std::string>()) : QString()};
        }
        // Tested before `line`, so it wins when both were found. If a product without variants has
        // id 7 and another dish has a variant 7, the bill is refused instead of selling the other
        // dish.
        if (unpriced)
            return ApiReply::fieldError("items", QStringLiteral("%1 has no price to sell it at. Add a variant with a price to it in the menu first.")
                                                     .arg(textOf(*unpriced, "product_name")));
        if (!line) return ApiReply::fieldError("items", QStringLiteral("Invalid product_id \"%1\" - object does not exist.").arg(variantId));
        // Sent as status 200 with success false, unlike the field errors. Since quickBillOnce
        // remembers only a 201, sending the same bill again later checks availability afresh. A
        // record without the flag counts as available.
        if (!line->product.value("is_available", true) || !line->variant.value("is_available", true))
            return ApiReply::json(200, Json{{"success", false},
                                            {"message", str(QStringLiteral("%1 is not available").arg(textOf(line->product, "product_name")))}});
        lines.push_back(*line);
    }
    for (const char *k : {"discount", "delivery_charge"}) {
        if (!b.contains(k)) continue;
        // The type is checked before get<double>() is used, and infinite or undefined values are
        // excluded before the comparisons below.
        if (!b[k].is_number() || !std::isfinite(b[k].get<double>()))
            return ApiReply::fieldError(k, QStringLiteral("A valid number is required."));
        if (b[k].get<double>() < 0) return ApiReply::fieldError(k, QStringLiteral("Ensure this value is greater than or equal to 0."));
        if (b[k].get<double>() > m_limits.maxAmount)
            return ApiReply::fieldError(k, QStringLiteral("Ensure this value is less than or equal to %1.").arg(m_limits.maxAmount, 0, 'f', 0));
    }
    // Rounded once here, so the stored amounts agree with the paise that recomputeOrder adds up.
    const double discount = round2(b.value("discount", 0.0));
    const double delivery = round2(b.value("delivery_charge", 0.0));
    // This has to precede the read below: asking for a boolean with value() throws if the member
    // holds another type.
    if (b.contains("walk_in") && !b["walk_in"].is_boolean()) return ApiReply::fieldError("walk_in", QStringLiteral("Must be a valid boolean."));
    const bool walkIn = b.value("walk_in", false);
    const QString orderType = textOf(b, "order_type", QStringLiteral("pickup"));
    if (orderType != QLatin1String("pickup") && orderType != QLatin1String("delivery") && orderType != QLatin1String("table"))
        return ApiReply::fieldError("order_type", QStringLiteral("\"%1\" is not a valid choice.").arg(orderType));
    const QString phone = textOf(b, "customer_phone").trimmed();
    // The phone is optional; a bill without one simply has no customer and earns no credits.
    if (!phone.isEmpty() && !isPhone(phone)) return ApiReply::fieldError("customer_phone", QStringLiteral("Enter a valid 10-digit phone number."));
    const QString narrative = textOf(b, "table_narrative").trimmed();

    // The table: the counter for walk-in sales, else the one the narrative names.
    const auto orgTables = m_store->list(QStringLiteral("tables"), [&](const Json &t) { return t["organization"] == orgId; });
    std::optional<Json> table;
    for (const Json &t : orgTables) {
        const QString number = textOf(t, "table_number");
        // A table can be named by its narrative, its bare number, or the number after "Table ", so
        // "5" and "Table 5" both find table number 5. The counter is found by its number OWNER in
        // any case, and a walk-in sale ignores the narrative.
        if (walkIn ? number.toUpper() == QLatin1String("OWNER")
                   : (textOf(t, "table_narrative") == narrative || number == narrative || QStringLiteral("Table ") + number == narrative))
            table = t;
    }
    // Only a table bill needs a match. A walk-in sale goes on without the counter, and its order
    // then has a null table.
    if (!walkIn && !table) return ApiReply::fieldError("table_narrative", QStringLiteral("No table matches \"%1\".").arg(narrative));

    const Json org = caller.org;
    // Prices are taken to include their tax unless the organization's settings say otherwise.
    const bool taxIncluded = org["config"].value("tax_included", true);
    const QString now = nowText();
    QString userName;
    if (!phone.isEmpty()) {
        const auto known = m_store->list(QStringLiteral("customers"), [&](const Json &c) { return c["organization"] == orgId && textOf(c, "phone_number") == phone; });
        // A known customer is shown by first name with the phone in brackets, an unknown one by
        // the phone alone. Billing does not create a customer record; customerRoute does.
        userName = known.empty() ? phone : QStringLiteral("%1 (%2)").arg(textOf(known.front(), "first_name"), phone);
    }

    // A table's open order takes the new lines; a walk-in sale is paid at once.
    std::optional<Json> open = (!walkIn && table) ? activeOrderOfTable((*table)["id"].get<qint64>()) : std::nullopt;
    qint64 gross = 0;  // the new lines with their tax, in paise
    std::vector<LineInput> inputs;
    for (const Line &l : lines) {
        const double discounted = priceOf(l.variant.value("discount_price", Json(nullptr)));
        // A discounted price counts only when it is above zero. With price 200 and discount_price
        // 150 the line sells at 150; with discount_price null or 0 it sells at 200.
        const double unit = discounted > 0 ? discounted : priceOf(l.variant["price"]);
        const Json rateValue = l.product.value("gst_percentage", Json(5.0));
        // A product whose rate is missing or not a number is taxed at 5 percent. The same fallback
        // is used again when the line is written, so the stored rate matches the one used for
        // pricing.
        const double rate = rateValue.is_number() ? rateValue.get<double>() : 5.0;
        // These values come from the stored menu, not from the request, so the message names the
        // product whose record needs attention.
        if (!std::isfinite(unit) || unit < 0 || unit > m_limits.maxAmount || !std::isfinite(rate) || rate < 0 || rate > 100)
            return ApiReply::fieldError("items", QStringLiteral("%1 has no valid price.").arg(textOf(l.product, "product_name")));
        inputs.push_back(LineInput{unit, rate, l.quantity});
    }
    const std::optional<std::vector<LinePrice>> pricedLines = priceLines(inputs, taxIncluded);
    if (!pricedLines) return ApiReply::fieldError("items", QStringLiteral("A line of this bill cannot be priced."));
    const std::vector<LinePrice> &priced = *pricedLines;
    for (const LinePrice &p : priced)
        gross += paise(p.lineTotal);
    // The discount may use up the whole bill but not exceed it: with lines of 105.00 and delivery
    // of 20.00, 125.00 is accepted and 125.01 refused. Only a new order is tested, since `gross`
    // holds just the new lines.
    if (!open && paise(discount) > gross + paise(delivery))
        return ApiReply::fieldError("discount", QStringLiteral("Ensure the discount is not more than the bill."));
    Json order;
    QString flow;
    if (open) {
        // The open order keeps its id, number, customer name and status. The new lines are
        // appended to this copy, which replaces the stored order at the put below.
        order = *open;
        flow = QStringLiteral("added_to_existing");
    } else {
        // Reached only after the lines and prices have been accepted. The number shown to the
        // customer is the same as the id.
        const qint64 id = m_store->nextId(QStringLiteral("orders"), 101);
        order = Json{{"id", id}, {"organization", orgId}, {"order_number", id},
                     {"user_name", userName.isEmpty() ? Json(nullptr) : Json(str(userName))},
                     {"customer_phone", str(phone)},
                     {"table_id", table ? (*table)["id"] : Json(nullptr)},
                     {"table_number", table ? (*table)["table_number"] : Json(nullptr)},
                     {"status", walkIn ? "paid" : "placed"}, {"order_type", str(orderType)},
                     {"discount", discount}, {"delivery_charge", delivery}, {"used_credits", 0}, {"earned_credits", 0},
                     {"created_on", str(now)}, {"updated_on", str(now)}, {"items", Json::array()}};
        // Tells the client which path was taken: paid at the counter at once, or sent to the
        // kitchen.
        flow = walkIn ? QStringLiteral("direct_to_paid") : QStringLiteral("kitchen");
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const LinePrice &p = priced[i];
        const double rate = l.product.value("gst_percentage", Json(5.0)).is_number() ? l.product["gst_percentage"].get<double>() : 5.0;
        QString name = textOf(l.product, "product_name");
        const QString label = textOf(l.variant, "label");
        // A variant labelled "regular", in any case, adds nothing to the name, while another label
        // is put in brackets, as in "Tea (Large)".
        if (!label.isEmpty() && label.toLower() != QLatin1String("regular")) name += QStringLiteral(" (%1)").arg(label);
        // The name, price, rate and tax are copied into the line, so later menu changes do not
        // alter an existing order. Lines of a walk-in sale start as served, because that order is
        // already paid and has no kitchen step.
        order["items"].push_back(Json{{"id", m_store->nextId(QStringLiteral("order_items"))}, {"product_id", l.product["id"]},
                                      {"variant_id", l.variant["id"]}, {"product_name", str(name)},
                                      {"user_id", nullptr}, {"user", order["user_name"]},
                                      {"status", walkIn ? "served" : "placed"}, {"quantity", l.quantity}, {"unit_price", p.unitPrice},
                                      {"gst_percentage", rate}, {"gst", p.gst}, {"line_total", p.lineTotal}, {"notes", str(l.notes)},
                                      {"created_on", str(now)}, {"updated_on", str(now)}});
    }
    order["updated_on"] = str(now);
    // Must come after the lines are added and before the next two steps, which read the amounts it
    // writes.
    recomputeOrder(order);
    // The check covers the merged order, so a small addition can be refused when the order was
    // already near a limit. The stored order is then left as it was.
    if (auto refused = orderBoundsProblem(order)) return *refused;
    // Credits are worked out once, when an order is created with a phone number. Lines added later
    // do not change them.
    if (!open && !phone.isEmpty() && org["config"].value("is_cashback_enabled", false)) {
        const Json &c = org["config"];
        const double pct = c.value("wallet_cashback_percentage", Json(0)).is_number() ? c["wallet_cashback_percentage"].get<double>() : 0;
        const double minOrder = c.value("wallet_cashback_min_order_value", Json(0)).is_number() ? c["wallet_cashback_min_order_value"].get<double>() : 0;
        // With no numeric limit set, 1e12 acts as no cap in the minimum below.
        const double cap = c.value("wallet_cashback_max_limit", Json(nullptr)).is_number() ? c["wallet_cashback_max_limit"].get<double>() : 1e12;
        const double finalAmount = order["final_amount"].get<double>();
        // The cap is applied first and the result rounded down to whole credits. For 450.00 at 5
        // percent this is 22.5, so 22 credits, or 20 if the cap is 20. An order below the minimum
        // keeps the 0 it was created with.
        if (finalAmount >= minOrder) order["earned_credits"] = qint64(std::floor(std::min(cap, finalAmount * pct / 100.0)));
    }
    // The only place this method stores the order, for both new and continued ones.
    m_store->put(QStringLiteral("orders"), order);

    // Adding to an open order is also answered with 201; the message and order_flow tell the two
    // apart. quickBillOnce depends on this status when it decides whether to remember the answer.
    ApiReply reply = ApiReply::json(201, Json{{"success", true}, {"message", open ? "Items added to the order" : "Order created successfully"},
                                              {"order_id", order["id"]}, {"order_number", order["order_number"]},
                                              {"order_flow", str(flow)}, {"customer_phone", str(phone)},
                                              {"used_credits", order["used_credits"]}, {"earned_credits", order["earned_credits"]},
                                              {"order_type", order["order_type"]},
                                              {"table_narrative", table ? (*table).value("table_narrative", Json(nullptr)) : Json(nullptr)},
                                              {"final_amount", order["final_amount"]}});
    // The documents are built from the order in its final state. The last argument is true because
    // lines were added; ordersRoute passes it according to whether lines moved.
    reply.writes = orderDocuments(order, caller.slug(), true);
    if (table) reply.writes.push_back(tableDocument(*table, caller.slug()));
    return reply;
}

// A bill sent again with the key of one already made (the client's retry
// after a lost answer, or the network layer sending the request twice) gets
// the answer of that order instead of a second one. The key is kept in the
// same transaction as the order, so a crash between the two cannot split
// them. Keys are per organization and kept for a day.
ApiReply BackendApi::quickBillOnce(const ApiRequest &req, const Caller &caller)
{
    const QString key = QString::fromLatin1(req.header("Idempotency-Key")).trimmed();
    // A request without a key is billed directly, so sending it twice makes two bills.
    if (key.isEmpty()) return quickBill(req.json, caller);
    static const QRegularExpression keyShape(QStringLiteral("^[A-Za-z0-9._:-]{8,100}$"));
    if (!keyShape.match(key).hasMatch())
        return ApiReply::detail(400, "Idempotency-Key must be 8 to 100 letters, digits or . _ : -");
    const qint64 orgId = caller.orgId();
    const QString kind = QStringLiteral("bill_keys");
    const QDateTime dayAgo = m_clock.now().addDays(-1);
    // Old keys are removed on each request that carries one, so no separate clean-up is needed.
    // The test looks only at age and so covers the keys of all organizations. It runs before the
    // lookup, so an expired key counts as new.
    for (const Json &old : m_store->list(kind, [&](const Json &k) {
             return QDateTime::fromString(textOf(k, "created_on"), Qt::ISODateWithMs) < dayAgo;
         }))
        m_store->remove(kind, old["id"].get<qint64>());
    // The hash is taken from the parsed body written out again, so differences in white space
    // between two sendings do not matter.
    const std::string bodyHash =
        QCryptographicHash::hash(QByteArray::fromStdString(req.json.dump()), QCryptographicHash::Sha256).toHex().toStdString();
    const auto seen = m_store->list(kind, [&](const Json &k) { return k["organization"] == orgId && textOf(k, "key") == key; });
    if (!seen.empty()) {
        const Json &first = seen.front();
        // The same key with other contents is an error by the client. Answering with the first
        // order would make it believe that the second bill had been made.
        if (first.value("body_sha256", "") != bodyHash)
            return ApiReply::message(422, QStringLiteral("This Idempotency-Key was already used for a different bill."));
        std::printf("🔍 Debug: bill with key %s already made as order %lld, answered again\n", qPrintable(key),
                    first["answer"].value("order_id", Json(0)).get<qint64>());
        // The saved status and body are returned as they were, even if the order has changed
        // since. The document writes are not saved with them, so a repeat does not send those
        // again.
        return ApiReply::json(first.value("status", 201), first["answer"]);
    }
    ApiReply reply = quickBill(req.json, caller);
    // Refusals are not remembered, so the client can correct the cause and send the same key
    // again.
    if (reply.status == 201) {
        m_store->put(kind, Json{{"id", m_store->nextId(kind)}, {"organization", orgId}, {"key", str(key)},
                                {"body_sha256", bodyHash}, {"status", reply.status}, {"answer", reply.body},
                                {"created_on", str(nowText())}});
    }
    return reply;
}

// Dispatches on the number of path parts: two for the fixed words or one order, three for an
// order's status and five for a line's status. The order is loaded and its organization checked
// once, before the branches that need it.
ApiReply BackendApi::ordersRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    // The fixed words are tested before the second part is read as an id, where they would end in
    // a 404.
    if (seg.size() == 2 && seg[1] == QLatin1String("quick_bill")) {
        if (req.method != QLatin1String("POST")) return kMethod;
        return quickBillOnce(req, caller);
    }
    if (seg.size() == 2 && seg[1] == QLatin1String("report")) {
        if (req.method != QLatin1String("GET")) return kMethod;
        return orderReport(req, caller);
    }
    if (seg.size() < 2) return kNotFound;
    const auto orderId = idOf(seg[1]);
    auto found = orderId ? m_store->get(QStringLiteral("orders"), *orderId) : std::nullopt;
    if (!found || (*found)["organization"] != caller.orgId()) return kNotFound;
    // A working copy: the changes below take effect only with the put at the end of each branch,
    // so returning early leaves the stored order untouched.
    Json order = *found;
    if (seg.size() == 2) {
        if (req.method != QLatin1String("GET")) return kMethod;
        return ApiReply::json(200, orderRestJson(order));
    }
    const bool orderStatus = seg.size() == 3 && seg[2] == QLatin1String("update_status");
    // The five parts carry both ids, with the order's in seg[1] and the line's in seg[3].
    const bool itemStatus = seg.size() == 5 && seg[2] == QLatin1String("items") && seg[4] == QLatin1String("update_status");
    if (!orderStatus && !itemStatus) return kNotFound;
    if (req.method != QLatin1String("POST")) return kMethod;
    if (!req.json.value("status", Json(nullptr)).is_string()) return ApiReply::fieldError("status", QStringLiteral("This field is required."));
    // Lower case is needed here because the transition tables compare the target exactly as given.
    const QString to = textOf(req.json, "status").trimmed().toLower();
    const QString now = nowText();
    const QString from = textOf(order, "status");

    if (orderStatus) {
        static const QStringList known{QStringLiteral("placed"), QStringLiteral("accepted"), QStringLiteral("paid"),
                                       QStringLiteral("completed"), QStringLiteral("cancelled")};
        // Separates a word that is no status at all from a real status that cannot follow the
        // present one, which is refused next.
        if (!known.contains(to)) return ApiReply::fieldError("status", QStringLiteral("\"%1\" is not a valid choice.").arg(to));
        if (!allowedOrderTransition(from, to))
            return ApiReply::message(400, QStringLiteral("Invalid status transition from %1 to %2").arg(from, to));
        // The amounts are not recomputed in this branch, because none of its moves cancels a line
        // and so the sums stay the same.
        order["status"] = str(to);
        order["updated_on"] = str(now);
        // The items follow the order as the till expects them to: accepting
        // starts the kitchen on what was placed; paying serves what was being
        // prepared or ready.
        bool itemsMoved = false;
        for (Json &item : order["items"]) {
            const QString itemFrom = textOf(item, "status");
            // Each move applies to particular line statuses. Accepting leaves lines that are
            // already further along, and paying an order straight from placed leaves its placed
            // lines as they are. Cancelling or completing the order changes no line.
            const bool accept = to == QLatin1String("accepted") && itemFrom == QLatin1String("placed");
            const bool pay = to == QLatin1String("paid")
                && (itemFrom == QLatin1String("preparing") || itemFrom == QLatin1String("ready"));
            if (!accept && !pay) continue;
            item["status"] = accept ? "preparing" : "served";
            item["updated_on"] = str(now);
            itemsMoved = true;
        }
        m_store->put(QStringLiteral("orders"), order);
        ApiReply reply = ApiReply::json(200, Json{{"success", true}, {"message", "Order status updated successfully"},
                                                  {"order_id", order["id"]}, {"status", str(to)}});
        // Passes on whether any line really moved, so the document writer knows if lines changed
        // as well as the order.
        reply.writes = orderDocuments(order, caller.slug(), itemsMoved);
        // Walk-in orders can have a null table_id, and the table may have been removed since, so
        // its document is added only if the table is still found.
        if (order["table_id"].is_number_integer())
            if (auto table = m_store->get(QStringLiteral("tables"), order["table_id"].get<qint64>()))
                reply.writes.push_back(tableDocument(*table, caller.slug()));
        return reply;
    }

    static const QStringList knownItem{QStringLiteral("placed"), QStringLiteral("preparing"), QStringLiteral("ready"),
                                       QStringLiteral("served"), QStringLiteral("cancelled")};
    if (!knownItem.contains(to)) return ApiReply::fieldError("status", QStringLiteral("\"%1\" is not a valid choice.").arg(to));
    if (req.json.contains("auto_transition") && !req.json["auto_transition"].is_boolean())
        return ApiReply::fieldError("auto_transition", QStringLiteral("Must be a valid boolean."));
    const auto itemId = idOf(seg[3]);
    Json *item = nullptr;
    // Points into `order` itself, so the edits below change the copy that is stored. The list of
    // lines must not grow or shrink while this pointer is in use.
    for (Json &i : order["items"])
        if (itemId && i["id"] == *itemId) item = &i;
    if (!item) return kNotFound;
    const QString itemFrom = textOf(*item, "status");
    // A paid order may still have its lines marked served; a closed or
    // cancelled one takes no more changes.
    if (isTerminalOrderStatus(from) && (from.toLower() != QLatin1String("paid") || to != QLatin1String("served")))
        return ApiReply::message(400, QStringLiteral("Invalid status transition: the order is %1").arg(from));
    // Runs after the check on the order's own status, so on a paid order a line can go from ready
    // to served but not from ready to cancelled.
    if (!allowedItemTransition(itemFrom, to))
        return ApiReply::message(400, QStringLiteral("Invalid status transition from %1 to %2").arg(itemFrom, to));
    (*item)["status"] = str(to);
    (*item)["updated_on"] = str(now);
    order["updated_on"] = str(now);
    // Cancelling a line takes it out of the amounts, so this must follow the status change. If a
    // 105.00 line is cancelled on an order of 315.00, the final amount becomes 210.00.
    recomputeOrder(order);
    if (auto refused = orderBoundsProblem(order)) return *refused;
    m_store->put(QStringLiteral("orders"), order);
    ApiReply reply = ApiReply::json(200, Json{{"success", true}, {"message", "Item status updated successfully"},
                                              {"order_id", order["id"]}, {"item_id", *itemId}, {"status", str(to)}});
    reply.writes = orderDocuments(order, caller.slug(), true);
    return reply;
}

// Builds the REST view of an order, used for a single order and for each entry of the report.
// Amounts become text with two decimals and times are rewritten through the clock, while the
// stored record keeps its own forms.
Json BackendApi::orderRestJson(const Json &order) const
{
    auto iso = [](const Json &rec, const char *key) { return str(BackendClock::iso(BackendClock::parse(textOf(rec, key)))); };
    Json items = Json::array();
    for (const Json &i : order.value("items", Json::array())) {
        Json product = nullptr;
        // The product is looked up as it is now and is null if it no longer exists. The line's own
        // product_name and prices come from the order and remain as billed.
        if (auto p = m_store->get(QStringLiteral("products"), i["product_id"].get<qint64>())) product = productJson(*p);
        items.push_back(Json{{"id", i["id"]}, {"order_id", order["id"]}, {"product_id", i["product_id"]},
                             {"variant_id", i["variant_id"]}, {"product_name", i["product_name"]}, {"user_id", i["user_id"]},
                             {"user", i["user"]}, {"status", i["status"]}, {"quantity", i["quantity"]},
                             {"unit_price", str(money(i["unit_price"].get<double>()))}, {"gst", str(money(i["gst"].get<double>()))},
                             {"line_total", str(money(i["line_total"].get<double>()))}, {"notes", i["notes"]},
                             {"created_on", iso(i, "created_on")}, {"updated_on", iso(i, "updated_on")}, {"product", product}});
    }
    Json out = {{"id", order["id"]}, {"order_number", order["order_number"]}, {"organization_id", order["organization"]},
                {"user_name", order["user_name"]}, {"table_id", order["table_id"]}, {"table_number", order["table_number"]},
                {"status", order["status"]}, {"order_type", order["order_type"]}};
    // An amount missing from the record is sent as "0.00".
    for (const char *k : {"total_amount", "discount", "tax_amount", "delivery_charge", "final_amount"})
        out[k] = str(money(order.value(k, 0.0)));
    out["used_credits"] = order["used_credits"];
    out["earned_credits"] = order["earned_credits"];
    out["created_on"] = iso(order, "created_on");
    out["updated_on"] = iso(order, "updated_on");
    out["items"] = items;
    out["items_count"] = items.size();
    return out;
}

// Lists the organization's orders for a range of days, newest first, one page at a time. Without
// dates it covers today only.
ApiReply BackendApi::orderReport(const ApiRequest &req, const Caller &caller)
{
    QDate start = QDate::fromString(req.queryValue(QStringLiteral("start_date")), Qt::ISODate);
    QDate end = QDate::fromString(req.queryValue(QStringLiteral("end_date")), Qt::ISODate);
    // A date that was sent but cannot be read is an error, so a typing mistake does not quietly
    // turn into a report for today.
    if (req.hasQuery(QStringLiteral("start_date")) && !start.isValid())
        return ApiReply::fieldError("start_date", QStringLiteral("Date has wrong format. Use YYYY-MM-DD."));
    if (req.hasQuery(QStringLiteral("end_date")) && !end.isValid())
        return ApiReply::fieldError("end_date", QStringLiteral("Date has wrong format. Use YYYY-MM-DD."));
    // Each missing end is filled in separately, so a start date alone means from that day up to
    // today.
    if (!start.isValid()) start = m_clock.today();
    if (!end.isValid()) end = m_clock.today();
    bool pageOk = true;
    const int page = req.hasQuery(QStringLiteral("page")) ? req.queryValue(QStringLiteral("page")).toInt(&pageOk) : 1;
    if (!pageOk || page < 1) return ApiReply::detail(404, "Invalid page.");

    std::vector<Json> orders = m_store->list(QStringLiteral("orders"), [&](const Json &o) {
        if (o["organization"] != caller.orgId()) return false;
        // The creation time is turned into a local date first, so an order belongs to the business
        // day on the clock and not to the UTC one. Both ends of the range are included.
        const QDate d = BackendClock::localDate(BackendClock::parse(textOf(o, "created_on")));
        return d >= start && d <= end;
    });
    std::sort(orders.begin(), orders.end(), [](const Json &a, const Json &b) {
        const QDateTime ta = BackendClock::parse(textOf(a, "created_on")), tb = BackendClock::parse(textOf(b, "created_on"));
        // Orders made at the same moment are ordered by id, highest first, which keeps pages from
        // overlapping between requests.
        return ta != tb ? ta > tb : a["id"].get<qint64>() > b["id"].get<qint64>();
    });
    // The page size is the back end's own setting; the client can choose only the page.
    const int size = m_reportPageSize;
    // Rounds up and never gives less than 1: with 10 per page, 21 orders make 3 pages. The minimum
    // of 1 lets page 1 of an empty report succeed with an empty list.
    const int pages = std::max(1, int((orders.size() + size - 1) / size));
    if (page > pages) return ApiReply::detail(404, "Invalid page.");
    Json list = Json::array();
    // Only the orders of the requested page are expanded, which matters because orderRestJson
    // looks up a product for each line. Page 3 with 10 per page starts at position 20.
    for (size_t i = size_t(page - 1) * size; i < orders.size() && i < size_t(page) * size; ++i) list.push_back(orderRestJson(orders[i]));
    return ApiReply::json(200, Json{{"total_orders", orders.size()}, {"total_pages", pages}, {"current_page", page},
                                    {"has_next", page < pages}, {"has_previous", page > 1}, {"orders", list}});
}

// Registers a customer by phone number. The number identifies a customer within one organization,
// and quickBill later uses it to find the name to show on an order.
ApiReply BackendApi::customerRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    if (seg.size() != 2 || seg[1] != QLatin1String("create_customer")) return kNotFound;
    if (req.method != QLatin1String("POST")) return kMethod;
    const Json &b = req.json;
    const QString phone = textOf(b, "phone_number").trimmed();
    // The phone is required here, unlike in quickBill, because empty text does not match ten
    // digits.
    if (!isPhone(phone)) return ApiReply::fieldError("phone_number", QStringLiteral("Enter a valid 10-digit phone number."));
    if (b.contains("first_name") && !b["first_name"].is_string() && !b["first_name"].is_null())
        return ApiReply::fieldError("first_name", QStringLiteral("Not a valid string."));
    const qint64 orgId = caller.orgId();
    // Only this organization's customers are compared, so the same number may be registered with
    // several organizations.
    const auto known = m_store->list(QStringLiteral("customers"), [&](const Json &c) { return c["organization"] == orgId && textOf(c, "phone_number") == phone; });
    if (!known.empty()) {
        // Reported as a 400 with the error under details.phone_number; the existing record is not
        // changed, even if another first name was sent.
        return ApiReply::json(400, Json{{"message", "Customer already exists"},
                                        {"details", Json{{"phone_number", Json::array({"Customer with this phone number already exists."})}}}});
    }
    QString name = textOf(b, "first_name").trimmed();
    // A missing or blank name gets this fixed text, so every customer stored here has a name to
    // display.
    if (name.isEmpty()) name = QStringLiteral("Customer Name");
    const Json customer = {{"id", m_store->nextId(QStringLiteral("customers"))}, {"organization", orgId}, {"phone_number", str(phone)},
                           {"first_name", str(name)}, {"created_on", str(nowText())}};
    m_store->put(QStringLiteral("customers"), customer);
    return ApiReply::json(201, Json{{"success", true}, {"message", "Customer created successfully"}, {"customer_exists", false},
                                    {"customer", Json{{"id", customer["id"]}, {"phone_number", customer["phone_number"]},
                                                      {"first_name", customer["first_name"]}}}});
}

}  // namespace quorvel::backend

// Expenses, expense items and the expense report.
#include "backend_api.h"

#include <QRegularExpression>
#include <algorithm>

namespace quorvel::backend {

namespace {

// The routes below give this same 404 for an id that is malformed, unknown or owned by another
// organization, so a caller cannot tell those cases apart.
const ApiReply kNotFound = ApiReply::detail(404, "Not found.");
const ApiReply kMethod = ApiReply::detail(405, "Method not allowed.");

// Ids in paths and in text are accepted only as whole numbers above zero: "12" gives 12, while
// "0", "-3", "12x" and a number too large for 64 bits give nothing.
std::optional<qint64> idOf(const QString &s)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// One table serves two purposes: applyExpense accepts only its keys as a payment mode, and
// expenseJson turns a key into its display text. A mode added here is therefore both accepted and
// labelled.
const std::map<QString, QString> &paymentModes()
{
    // Built on the first call and kept for the life of the program, so the returned reference and
    // iterators into it stay valid.
    static const std::map<QString, QString> modes = {
        {QStringLiteral("cash"), QStringLiteral("Cash")}, {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("upi"), QStringLiteral("UPI")}, {QStringLiteral("bank_transfer"), QStringLiteral("Bank Transfer")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")}, {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return modes;
}

// A positive decimal from a number or its text, kept as text with two decimals.
std::optional<QString> positiveDecimal(const Json &v)
{
    // Digits with at most two decimals: a sign, an exponent, a comma, ".5" and "5." all fail to
    // match.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
    QString text;
    // A JSON number is rounded to two decimals before the check, so 12.5 becomes "12.50" and 0.001
    // becomes "0.00", which is then refused as not above zero. Text is matched as it was typed,
    // apart from outer spaces.
    if (v.is_number()) text = QString::number(v.get<double>(), 'f', 2);
    else if (v.is_string()) text = qstr(v.get<std::string>()).trimmed();
    else return std::nullopt;
    // The pattern already excludes negative values, so the comparison with zero is there for "0"
    // and "0.00". Exactly 1e10 is still accepted.
    if (!decimal.match(text).hasMatch() || text.toDouble() <= 0 || text.toDouble() > 1e10) return std::nullopt;
    // Writing the value again gives every accepted amount one form: "7", "007" and "7.00" are all
    // stored as "7.00".
    return QString::number(text.toDouble(), 'f', 2);
}

}  // namespace

Json BackendApi::expenseItemJson(const Json &i) const
{
    // Stored times are parsed and written again through the clock's own format, so clients do not
    // depend on how the store keeps them.
    auto iso = [&](const char *k) { return str(BackendClock::iso(BackendClock::parse(textOf(i, k)))); };
    // The fields read with brackets must exist in the record; expenseItemsRoute fills them on
    // creation. The category fields are read with a default and come out as null when a record
    // lacks them.
    return Json{{"id", i["id"]}, {"organization", i["organization"]}, {"name", i["name"]}, {"measurement_unit", i["measurement_unit"]},
                {"category", i.value("category", Json(nullptr))}, {"category_name", i.value("category_name", Json(nullptr))},
                {"created_on", iso("created_on")}, {"updated_on", iso("updated_on")}};
}

Json BackendApi::expenseJson(const Json &e) const
{
    auto iso = [&](const char *k) { return str(BackendClock::iso(BackendClock::parse(textOf(e, k)))); };
    // The item's name and unit are looked up on each call and not copied into the expense, so
    // renaming an item also changes how its old expenses read. If the item is gone, both are sent
    // as empty text.
    const auto item = m_store->get(QStringLiteral("expense_items"), e["item"].get<qint64>());
    const QString mode = textOf(e, "payment_mode", QStringLiteral("cash"));
    // A stored mode that is not in the table is shown as its own code, so such a record can still
    // be listed.
    auto display = paymentModes().find(mode);
    return Json{{"id", e["id"]}, {"user", e["user"]}, {"organization", e["organization"]}, {"item", e["item"]},
                {"item_name", item ? (*item)["name"] : Json("")},
                {"item_measurement_unit", item ? (*item)["measurement_unit"] : Json("")},
                {"quantity", e["quantity"]}, {"amount", e["amount"]}, {"expense_date", e["expense_date"]},
                {"description", e.value("description", "")}, {"vendor", e.value("vendor", "")},
                {"receipt_image", e.value("receipt_image", Json(nullptr))}, {"payment_mode", str(mode)},
                {"payment_mode_display", str(display == paymentModes().end() ? mode : display->second)},
                {"created_on", iso("created_on")}, {"updated_on", iso("updated_on")}};
}

// Checks the sent fields and copies them into the expense, for creation and update alike. When
// creating, item, quantity, amount and date are required and the rest get defaults; otherwise an
// absent field keeps its value. It stops at the first bad field, when earlier ones are already
// written, so callers pass a working copy and store it only when nothing is returned.
std::optional<ApiReply> BackendApi::applyExpense(Json &expense, const Json &b, const Caller &caller, bool creating)
{
    const qint64 orgId = caller.orgId();
    if (b.contains("item") || creating) {
        const Json v = b.value("item", Json(nullptr));
        std::optional<qint64> id;
        // The item may be sent as a number or as its text, so 12 and "12" mean the same item.
        // Other types leave the id empty and fail the check below.
        if (v.is_number()) id = wholeNumber(v);
        else if (v.is_string()) id = idOf(qstr(v.get<std::string>()));
        auto item = id ? m_store->get(QStringLiteral("expense_items"), *id) : std::nullopt;
        // An item of another organization gets the same answer as one that does not exist, so
        // expenses cannot refer across organizations.
        if (!item || (*item)["organization"] != orgId)
            return ApiReply::fieldError("item", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(qstr(v.dump())));
        expense["item"] = *id;
    }
    for (const char *k : {"quantity", "amount"}) {
        if (!b.contains(k) && !creating) continue;
        // A field missing on creation is read as null, which positiveDecimal refuses, so required
        // fields need no separate check.
        const auto value = positiveDecimal(b.value(k, Json(nullptr)));
        if (!value) return ApiReply::fieldError(k, QStringLiteral("Ensure this value is a number greater than 0 with at most 2 decimal places."));
        expense[k] = str(*value);
    }
    if (b.contains("expense_date") || creating) {
        // A date missing on creation parses as invalid and gets the same error as a malformed one.
        const QDate d = QDate::fromString(textOf(b, "expense_date"), Qt::ISODate);
        if (!d.isValid()) return ApiReply::fieldError("expense_date", QStringLiteral("Date has wrong format. Use YYYY-MM-DD."));
        // The date is stored in ISO form, which the sorting in expensesRoute and expenseReport
        // relies on: compared as text, "2024-02-01" comes after "2024-01-31".
        expense["expense_date"] = str(d.toString(Qt::ISODate));
    }
    for (const char *k : {"description", "vendor"}) {
        if (b.contains(k)) {
            if (!b[k].is_string() && !b[k].is_null()) return ApiReply::fieldError(k, QStringLiteral("Not a valid string."));
            expense[k] = str(textOf(b, k));
        } else if (creating) expense[k] = "";
    }
    if (b.contains("payment_mode") || creating) {
        // An expense created without a mode is taken as paid in cash. On an update this block runs
        // only if the field was sent.
        const QString mode = textOf(b, "payment_mode", QStringLiteral("cash"));
        if (!paymentModes().count(mode)) return ApiReply::fieldError("payment_mode", QStringLiteral("\"%1\" is not a valid choice.").arg(mode));
        expense["payment_mode"] = str(mode);
    }
    if (b.contains("receipt_image")) {
        if (!b["receipt_image"].is_string() && !b["receipt_image"].is_null())
            return ApiReply::fieldError("receipt_image", QStringLiteral("Not a valid string."));
        // Empty text removes the picture by storing null, while leaving the field out of an update
        // keeps the present one.
        expense["receipt_image"] = textOf(b, "receipt_image").isEmpty() ? Json(nullptr) : b["receipt_image"];
    } else if (creating) expense["receipt_image"] = nullptr;
    return std::nullopt;
}

ApiReply BackendApi::expensesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString kind = QStringLiteral("expenses");
    const qint64 orgId = caller.orgId();
    // The word "report" must be tested before the id lookup further down, where it would fail as
    // an id and give a 404.
    if (seg.size() == 3 && seg[2] == QLatin1String("report")) {
        if (req.method != QLatin1String("GET")) return kMethod;
        return expenseReport(req, caller);
    }
    if (seg.size() == 2) {
        if (req.method == QLatin1String("GET")) {
            const QString item = req.queryValue(QStringLiteral("item"));
            const QString mode = req.queryValue(QStringLiteral("payment_mode"));
            // A missing or malformed date is invalid, and an invalid bound is skipped below, so it
            // widens the list instead of causing an error.
            const QDate from = QDate::fromString(req.queryValue(QStringLiteral("start_date")), Qt::ISODate);
            const QDate till = QDate::fromString(req.queryValue(QStringLiteral("end_date")), Qt::ISODate);
            const QString search = req.queryValue(QStringLiteral("search")).trimmed();
            std::vector<Json> list;
            for (const Json &e : m_store->list(kind, [&](const Json &e) { return e["organization"] == orgId; })) {
                // The client form is built before filtering because the search also covers
                // item_name, which the stored expense does not hold.
                const Json shown = expenseJson(e);
                const QDate d = QDate::fromString(textOf(e, "expense_date"), Qt::ISODate);
                // The ids are compared as text, so the query must carry the plain number: "7"
                // matches item 7 and "07" does not.
                if (!item.isEmpty() && QString::number(e["item"].get<qint64>()) != item) continue;
                if (!mode.isEmpty() && textOf(e, "payment_mode") != mode) continue;
                // Both bounds are inclusive: with the same start and end date, the expenses of
                // that one day remain.
                if (from.isValid() && d < from) continue;
                if (till.isValid() && d > till) continue;
                if (!search.isEmpty() && !textOf(shown, "vendor").contains(search, Qt::CaseInsensitive)
                    && !textOf(shown, "description").contains(search, Qt::CaseInsensitive)
                    && !textOf(shown, "item_name").contains(search, Qt::CaseInsensitive))
                    continue;
                list.push_back(shown);
            }
            // Newest date first, and within one day the higher id first, which gives a fixed
            // order.
            std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &b) {
                return a["expense_date"] != b["expense_date"] ? a["expense_date"] > b["expense_date"] : a["id"] > b["id"];
            });
            // The whole list goes out as one page, which is why next and previous are null.
            return ApiReply::json(200, Json{{"count", list.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", list}});
        }
        if (req.method != QLatin1String("POST")) return kMethod;
        Json expense = Json::object();
        // Validation comes before nextId and put, so a refused request takes no id and stores
        // nothing.
        if (auto err = applyExpense(expense, req.json, caller, true)) return *err;
        const QString now = nowText();
        // These fields are set after applyExpense and from the caller and the store, so the body
        // cannot choose the id, organization or user.
        expense["id"] = m_store->nextId(kind);
        expense["organization"] = orgId;
        expense["user"] = caller.user["id"];
        expense["created_on"] = str(now);
        expense["updated_on"] = str(now);
        m_store->put(kind, expense);
        return ApiReply::json(201, Json{{"success", true}, {"message", "Expense created successfully"}, {"expense", expenseJson(expense)}});
    }
    if (seg.size() != 3) return kNotFound;
    const auto id = idOf(seg[2]);
    auto found = id ? m_store->get(kind, *id) : std::nullopt;
    if (!found || (*found)["organization"] != orgId) return kNotFound;
    // The changes are made on a copy, and put is reached only after all of them were accepted.
    Json expense = *found;
    if (req.method == QLatin1String("GET")) return ApiReply::json(200, expenseJson(expense));
    if (req.method == QLatin1String("DELETE")) {
        m_store->remove(kind, *id);
        return ApiReply::empty(204);
    }
    // PUT and PATCH act the same: fields left out keep their stored values.
    if (req.method != QLatin1String("PUT") && req.method != QLatin1String("PATCH")) return kMethod;
    if (auto err = applyExpense(expense, req.json, caller, false)) return *err;
    expense["updated_on"] = str(nowText());
    m_store->put(kind, expense);
    return ApiReply::json(200, Json{{"success", true}, {"message", "Expense updated successfully"}, {"expense", expenseJson(expense)}});
}

// Creation and update share the second half of this method. The first half answers the reads and
// loads the existing item, and `creating` then decides which fields are required or get defaults.
// There is no DELETE here: it is answered with 405.
ApiReply BackendApi::expenseItemsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString kind = QStringLiteral("expense_items");
    const qint64 orgId = caller.orgId();
    const Json &b = req.json;
    Json item = Json::object();
    const bool creating = seg.size() == 2;
    if (creating) {
        if (req.method == QLatin1String("GET")) {
            const QString search = req.queryValue(QStringLiteral("search")).trimmed();
            Json results = Json::array();
            for (const Json &i : m_store->list(kind, [&](const Json &i) {
                     return i["organization"] == orgId && (search.isEmpty() || textOf(i, "name").contains(search, Qt::CaseInsensitive));
                 }))
                results.push_back(expenseItemJson(i));
            return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
        }
        if (req.method != QLatin1String("POST")) return kMethod;
    } else {
        if (seg.size() != 3) return kNotFound;
        const auto id = idOf(seg[2]);
        auto found = id ? m_store->get(kind, *id) : std::nullopt;
        if (!found || (*found)["organization"] != orgId) return kNotFound;
        item = *found;
        if (req.method == QLatin1String("GET")) return ApiReply::json(200, expenseItemJson(item));
        if (req.method != QLatin1String("PUT") && req.method != QLatin1String("PATCH")) return kMethod;
    }
    if (b.contains("name") || creating) {
        if (!b.value("name", Json(nullptr)).is_string() || textOf(b, "name").trimmed().isEmpty())
            return ApiReply::fieldError("name", QStringLiteral("This field may not be blank."));
        const QString name = textOf(b, "name").trimmed();
        // On creation the item has no id yet, so it is compared as null and every item of the
        // organization counts. On an update the item skips itself, so "milk" can be renamed to
        // "Milk".
        const auto clash = m_store->list(kind, [&](const Json &i) {
            return i["organization"] == orgId && i["id"] != item.value("id", Json(nullptr)) && textOf(i, "name").compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!clash.empty()) return ApiReply::fieldError("name", QStringLiteral("An expense item with this name already exists."));
        item["name"] = str(name);
    }
    if (b.contains("measurement_unit")) {
        if (!b["measurement_unit"].is_string() && !b["measurement_unit"].is_null())
            return ApiReply::fieldError("measurement_unit", QStringLiteral("Not a valid string."));
        // A blank unit is stored as "other", the same value an item gets when it is created
        // without one.
        item["measurement_unit"] = textOf(b, "measurement_unit").trimmed().isEmpty() ? "other" : str(textOf(b, "measurement_unit").trimmed());
    } else if (creating) item["measurement_unit"] = "other";
    if (b.contains("category")) {
        // Null is a valid value that clears the category; only a non-null value that is not a
        // whole number is refused.
        const std::optional<qint64> category = wholeNumber(b["category"]);
        if (!b["category"].is_null() && !category)
            return ApiReply::fieldError("category", QStringLiteral("A valid integer is required."));
        item["category"] = category ? Json(*category) : Json(nullptr);
        // The old name belonged to the previous category, so it is cleared whenever a category is
        // sent.
        item["category_name"] = nullptr;
    } else if (creating) {
        item["category"] = nullptr;
        item["category_name"] = nullptr;
    }
    const QString now = nowText();
    if (creating) {
        item["id"] = m_store->nextId(kind);
        item["organization"] = orgId;
        item["created_on"] = str(now);
    }
    item["updated_on"] = str(now);
    m_store->put(kind, item);
    return ApiReply::json(creating ? 201 : 200, Json{{"success", true}, {"item", expenseItemJson(item)}});
}

// Computes fixed totals relative to today and a paged list for the requested dates. The date range
// limits only the list and its count; the four totals cover the organization's expenses whatever
// range is asked for.
ApiReply BackendApi::expenseReport(const ApiRequest &req, const Caller &caller)
{
    const QDate today = m_clock.today();
    const QDate from = QDate::fromString(req.queryValue(QStringLiteral("start_date")), Qt::ISODate);
    const QDate till = QDate::fromString(req.queryValue(QStringLiteral("end_date")), Qt::ISODate);
    // Stays true when a parameter is absent, so the defaults of 10 per page and page 1 pass the
    // checks.
    bool ok = true;
    const int pageSize = req.hasQuery(QStringLiteral("page_size")) ? req.queryValue(QStringLiteral("page_size")).toInt(&ok) : 10;
    if (!ok || pageSize < 1) return ApiReply::fieldError("page_size", QStringLiteral("A valid integer is required."));
    const int page = req.hasQuery(QStringLiteral("page")) ? req.queryValue(QStringLiteral("page")).toInt(&ok) : 1;
    if (!ok || page < 1) return ApiReply::detail(404, "Invalid page.");

    // The four positions stand for today, yesterday, the last 7 days and the last 30 days, in the
    // same order as `in` below and the reply at the end.
    double totals[4] = {0, 0, 0, 0};
    qint64 counts[4] = {0, 0, 0, 0};
    std::vector<Json> inRange;
    for (const Json &e : m_store->list(QStringLiteral("expenses"), [&](const Json &e) { return e["organization"] == caller.orgId(); })) {
        const QDate d = QDate::fromString(textOf(e, "expense_date"), Qt::ISODate);
        const double amount = textOf(e, "amount").toDouble();
        // Positive for past dates and negative for future ones, which therefore fall in none of
        // the four periods.
        const qint64 age = d.daysTo(today);
        // The periods overlap and include today. If today is the 10th, an expense of the 4th has
        // age 6 and is in the 7 days, while one of the 3rd has age 7 and is only in the 30. One
        // from today counts in three periods.
        const bool in[4] = {age == 0, age == 1, age >= 0 && age <= 6, age >= 0 && age <= 29};
        for (int i = 0; i < 4; ++i)
            if (in[i]) {
                totals[i] += amount;
                ++counts[i];
            }
        if ((!from.isValid() || d >= from) && (!till.isValid() || d <= till)) inRange.push_back(e);
    }
    std::stable_sort(inRange.begin(), inRange.end(), [](const Json &a, const Json &b) {
        return a["expense_date"] != b["expense_date"] ? a["expense_date"] > b["expense_date"] : a["id"] > b["id"];
    });
    Json list = Json::array();
    // Page 2 with 10 per page takes positions 10 to 19. A page past the end gives an empty list,
    // not an error.
    for (size_t i = size_t(page - 1) * pageSize; i < inRange.size() && i < size_t(page) * pageSize; ++i) list.push_back(expenseJson(inRange[i]));
    auto money = [](double v) { return str(QString::number(v, 'f', 2)); };
    return ApiReply::json(200, Json{{"today_total_expense", money(totals[0])}, {"yesterday_total_expense", money(totals[1])},
                                    {"last_7_days_total_expense", money(totals[2])}, {"last_30_days_total_expense", money(totals[3])},
                                    {"today_expense_count", counts[0]}, {"yesterday_expense_count", counts[1]},
                                    {"last_7_days_expense_count", counts[2]}, {"last_30_days_expense_count", counts[3]},
                                    {"count", inRange.size()}, {"current_page", page},
                                    {"total_pages", std::max<size_t>(1, (inRange.size() + pageSize - 1) / pageSize)},
                                    {"expenses", list}});
}

}  // namespace quorvel::backend

// Categories, products and the menu change sets.
#include "backend_api.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel::backend {

namespace {

// Named as in api_account.cpp, but the unnamed namespace gives this file its own copies, so the
// two sets do not collide.
const ApiReply kNotFound = ApiReply::detail(404, "Not found.");
const ApiReply kMethod = ApiReply::detail(405, "Method not allowed.");
const ApiReply kOwnerOnly = ApiReply::detail(403, "You do not have permission to perform this action.");

// Display orders stay within this size either way, so that "highest + 10"
// can never overflow.
constexpr qint64 kMaxOrder = 1000000000;
// Both ends are allowed: 1000000000 and -1000000000 pass. Values that are not whole numbers fail
// as well.
bool isOrderValue(const Json &v)
{
    return wholeNumberIn(v, -kMaxOrder, kMaxOrder).has_value();
}

// The display order of a variant or a picture: 0 when none is sent (or one
// that is not a whole number, as before); a whole number out of range is
// refused.
std::optional<ApiReply> readEntryOrder(const Json &data, qint64 *out)
{
    *out = 0;
    // data must be an object here; the callers check that first. A missing order reads as null and
    // leaves the 0 set above.
    const Json v = data.value("order", Json(nullptr));
    // An order of 2.5 or "7" ends here as 0 without an error, while 2000000000 goes on and gets
    // the error reply.
    if (!v.is_number_integer()) return std::nullopt;
    if (!isOrderValue(v))
        return ApiReply::fieldError("order", QStringLiteral("Ensure this value is between %1 and %2.").arg(-kMaxOrder).arg(kMaxOrder));
    *out = *wholeNumber(v);
    return std::nullopt;
}

// Reads a path part as a record id. Text that is no number, zero, a negative number or one beyond
// 64 bits gives none, which the routes answer with 404.
std::optional<qint64> idOf(const QString &s)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && v > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// Prices are kept as numbers and served as decimal text ("160.00").
Json priceText(const Json &v)
{
    // A stored 160 is served as "160.00". Text that is not empty goes out unchanged, and anything
    // else, including "", becomes null.
    if (v.is_number()) return str(QString::number(v.get<double>(), 'f', 2));
    if (v.is_string() && !v.get<std::string>().empty()) return v;
    return nullptr;
}

// A price sent by the client: number or numeric text; null/"" for none.
// Finite, from 0 to the largest amount accepted, kept to the paisa.
bool readPrice(const Json &v, bool nullable, double maxAmount, std::optional<double> *out)
{
    // Returning true with an empty *out means "no price", which only a nullable field accepts. On
    // false, *out is left alone and the caller sends the error.
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        if (!nullable) return false;
        *out = std::nullopt;
        return true;
    }
    double d = 0;
    if (v.is_number()) d = v.get<double>();
    else if (v.is_string()) {
        bool ok = false;
        d = QString::fromStdString(v.get<std::string>()).toDouble(&ok);
        if (!ok) return false;
    } else return false;
    // The finite test is needed because text such as "nan" or "inf" can convert successfully. The
    // limit applies to the value as sent, before rounding; 10.126 is then kept as 10.13.
    if (!std::isfinite(d) || d < 0 || d > maxAmount) return false;
    *out = std::round(d * 100.0) / 100.0;
    return true;
}

}  // namespace

// Serves four members and leaves out the organization. All four must exist in the record, which
// the creating path of categoriesRoute ensures.
Json BackendApi::categoryJson(const Json &c) const
{
    return Json{{"id", c["id"]}, {"category_name", c["category_name"]}, {"order", c["order"]}, {"is_active", c["is_active"]}};
}

// Joins a stored product with what it refers to. Prices become text, and category ids are looked
// up and served as whole categories.
Json BackendApi::productJson(const Json &p) const
{
    Json variants = Json::array();
    // The tax rate is held once on the product and repeated in each variant. A product without one
    // counts as 5 percent.
    for (const Json &v : p.value("variants", Json::array()))
        variants.push_back(Json{{"id", v["id"]}, {"label", v["label"]}, {"price", priceText(v["price"])},
                                {"discount_price", priceText(v.value("discount_price", Json(nullptr)))},
                                {"product_type", v["product_type"]}, {"is_available", v["is_available"]}, {"order", v["order"]},
                                {"gst_percentage", p.value("gst_percentage", 5.0)}});
    Json categories = Json::array();
    // An id whose category no longer exists is skipped, so the list served can be shorter than the
    // ids stored.
    for (const Json &id : p.value("category_ids", Json::array()))
        if (auto c = m_store->get(QStringLiteral("categories"), id.get<qint64>())) categories.push_back(categoryJson(*c));
    return Json{{"id", p["id"]}, {"product_name", p["product_name"]}, {"description", p.value("description", "")},
                {"food_type", p["food_type"]}, {"is_featured_product", p["is_featured_product"]}, {"is_available", p["is_available"]},
                {"order", p.value("order", 0)}, {"gst_percentage", p.value("gst_percentage", 5.0)}, {"variants", variants},
                {"images", p.value("images", Json::array())}, {"categories", categories}};
}

// Reading and deleting return early. Creating (POST on the collection) and editing (PATCH or PUT
// on one category) go on to the same checks below, told apart by the creating flag. Any caller may
// create or edit, but only the owner may delete.
ApiReply BackendApi::categoriesRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const QString kind = QStringLiteral("categories");
    const qint64 orgId = caller.orgId();
    auto ofOrg = [&](const Json &c) { return c["organization"] == orgId; };
    const Json &b = req.json;
    if (seg.size() == 1) {
        if (req.method == QLatin1String("GET")) {
            std::vector<Json> list = m_store->list(kind, ofOrg);
            // The sort is stable, so categories with equal orders keep the sequence in which the
            // store listed them.
            std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &c) { return a["order"].get<qint64>() < c["order"].get<qint64>(); });
            Json results = Json::array();
            for (const Json &c : list) results.push_back(categoryJson(c));
            return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
        }
        if (req.method != QLatin1String("POST")) return kMethod;
    } else if (seg.size() != 2) {
        return kNotFound;
    }
    // Stays empty when creating, so it has no id until the very end. The name check below relies
    // on that.
    Json category = Json::object();
    const bool creating = seg.size() == 1;
    if (!creating) {
        const auto id = idOf(seg[1]);
        auto found = id ? m_store->get(kind, *id) : std::nullopt;
        // A category of another organization is answered as if it did not exist.
        if (!found || !ofOrg(*found)) return kNotFound;
        category = *found;
        if (req.method == QLatin1String("GET")) return ApiReply::json(200, categoryJson(category));
        if (req.method == QLatin1String("DELETE")) {
            if (!caller.isOwner()) return kOwnerOnly;
            m_store->remove(kind, category["id"].get<qint64>());
            // Products hold category ids, so the removed id must be taken out of each product of
            // the organization. The loop works on copies.
            for (Json p : m_store->list(QStringLiteral("products"), ofOrg)) {
                Json ids = Json::array();
                for (const Json &id : p["category_ids"])
                    if (id != category["id"]) ids.push_back(id);
                // Writes back only products whose list became shorter. Deleting category 7 turns
                // [3, 7] into [3], and 1 against 2 leads to a put; [3] alone is left as it is.
                if (ids.size() != p["category_ids"].size()) {
                    p["category_ids"] = ids;
                    m_store->put(QStringLiteral("products"), p);
                }
            }
            return ApiReply::empty(204);
        }
        if (req.method != QLatin1String("PATCH") && req.method != QLatin1String("PUT")) return kMethod;
    }
    // The name is required when creating, but on an edit it is checked only if sent.
    if (b.contains("category_name") || creating) {
        if (!b.value("category_name", Json(nullptr)).is_string() || textOf(b, "category_name").trimmed().isEmpty())
            return ApiReply::fieldError("category_name", QStringLiteral("This field may not be blank."));
        const QString name = textOf(b, "category_name").trimmed();
        // Compares trimmed names without regard to case, so "drinks" clashes with "Drinks". The
        // category being edited is left out by its id, so changing only the case of its own name
        // works. When creating, the id is null and no stored category is left out.
        const auto clash = m_store->list(kind, [&](const Json &c) {
            return ofOrg(c) && c["id"] != category.value("id", Json(nullptr)) && textOf(c, "category_name").compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!clash.empty()) return ApiReply::fieldError("category_name", QStringLiteral("Category with this name already exists."));
        category["category_name"] = str(name);
    }
    if (b.contains("order")) {
        if (!b["order"].is_number_integer()) return ApiReply::fieldError("order", QStringLiteral("A valid integer is required."));
        if (!isOrderValue(b["order"]))
            return ApiReply::fieldError("order", QStringLiteral("Ensure this value is between %1 and %2.").arg(-kMaxOrder).arg(kMaxOrder));
        category["order"] = *wholeNumber(b["order"]);
    } else if (creating) {
        // Starts at 0, so the first category gets 10 and negative orders do not pull the new one
        // down.
        qint64 top = 0;
        for (const Json &c : m_store->list(kind, ofOrg)) top = std::max(top, c.value("order", qint64(0)));
        // Puts the new category last, with a gap of 10: a highest order of 30 gives 40. Near the
        // limit the highest is capped first, so 1000000000 gives 999999990 + 10 = 1000000000,
        // which is still in range.
        category["order"] = std::min(top, kMaxOrder - 10) + 10;
    }
    if (b.contains("is_active")) {
        if (!b["is_active"].is_boolean()) return ApiReply::fieldError("is_active", QStringLiteral("Must be a valid boolean."));
        category["is_active"] = b["is_active"];
    } else if (creating) {
        category["is_active"] = true;
    }
    // Reached only after all checks, so a refused request does not ask the store for an id.
    if (creating) {
        category["id"] = m_store->nextId(kind);
        category["organization"] = orgId;
    }
    m_store->put(kind, category);
    return ApiReply::json(creating ? 201 : 200, categoryJson(category));
}

// Read only: products are changed through the change sets of menuRoute. A single product or the
// whole list is served, limited to the caller's organization.
ApiReply BackendApi::productsRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    const qint64 orgId = caller.orgId();
    if (req.method != QLatin1String("GET")) return kMethod;
    if (seg.size() == 2) {
        const auto id = idOf(seg[1]);
        auto p = id ? m_store->get(QStringLiteral("products"), *id) : std::nullopt;
        if (!p || (*p)["organization"] != orgId) return kNotFound;
        return ApiReply::json(200, productJson(*p));
    }
    if (seg.size() != 1) return kNotFound;
    std::vector<Json> list = m_store->list(QStringLiteral("products"), [&](const Json &p) { return p["organization"] == orgId; });
    // A product without an order sorts as 0. The values are read as int, which is wide enough for
    // the largest order of 1000000000.
    std::stable_sort(list.begin(), list.end(), [](const Json &a, const Json &b) { return a.value("order", 0) < b.value("order", 0); });
    Json results = Json::array();
    for (const Json &p : list) results.push_back(productJson(p));
    return ApiReply::json(200, Json{{"count", results.size()}, {"next", nullptr}, {"previous", nullptr}, {"results", results}});
}

// Sends the two larger jobs to their own methods and does the reordering itself. The method check
// comes before the name check, so a GET on an unknown name gets 405, not 404.
ApiReply BackendApi::menuRoute(const ApiRequest &req, const Caller &caller, const QStringList &seg)
{
    if (seg.size() != 2) return kNotFound;
    if (req.method != QLatin1String("POST")) return kMethod;
    if (seg[1] == QLatin1String("bulk-update")) return bulkUpdate(req.json, caller);
    if (seg[1] == QLatin1String("upload-menu-images")) return uploadMenuImages(req, caller);
    if (seg[1] != QLatin1String("bulk-reorder")) return kNotFound;

    const qint64 orgId = caller.orgId();
    // Holds changed copies until every entry has been checked. One bad entry then refuses the
    // whole request with nothing stored.
    std::vector<std::pair<QString, Json>> changes;
    // Pairs the key in the body with the collection it changes. A key that is absent is skipped,
    // so a client may reorder just one of the two.
    for (const auto &[key, kind] : {std::pair<const char *, const char *>{"categories", "categories"}, {"products", "products"}}) {
        if (!req.json.contains(key)) continue;
        const Json &list = req.json[key];
        if (!list.is_array()) return ApiReply::fieldError(key, QStringLiteral("Expected a list of items."));
        for (const Json &e : list) {
            // A missing id or order reads as null and fails the same test as a wrong type.
            if (!e.is_object() || !e.value("id", Json(nullptr)).is_number_integer() || !e.value("order", Json(nullptr)).is_number_integer())
                return ApiReply::fieldError(key, QStringLiteral("Each entry needs a whole-number id and order."));
            if (!isOrderValue(e["order"]))
                return ApiReply::fieldError(key, QStringLiteral("Ensure each order is between %1 and %2.").arg(-kMaxOrder).arg(kMaxOrder));
            const std::optional<qint64> id = wholeNumber(e["id"]);
            auto rec = id ? m_store->get(QLatin1String(kind), *id) : std::nullopt;
            if (!rec || (*rec)["organization"] != orgId)
                return ApiReply::fieldError(key, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(qstr(e["id"].dump())));
            (*rec)["order"] = *wholeNumber(e["order"]);
            // Each entry starts from the stored record. If an id comes twice, both copies are
            // kept, the later one wins when they are written, and both are counted in "updated".
            changes.emplace_back(QLatin1String(kind), *rec);
        }
    }
    for (const auto &[kind, rec] : changes) m_store->put(kind, rec);
    return ApiReply::json(200, Json{{"success", true}, {"message", "Order updated successfully"}, {"updated", changes.size()}});
}

// Applies products, then variants, then images to a working copy. Products come first so that
// later entries can name new ones by their temporary id. Any error returns at once, and the
// records are written only at the very end.
ApiReply BackendApi::bulkUpdate(const Json &body, const Caller &caller)
{
    const qint64 orgId = caller.orgId();
    const QString kind = QStringLiteral("products");
    // Work on a copy; store it only when the whole change set is valid.
    std::map<qint64, Json> products;
    // Used in the last check, so that a stored product that already had no variants does not block
    // an unrelated change set.
    std::set<qint64> soldBefore;  // the products that have a variant now
    for (const Json &p : m_store->list(kind, [&](const Json &p) { return p["organization"] == orgId; })) {
        products[p["id"].get<qint64>()] = p;
        if (!p.value("variants", Json::array()).empty()) soldBefore.insert(p["id"].get<qint64>());
    }
    // Products to remove from the store once the whole set has passed; they leave the working copy
    // at once.
    std::vector<qint64> deleted;
    std::map<std::string, qint64> created;  // temp id -> new id
    std::vector<qint64> newIds;
    // Id of the product last created or updated here; 0 stands for none. It lets a variant entry
    // refer to "the product being edited" without naming it.
    qint64 lastTouched = 0;
    static const QStringList foodTypes{QStringLiteral("veg"), QStringLiteral("non_veg"), QStringLiteral("contains_egg")};

    // True when each id is a whole number naming a stored category of this organization. An empty
    // list is valid and leaves the product without categories.
    auto validCategories = [&](const Json &ids) {
        if (!ids.is_array()) return false;
        for (const Json &id : ids) {
            const std::optional<qint64> n = wholeNumber(id);
            if (!n) return false;
            auto c = m_store->get(QStringLiteral("categories"), *n);
            if (!c || (*c)["organization"] != orgId) return false;
        }
        return true;
    };
    // Checks and sets the fields one by one, directly in p. On an error p can be half changed, but
    // the caller then returns the reply, so that state does not reach the store. When creating,
    // the name is required and the other fields get defaults; otherwise only sent keys change.
    auto applyProductData = [&](Json &p, const Json &data, bool creating) -> std::optional<ApiReply> {
        // The callers pass null for an entry without "data", so such an entry is refused here.
        if (!data.is_object()) return ApiReply::fieldError("products", QStringLiteral("\"data\" must be an object."));
        if (data.contains("product_name") || creating) {
            if (!data.value("product_name", Json(nullptr)).is_string() || textOf(data, "product_name").trimmed().isEmpty())
                return ApiReply::fieldError("product_name", QStringLiteral("This field may not be blank."));
            p["product_name"] = str(textOf(data, "product_name").trimmed());
        }
        if (data.contains("description")) {
            if (!data["description"].is_string() && !data["description"].is_null())
                return ApiReply::fieldError("description", QStringLiteral("Not a valid string."));
            p["description"] = str(textOf(data, "description"));
        } else if (creating) p["description"] = "";
        if (data.contains("food_type") || creating) {
            // Read with "veg" as the default, for a new product that does not state its type.
            const QString food = textOf(data, "food_type", QStringLiteral("veg"));
            if (!foodTypes.contains(food)) return ApiReply::fieldError("food_type", QStringLiteral("\"%1\" is not a valid choice.").arg(food));
            p["food_type"] = str(food);
        }
        // A new product starts available and not featured, unless the entry says otherwise.
        for (const char *flag : {"is_featured_product", "is_available"}) {
            if (data.contains(flag)) {
                if (!data[flag].is_boolean()) return ApiReply::fieldError(flag, QStringLiteral("Must be a valid boolean."));
                p[flag] = data[flag];
            } else if (creating) p[flag] = std::string(flag) == "is_available";
        }
        if (data.contains("category_ids")) {
            if (!validCategories(data["category_ids"])) return ApiReply::fieldError("category_ids", QStringLiteral("Invalid category id."));
            p["category_ids"] = data["category_ids"];
        } else if (creating) p["category_ids"] = Json::array();
        // Has no branch for creating, because a new product already carries 5.0 when it gets here.
        if (data.contains("gst_percentage")) {
            if (!data["gst_percentage"].is_number() || !(data["gst_percentage"].get<double>() >= 0)
                || data["gst_percentage"].get<double>() > 100)
                return ApiReply::fieldError("gst_percentage", QStringLiteral("Ensure this value is a number from 0 to 100."));
            p["gst_percentage"] = data["gst_percentage"];
        }
        return std::nullopt;
    };
    // The product an entry's data names: "product" (id) or "product_temp_id".
    auto targetOf = [&](const Json &data) -> Json * {
        // A temporary id in text form takes precedence, and an unknown one gives null without
        // trying "product". The pointer refers into the products map, where it stays valid until
        // that product is erased.
        if (data.contains("product_temp_id") && data["product_temp_id"].is_string()) {
            auto it = created.find(data["product_temp_id"].get<std::string>());
            return it == created.end() ? nullptr : &products[it->second];
        }
        if (const std::optional<qint64> id = data.contains("product") ? wholeNumber(data["product"]) : std::nullopt) {
            auto it = products.find(*id);
            return it == products.end() ? nullptr : &it->second;
        }
        return nullptr;
    };

    // Checked before anything is applied, so the three loops below can rely on arrays. A list that
    // is absent counts as empty.
    for (const char *list : {"products", "variants", "images"})
        if (body.contains(list) && !body[list].is_array()) return ApiReply::fieldError(list, QStringLiteral("Expected a list of items."));

    // Taken once, so all products created by one change set carry the same time.
    const QString now = nowText();
    for (const Json &e : body.value("products", Json::array())) {
        const QString action = textOf(e, "action");
        if (action == QLatin1String("create")) {
            // The order of 0 is a placeholder that is replaced once the data has been accepted.
            Json p = {{"id", m_store->nextId(kind)}, {"organization", orgId}, {"order", 0}, {"gst_percentage", 5.0},
                      {"variants", Json::array()}, {"images", Json::array()}, {"created_on", str(now)}};
            if (auto err = applyProductData(p, e.value("data", Json(nullptr)), true)) return *err;
            qint64 top = 0;
            // Looks at the working copy, so products created earlier in this set count: with a
            // highest order of 40, two new ones get 50 and 60. The cap before adding 10 works as
            // it does for categories.
            for (const auto &[id, other] : products) top = std::max<qint64>(top, other.value("order", qint64(0)));
            p["order"] = std::min(top, kMaxOrder - 10) + 10;
            const qint64 id = p["id"].get<qint64>();
            products[id] = p;
            // Remembers the new id for variant and image entries. If two products share a
            // temporary id, the later one takes it over.
            created[str(textOf(e, "temp_id"))] = id;
            newIds.push_back(id);
            lastTouched = id;
        } else if (action == QLatin1String("update") || action == QLatin1String("delete")) {
            const std::optional<qint64> id = wholeNumber(e.value("id", Json(nullptr)));
            // Looks only in the working copy, so a product of another organization, or one deleted
            // earlier in this set, is reported as invalid.
            auto it = id ? products.find(*id) : products.end();
            if (it == products.end()) return ApiReply::fieldError("products", QStringLiteral("Invalid product id."));
            if (action == QLatin1String("delete")) {
                if (!caller.isOwner()) return kOwnerOnly;  // the whole change set is refused
                // The key has to be read before the erase, which invalidates the iterator. Erasing
                // also keeps the product from being written back at the end.
                deleted.push_back(it->first);
                products.erase(it);
            } else {
                if (auto err = applyProductData(it->second, e.value("data", Json(nullptr)), false)) return *err;
                lastTouched = it->first;
            }
        } else {
            return ApiReply::fieldError("products", QStringLiteral("\"action\" must be create, update or delete."));
        }
    }

    // Searches every product in the working copy and returns the product together with the
    // variant, because a deletion must rebuild the product's list. Both pointers are null when
    // nothing matches; variants created earlier in this set are found too.
    auto findVariant = [&](qint64 id) -> std::pair<Json *, Json *> {
        for (auto &[pid, p] : products)
            for (Json &v : p["variants"])
                if (v["id"] == id) return {&p, &v};
        return {nullptr, nullptr};
    };
    for (const Json &e : body.value("variants", Json::array())) {
        const QString action = textOf(e, "action");
        // Missing data becomes an empty object, so a deletion can leave it out.
        const Json data = e.value("data", Json::object());
        if (!data.is_object()) return ApiReply::fieldError("variants", QStringLiteral("\"data\" must be an object."));
        // An empty price means it was not sent, because null is refused for it. An empty discount
        // can mean not sent or cleared, so the update below has to look at the key itself.
        std::optional<double> price, discount;
        if (data.contains("price") && !readPrice(data["price"], false, m_limits.maxAmount, &price))
            return ApiReply::fieldError("price", QStringLiteral("Ensure this value is a number from 0 to %1.").arg(m_limits.maxAmount, 0, 'f', 0));
        if (data.contains("discount_price") && !readPrice(data["discount_price"], true, m_limits.maxAmount, &discount))
            return ApiReply::fieldError("discount_price", QStringLiteral("Ensure this value is a number from 0 to %1.").arg(m_limits.maxAmount, 0, 'f', 0));
        if (action == QLatin1String("create")) {
            Json *p = targetOf(data);
            if (!p) return ApiReply::fieldError("variants", QStringLiteral("The variant names no known product."));
            // Required here and not above, because an update may leave the price alone.
            if (!price) return ApiReply::fieldError("price", QStringLiteral("This field is required."));
            if (data.contains("label") && !data["label"].is_string()) return ApiReply::fieldError("label", QStringLiteral("Not a valid string."));
            qint64 order = 0;
            if (auto err = readEntryOrder(data, &order)) return *err;
            // A label that is missing or blank after trimming is stored as "regular".
            const QString label = textOf(data, "label", QStringLiteral("regular")).trimmed();
            (*p)["variants"].push_back(Json{{"id", m_store->nextId(QStringLiteral("variants"))},
                                            {"label", str(label.isEmpty() ? QStringLiteral("regular") : label)},
                                            {"price", *price}, {"discount_price", discount ? Json(*discount) : Json(nullptr)},
                                            {"product_type", str(textOf(data, "product_type", QStringLiteral("full")))},
                                            {"is_available", data.value("is_available", Json(true)).is_boolean() ? data.value("is_available", true) : true},
                                            {"order", order}});
            // A new variant is finished here; the lookup below is for entries that name an
            // existing one.
            continue;
        }
        const std::optional<qint64> variantId = wholeNumber(e.value("id", Json(nullptr)));
        if (!variantId) return ApiReply::fieldError("variants", QStringLiteral("Invalid variant id."));
        const qint64 id = *variantId;
        std::pair<Json *, Json *> found{nullptr, nullptr};
        if (id == -1) {
            // The default portion of the product this change set edits.
            Json *p = targetOf(data);
            // The product named in the data comes first, then the last one touched. If the set
            // updates product 12 and then sends variant -1 without a product, the first variant of
            // product 12 is meant.
            if (!p && lastTouched) p = &products[lastTouched];
            // "First" is the position in the stored list, not the lowest order. A product without
            // variants leaves found empty, which gives the error below.
            if (p && !(*p)["variants"].empty()) found = {p, &(*p)["variants"][0]};
        } else {
            found = findVariant(id);
        }
        if (!found.second) return ApiReply::fieldError("variants", QStringLiteral("Invalid variant id."));
        if (action == QLatin1String("delete")) {
            Json &list = (*found.first)["variants"];
            Json kept = Json::array();
            // Recognizes the variant by its address, which works because found.second points into
            // this very list. The list may be replaced only after the loop, and the pointer must
            // not be used after that.
            for (const Json &v : list)
                if (&v != found.second) kept.push_back(v);
            list = kept;
        } else if (action == QLatin1String("update")) {
            // Keys that are not sent leave the variant as it was. A discount sent as null or "" is
            // cleared, while a price cannot be.
            if (price) (*found.second)["price"] = *price;
            if (data.contains("discount_price")) (*found.second)["discount_price"] = discount ? Json(*discount) : Json(nullptr);
            if (data.contains("label")) {
                if (!data["label"].is_string() || textOf(data, "label").trimmed().isEmpty())
                    return ApiReply::fieldError("label", QStringLiteral("This field may not be blank."));
                (*found.second)["label"] = str(textOf(data, "label").trimmed());
            }
            for (const char *k : {"is_available"})
                if (data.contains(k) && data[k].is_boolean()) (*found.second)[k] = data[k];
        } else {
            return ApiReply::fieldError("variants", QStringLiteral("\"action\" must be create, update or delete."));
        }
    }

    for (const Json &e : body.value("images", Json::array())) {
        const QString action = textOf(e, "action");
        const Json data = e.value("data", Json::object());
        if (action == QLatin1String("create")) {
            // Data that is not an object is treated like an unknown product. An image can be added
            // to a product created in this same set, through its temporary id.
            Json *p = data.is_object() ? targetOf(data) : nullptr;
            if (!p) return ApiReply::fieldError("images", QStringLiteral("The image names no known product."));
            if (textOf(data, "url").isEmpty()) return ApiReply::fieldError("url", QStringLiteral("This field may not be blank."));
            qint64 order = 0;
            if (auto err = readEntryOrder(data, &order)) return *err;
            (*p)["images"].push_back(Json{{"id", m_store->nextId(QStringLiteral("images"))}, {"url", data["url"]},
                                          {"order", order}});
        } else if (action == QLatin1String("delete")) {
            bool removed = false;
            // A deletion names just the image, so all products in the working copy are searched
            // and their lists rebuilt without it.
            for (auto &[pid, p] : products) {
                Json kept = Json::array();
                for (const Json &img : p["images"]) {
                    // An entry without an id compares null with the stored ids, matches none of
                    // them and ends in the error below.
                    if (img["id"] == e.value("id", Json(nullptr))) removed = true;
                    else kept.push_back(img);
                }
                p["images"] = kept;
            }
            if (!removed) return ApiReply::fieldError("images", QStringLiteral("Invalid image id."));
        } else {
            return ApiReply::fieldError("images", QStringLiteral("\"action\" must be create or delete."));
        }
    }

    // Can be checked only now, because the variants of a new product arrive in a separate list
    // that is applied after the products.
    for (qint64 id : newIds)
        if (products[id]["variants"].empty()) return ApiReply::fieldError("variants", QStringLiteral("A new product needs at least one variant."));
    // A product keeps at least one variant: without one the till has no
    // price to sell it at.
    for (const auto &[id, p] : products)
        if (p["variants"].empty() && soldBefore.count(id))
            return ApiReply::fieldError("variants", QStringLiteral("%1 must keep at least one variant. Add another before deleting its last one.")
                                                        .arg(textOf(p, "product_name")));
    // The first change to the stored products; every check lies above this point. Deleted ones
    // have already left the map, so the next loop does not bring them back. That loop writes all
    // remaining products, changed or not.
    for (qint64 id : deleted) m_store->remove(kind, id);
    for (const auto &[id, p] : products) m_store->put(kind, p);

    Json answer = {{"success", true}, {"message", "Menu updated successfully"}};
    Json createdMap = Json::object();
    // Tells the client which real id each temporary id received.
    for (const auto &[temp, id] : created) createdMap[temp] = id;
    answer["created"] = createdMap;
    // A shortcut for a client that creates one product: with several, only the first created is
    // described. Both image values are null when it has no picture.
    if (!newIds.empty()) {
        const Json &p = products[newIds.front()];
        answer["id"] = p["id"];
        answer["image_url"] = p["images"].empty() ? Json(nullptr) : p["images"][0]["url"];
        answer["image_id"] = p["images"].empty() ? Json(nullptr) : p["images"][0]["id"];
    }
    return ApiReply::json(200, answer);
}

}  // namespace quorvel::backend

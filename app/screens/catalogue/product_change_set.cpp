/*
 * Turns the state of the product form into the JSON sent to the back end. The starting state keeps
 * a snapshot of the product's fields and portions; the change functions compare the edited state
 * with it and give a partial record or a list of create, update and delete operations. For a new
 * product, separate functions build the full record and its portion and image entries. A last
 * function builds the product record as it stands after saving. The functions keep no state of
 * their own and take the form state as const, so they can be called repeatedly.
 */
#include "app/screens/catalogue/product_change_set.h"

#include "app/api/menu_management_service.h"
#include "app/api/menu_service.h"
#include "app/models/json_read.h"

#include <algorithm>

namespace quorvel::ProductChangeSet {

namespace {

const Json *member(const Json &object, const char *key)
{
    return json_read::find(object, key);
}

// Only a JSON integer counts. A text id such as one made up for a new image, or a missing id,
// gives no value.
std::optional<int64_t> integerId(const Json &object)
{
    const Json *id = member(object, "id");
    if (id && id->is_number_integer())
        return id->get<int64_t>();
    return std::nullopt;
}

// A missing price is written as an explicit null, so the key is still present in the record.
Json priceJson(const std::optional<double> &price)
{
    return price ? Json(*price) : Json(nullptr);
}

// Missing and null are treated alike, but false and 0 are real values and are kept, so a portion
// marked unavailable does not turn available.
Json valueOr(const Json &object, const char *key, Json fallback)
{
    const Json *v = member(object, key);
    return v && !v->is_null() ? *v : fallback;
}

Json idList(const QList<int64_t> &ids)
{
    Json list = Json::array();
    for (int64_t id : ids)
        list.push_back(id);
    return list;
}

// Gives the fields of a portion without its id, filling the gaps. A portion with only the label
// "Half" and the price "120.50" becomes price 120.5, discount null, type "custom", available,
// order 1.
Json portionData(const Json &portion)
{
    Json data = Json::object();
    if (const Json *label = member(portion, "label"))
        data["label"] = *label;
    else
        data["label"] = nullptr;
    data["price"] = parsePrice(member(portion, "price")).value_or(0.0);
    data["discount_price"] = priceJson(parsePrice(member(portion, "discount_price")));
    data["product_type"] = valueOr(portion, "product_type", "custom");
    data["is_available"] = valueOr(portion, "is_available", true);
    data["order"] = valueOr(portion, "order", 1);
    return data;
}

// Makes labels comparable as text: missing, null and empty are the same, and a numeric label 5
// reads "5".
QString labelText(const Json &portion)
{
    const Json *label = member(portion, "label");
    if (!label || label->is_null())
        return QString();
    return label->is_string() ? toQString(label->get<std::string>()) : toQString(label->dump());
}

bool selected(const ProductFormState &state, const NewCategory &c)
{
    return state.selectedTempIds.contains(c.tempId);
}

}  // namespace

// Accepts numbers and numeric text, so " 99.50 " gives 99.5. Anything else gives no value, which
// differs from a price of 0.
std::optional<double> parsePrice(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double d = toQString(value->get<std::string>()).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

QString priceText(double value)
{
    return MenuService::decimalText(value);
}

ProductFormState initialState(const Product &product)
{
    ProductFormState s;
    s.product = product;
    s.name = product.productName;
    s.description = product.description;
    s.foodType = product.foodType;
    s.featured = product.isFeaturedProduct;
    s.available = product.isAvailable;
    // Categories without an integer id can't be selected, as the selection is a list of ids.
    for (const Json &c : product.categories) {
        if (auto id = integerId(c))
            s.selectedCategoryIds << *id;
    }
    for (const Json &v : product.variants) {
        Json p = Json::object();
        if (const Json *id = member(v, "id"))
            p["id"] = *id;
        if (const Json *label = member(v, "label"))
            p["label"] = *label;
        // Prices are stored as numbers even when they came as text, and the key is left out when
        // the price can't be read.
        if (auto price = parsePrice(member(v, "price")))
            p["price"] = *price;
        if (auto discount = parsePrice(member(v, "discount_price")))
            p["discount_price"] = *discount;
        if (const Json *type = member(v, "product_type"))
            p["product_type"] = *type;
        p["is_available"] = valueOr(v, "is_available", true);
        p["order"] = valueOr(v, "order", 1);
        s.initialPortions.push_back(p);
    }
    // A product without variants gets one default portion for the form to show. The id -1 marks it
    // as unknown to the back end, and variantChanges() relies on the negative sign.
    if (product.variants.empty()) {
        Json p = Json::object();
        p["id"] = -1;
        p["label"] = "regular";
        p["product_type"] = "full";
        p["is_available"] = true;
        p["order"] = 1;
        s.initialPortions.push_back(p);
    }
    // Both lists start equal, so a form that nobody touched yields no portion operations.
    s.currentPortions = s.initialPortions;
    s.currentImages = product.images;
    // The keys set here decide which fields changedProductData() compares. They must match those
    // of createProductData(); a key missing there would be read as null and count as a change.
    Json original = Json::object();
    original["product_name"] = toStdString(product.productName);
    original["description"] = toStdString(product.description);
    original["food_type"] = toStdString(product.foodType);
    original["is_featured_product"] = product.isFeaturedProduct;
    original["is_available"] = product.isAvailable;
    original["category_ids"] = idList(s.selectedCategoryIds);
    s.originalData = original;
    return s;
}

// Adds the new categories that are selected and already have an id. With 3 and 5 selected and a
// new one created as 9, the result is 3, 5, 9.
QList<int64_t> categoryIdsWithCreated(const ProductFormState &state)
{
    QList<int64_t> ids = state.selectedCategoryIds;
    for (const NewCategory &c : state.newCategories) {
        if (selected(state, c) && c.createdId)
            ids << *c.createdId;
    }
    return ids;
}

// Gives only the fields that differ from the snapshot, and an empty object when nothing does. New
// categories are handled separately after the comparison, as they are selected by temporary id.
Json changedProductData(const ProductFormState &state)
{
    Json current = createProductData(state, state.selectedCategoryIds);

    Json changes = Json::object();
    for (auto it = state.originalData.begin(); it != state.originalData.end(); ++it) {
        const std::string &key = it.key();
        const Json &now = current[key];
        bool same;
        // The order of selection does not matter: both lists are sorted as copies, so 5, 3 equals
        // 3, 5.
        if (key == "category_ids") {
            std::vector<int64_t> a, b;
            for (const Json &v : it.value())
                a.push_back(v.get<int64_t>());
            for (const Json &v : now)
                b.push_back(v.get<int64_t>());
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            same = a == b;
        } else {
            same = it.value() == now;
        }
        if (!same)
            changes[key] = now;
    }
    if (!state.selectedTempIds.isEmpty()) {
        Json temp = Json::array();
        for (const QString &t : state.selectedTempIds)
            temp.push_back(toStdString(t));
        changes["category_temp_ids"] = temp;
    }
    const bool anyCreated = std::any_of(state.newCategories.begin(), state.newCategories.end(),
                                        [&](const NewCategory &c) { return selected(state, c) && c.createdId; });
    // The list is sent in full, not as a difference. A category created meanwhile forces it even
    // if the older selection is unchanged, since its new id has to be added.
    if (changes.contains("category_ids") || anyCreated)
        changes["category_ids"] = idList(categoryIdsWithCreated(state));
    // Categories that have an id by now leave the temporary list. With 3 selected, one new
    // category created as 9 and another, "t2", still waiting, the result holds the ids 3 and 9 and
    // the temporary id "t2". If none is waiting, the key stays with an empty list.
    if (changes.contains("category_temp_ids")) {
        Json pending = Json::array();
        for (const NewCategory &c : state.newCategories) {
            if (selected(state, c) && !c.createdId)
                pending.push_back(toStdString(c.tempId));
        }
        changes["category_temp_ids"] = pending;
    }
    return changes;
}

// Matches current portions to the initial ones by id. With initial ids 1, 2, 3, a new price on 1,
// portion 2 removed and one portion added without an id, the result is an update of 1, a create
// and a delete of 2.
Json variantChanges(const ProductFormState &state)
{
    const int64_t productId = state.product.id;
    Json ops = Json::array();
    Json deletes = Json::array();
    std::vector<bool> matched(state.initialPortions.size(), false);
    auto createOp = [&](const Json &portion) {
        Json data = Json::object();
        data["product"] = productId;
        const Json pieces = portionData(portion);
        for (auto it = pieces.begin(); it != pieces.end(); ++it)
            data[it.key()] = it.value();
        Json op = Json::object();
        op["action"] = "create";
        op["data"] = data;
        ops.push_back(op);
    };
    for (const Json &portion : state.currentPortions) {
        const Json *id = member(portion, "id");
        // The list size stands for "not found", as no valid index can have that value.
        size_t found = state.initialPortions.size();
        if (id) {
            for (size_t i = 0; i < state.initialPortions.size(); ++i) {
                const Json *other = member(state.initialPortions[i], "id");
                if (other && *other == *id) {
                    found = i;
                    break;
                }
            }
        }
        if (found == state.initialPortions.size()) {
            createOp(portion);
            continue;
        }
        // Marked even if the portion turns out unchanged; otherwise the loop at the end would
        // delete it.
        matched[found] = true;
        const Json &initial = state.initialPortions[found];
        const double priceNow = parsePrice(member(portion, "price")).value_or(0.0);
        const double priceThen = parsePrice(member(initial, "price")).value_or(0.0);
        const auto discountNow = parsePrice(member(portion, "discount_price"));
        const auto discountThen = parsePrice(member(initial, "discount_price"));
        // Price, discount and label decide. A missing price counts as 0, but a missing discount
        // differs from a discount of 0, so removing a discount is a change. The default portion
        // left without a price compares equal and is not created.
        const bool changed = priceNow != priceThen || discountNow != discountThen || labelText(portion) != labelText(initial);
        if (!changed)
            continue;
        // A portion the back end does not have yet (the default portion of
        // a product without variants) is created, not updated.
        if (!id->is_number_integer() || id->get<int64_t>() < 0) {
            // Uses the full create record, because an update carries only price, discount and
            // label.
            createOp(portion);
            continue;
        }
        Json data = Json::object();
        data["price"] = priceNow;
        data["discount_price"] = priceJson(discountNow);
        data["label"] = toStdString(labelText(portion));
        Json op = Json::object();
        op["action"] = "update";
        op["id"] = *id;
        op["data"] = data;
        ops.push_back(op);
    }
    for (size_t i = 0; i < state.initialPortions.size(); ++i) {
        if (matched[i])
            continue;
        const auto id = integerId(state.initialPortions[i]);
        if (!id || *id < 0)
            continue;  // never on the back end
        Json op = Json::object();
        op["action"] = "delete";
        op["id"] = *id;
        deletes.push_back(op);
    }
    // Deletes are gathered apart and added last, so they follow the creates and updates in the
    // list.
    for (const Json &d : deletes)
        ops.push_back(d);
    return ops;
}

// Replaces the images as a whole instead of comparing them. With stored images 4 and 5 and only
// the second kept, the result is delete 4, delete 5 and a create with the second one's url. The
// list is therefore not empty for unchanged stored images either.
Json imageChanges(const ProductFormState &state)
{
    Json ops = Json::array();
    for (const Json &image : state.product.images) {
        // Only ids the back end gave; a "new_image_…" id was never stored.
        const auto id = integerId(image);
        if (!id || *id < 0)
            continue;
        Json op = Json::object();
        op["action"] = "delete";
        op["id"] = *id;
        ops.push_back(op);
    }
    for (const Json &image : state.currentImages) {
        // Entries without a usable url are skipped, and this test has to stay ahead of the line
        // that follows the url pointer.
        if (!MenuManagementService::hasText(member(image, "url")))
            continue;
        Json data = Json::object();
        data["product"] = state.product.id;
        data["url"] = *member(image, "url");
        data["order"] = valueOr(image, "order", 1);
        Json op = Json::object();
        op["action"] = "create";
        op["data"] = data;
        ops.push_back(op);
    }
    return ops;
}

bool hasUpdate(const ProductFormState &state, const Json &productChanges, const Json &variants, const Json &images)
{
    // Looks at new categories whether selected or not, so one that was only added in the form
    // still counts as something to save. The change record covers only the selected ones.
    const bool uncreated = std::any_of(state.newCategories.begin(), state.newCategories.end(),
                                       [](const NewCategory &c) { return !c.createdId; });
    return !productChanges.empty() || !variants.empty() || !images.empty() || uncreated;
}

// The ids come as an argument because the comparison needs the plain selection, while another
// caller can pass a list with newly created categories included.
Json createProductData(const ProductFormState &state, const QList<int64_t> &categoryIds)
{
    Json data = Json::object();
    data["product_name"] = toStdString(state.name.trimmed());
    data["description"] = toStdString(state.description.trimmed());
    data["food_type"] = toStdString(state.foodType);
    data["is_featured_product"] = state.featured;
    data["is_available"] = state.available;
    data["category_ids"] = idList(categoryIds);
    return data;
}

// The entries carry neither the portion's id nor a product id, unlike the create operations of
// variantChanges().
Json createPortionEntries(const ProductFormState &state)
{
    Json entries = Json::array();
    for (const Json &portion : state.currentPortions)
        entries.push_back(portionData(portion));
    return entries;
}

Json createImageEntries(const ProductFormState &state)
{
    Json entries = Json::array();
    for (const Json &image : state.currentImages) {
        if (!MenuManagementService::hasText(member(image, "url")))
            continue;
        Json entry = Json::object();
        entry["url"] = *member(image, "url");
        entry["order"] = valueOr(image, "order", 1);
        entries.push_back(entry);
    }
    // A pending file adds one more entry at the end, with the fixed placeholder as its url and
    // order 1, whatever other images there are.
    if (!state.pendingFile.isEmpty()) {
        Json entry = Json::object();
        entry["url"] = toStdString(MenuManagementService::kImageUrlPlaceholder);
        entry["order"] = 1;
        entries.push_back(entry);
    }
    return entries;
}

// Id, images and order come from the caller; the rest is taken from the form, with name and
// description trimmed in the same way as in the data sent.
Product savedProduct(const ProductFormState &state, const QList<Json> &categories, int64_t id,
                     std::vector<Json> images, int64_t order)
{
    Product p;
    p.id = id;
    p.productName = state.name.trimmed();
    p.description = state.description.trimmed();
    p.foodType = state.foodType;
    p.isFeaturedProduct = state.featured;
    p.isAvailable = state.available;
    p.order = order;
    p.variants = state.currentPortions;
    p.images = std::move(images);
    for (int64_t cid : state.selectedCategoryIds) {
        // A category without an integer id compares unequal to any id, so it is passed over. An id
        // not in the given list still gets an entry named "Unknown", so the product does not lose
        // the link.
        auto it = std::find_if(categories.begin(), categories.end(),
                               [cid](const Json &c) { return integerId(c) == cid; });
        if (it != categories.end()) {
            p.categories.push_back(*it);
        } else {
            Json entry = Json::object();
            entry["id"] = cid;
            entry["category_name"] = "Unknown";
            p.categories.push_back(entry);
        }
    }
    for (const NewCategory &c : state.newCategories) {
        // A new category without an id is left out, as the record needs one. The others are
        // described from the form's own values and need not be in the given list.
        if (!selected(state, c) || !c.createdId)
            continue;
        Json entry = Json::object();
        entry["id"] = *c.createdId;
        entry["category_name"] = toStdString(c.name);
        entry["order"] = c.order;
        entry["is_active"] = c.isActive;
        p.categories.push_back(entry);
    }
    return p;
}

}  // namespace quorvel::ProductChangeSet

/*
 * Converts a catalogue item between back-end JSON and a struct. The scalar fields are
 * type-checked, while the elements of the three lists are checked only for being objects and are
 * copied whole, so fields this code does not know survive a read and a write.
 */
#include "app/models/product.h"

#include "app/models/json_read.h"

namespace quorvel {

namespace {

// An absent key gives an empty list; a value that is not a list, or one element that is not an
// object, fails the whole product.
std::vector<Json> objectList(const Json &json, const char *key)
{
    std::vector<Json> out;
    const Json *list = json_read::find(json, key);
    if (!list)
        return out;
    if (!list->is_array())
        json_read::typeError(key, "a list", *list);
    out.reserve(list->size());
    for (const Json &element : *list) {
        if (!element.is_object())
            json_read::typeError(key, "a list of objects", element);
        out.push_back(element);
    }
    return out;
}

Json toArray(const std::vector<Json> &list)
{
    // Starts from an explicit array so that an empty list is written as [] and not as null.
    Json out = Json::array();
    for (const Json &element : list)
        out.push_back(element);
    return out;
}

}  // namespace

Product Product::fromJson(const Json &json)
{
    using namespace json_read;
    requireObject(json, "Product");
    Product p;
    p.id = requireInteger(json, "id");
    p.productName = requireString(json, "product_name");
    p.description = requireString(json, "description");
    p.foodType = requireString(json, "food_type");
    p.isFeaturedProduct = requireBool(json, "is_featured_product");
    p.isAvailable = requireBool(json, "is_available");
    // Only the absence of "order" gives 0 here, in contrast to the required fields above.
    p.order = optionalInteger(json, "order").value_or(0);
    p.variants = objectList(json, "variants");
    p.images = objectList(json, "images");
    p.categories = objectList(json, "categories");
    return p;
}

Json Product::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["product_name"] = productName.toStdString();
    out["description"] = description.toStdString();
    out["food_type"] = foodType.toStdString();
    out["is_featured_product"] = isFeaturedProduct;
    out["is_available"] = isAvailable;
    out["order"] = order;
    out["variants"] = toArray(variants);
    out["images"] = toArray(images);
    out["categories"] = toArray(categories);
    return out;
}

}  // namespace quorvel

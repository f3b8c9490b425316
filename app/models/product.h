#pragma once

#include "app/utils/json.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quorvel {

// One catalogue item as the back end's product list gives it. The variants,
// images and categories are kept as the JSON objects the back end sent, so
// they go back unchanged (a price sent as the text "120.00" stays text).
//
// Variant: id (negative for one not yet on the back end), label, price and
// discount_price (number or numeric text; discount may be null), product_type,
// is_available, order. Image: id, url, order. Category: id, category_name,
// order, is_active.
struct Product {
    int64_t id = 0;
    QString productName;
    QString description;
    QString foodType;  // "veg", "non_veg" or "contains_egg"
    bool isFeaturedProduct = false;
    bool isAvailable = false;
    int64_t order = 0;
    std::vector<Json> variants;
    std::vector<Json> images;
    std::vector<Json> categories;

    // Strict: id, product_name, description (may be ""), food_type and the two
    // flags are required with their exact JSON types; order and the three lists
    // default to 0 and empty. Throws ModelError.
    static Product fromJson(const Json &json);
    // The ten keys in the order above, the lists as held.
    Json toJson() const;

    bool operator==(const Product &) const = default;
};

}  // namespace quorvel

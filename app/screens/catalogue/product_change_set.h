#pragma once

#include "app/models/product.h"
#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// A category created from the product dialog: created on the back end at
// once, remembered here so a second save does not create it again.
struct NewCategory {
    QString tempId;  // "new_category_<ms>"
    QString name;
    Json order;
    Json isActive;
    std::optional<int64_t> createdId;
};

// What the product dialog holds while the user edits. Portions and images are
// JSON maps; a missing key means "absent".
struct ProductFormState {
    Product product;    // as given to the dialog
    Json originalData;  // product_name, description, food_type, is_featured_product, is_available, category_ids

    QString name;
    QString description;
    QString foodType;
    bool featured = false;
    bool available = true;

    QList<int64_t> selectedCategoryIds;
    QStringList selectedTempIds;
    QList<NewCategory> newCategories;

    std::vector<Json> initialPortions;
    std::vector<Json> currentPortions;
    std::vector<Json> currentImages;
    QString pendingFile;  // picked, not uploaded

    bool isNew() const { return product.id < 0; }
};

// Turns the dialog's state into back-end operations: the body pieces of one
// creation or one bulk update. Pure functions over ProductFormState.
//
// Operations are only ever sent for ids the back end gave: portions the
// dialog added (negative ids, the default portion -1 included) become
// creates, never updates or deletes, and images uploaded in the dialog (text
// ids) are never deleted by id.
namespace ProductChangeSet {

// A number, or a text that reads as one; anything else is nothing.
std::optional<double> parsePrice(const Json *value);
// The price as the field shows it: 120 -> "120.0", 99.5 -> "99.5".
QString priceText(double value);

// The state at opening (the default portion added for a product without
// variants).
ProductFormState initialState(const Product &product);

// Changed keys of the product (with the category rewrite for categories
// created in the dialog).
Json changedProductData(const ProductFormState &state);
// Creates and updates in current order, then deletes.
Json variantChanges(const ProductFormState &state);
Json imageChanges(const ProductFormState &state);
// True when an update must be sent.
bool hasUpdate(const ProductFormState &state, const Json &productChanges, const Json &variants, const Json &images);

// A new product's pieces.
Json createProductData(const ProductFormState &state, const QList<int64_t> &categoryIds);
Json createPortionEntries(const ProductFormState &state);
Json createImageEntries(const ProductFormState &state);

// The selected ids followed by the created ids of selected new categories.
QList<int64_t> categoryIdsWithCreated(const ProductFormState &state);
// The product as saved (the caller's copy until the catalogue reloads).
Product savedProduct(const ProductFormState &state, const QList<Json> &categories, int64_t id,
                     std::vector<Json> images, int64_t order);

}  // namespace ProductChangeSet

}  // namespace quorvel

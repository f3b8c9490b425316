#pragma once

#include "app/models/product.h"
#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace quorvel {

// The rules of the menu's catalogue view, kept apart from its drawing.
class CatalogueRules {
public:
    CatalogueRules() = delete;

    // One group of products under a category name.
    struct Group {
        QString name;
        QList<const Product *> products;
    };

    // A product's group: the name of its first category, else "Other".
    static QString groupName(const Product &product);
    // The price a product sorts by and its card shows: its first variant's
    // charged price (the discount price when it reads as a number above 0,
    // else the price); 0 without variants.
    static double productPrice(const Product &product);
    // Whether the till offers the product: it is available and has a
    // variant to price it by (a product kept without one has no price).
    static bool canSell(const Product &product);
    // Groups in the order their names first occur, each sorted by the option
    // ("price_low_to_high", "price_high_to_low", else display order). Stable.
    static std::vector<Group> groupAndSort(const QList<Product> &products, const QString &sortOption);
    // The same over products held elsewhere (they must outlive the groups).
    static std::vector<Group> groupAndSort(const QList<const Product *> &products, const QString &sortOption);
    // Numbers group names in the order they are first met; equal names
    // share one number, which indexes names().
    class GroupNumbering {
    public:
        int numberOf(const QString &name);
        const QStringList &names() const { return m_names; }

    private:
        QHash<QString, int> m_index;
        QStringList m_names;
    };
    // The same with each product's group already known: `group` indexes
    // `groupNames` (equal names under one index), as the catalogue holder
    // keeps them from its last change.
    struct GroupedProduct {
        const Product *product = nullptr;
        int group = 0;
    };
    static std::vector<Group> groupAndSort(const std::vector<GroupedProduct> &products, const QStringList &groupNames,
                                           const QString &sortOption);
    // Price text: whole numbers without decimals, else the shortest form;
    // "0" for a value that is not a number.
    static QString formatPrice(const Json &value);
    static QString formatPrice(double value);
    // Lower-cases, capitalises every word, drops empty words.
    static QString toProperCase(const QString &name);
    // Tile width for n columns with spacing s in the available width.
    static double tileWidth(double availableWidth, int columns, double spacing);
    // The narrow filter bar's entries after "All": distinct category names in
    // list order ("Unknown" for a record without one), each with the id of
    // the first record of that name.
    struct FilterEntry {
        QString name;
        std::optional<int64_t> id;
    };
    static QList<FilterEntry> filterEntries(const QList<Json> &categories);
    // A category record's name ("Other" when it has none, for sections).
    static QString sectionName(const Json &category);
    static std::optional<int64_t> categoryId(const Json &category);
};

}  // namespace quorvel

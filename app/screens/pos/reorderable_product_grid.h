#pragma once

#include "app/models/product.h"

#include <QList>
#include <QString>

namespace quorvel {

// One category's grid of the catalogue: the products the catalogue brings
// for it, and the order in which the grid shows them, which a drag in edit
// mode changes before it is saved. The catalogue lays the grids out in rows
// and paints their cards; the products are the catalogue holder's records.
class ReorderableProductGrid {
public:
    QString name;
    QList<const Product *> products;  // in the order shown
    QList<const Product *> incoming;  // in the catalogue's order

    // Shows the incoming products in `order` (product ids); ids of products
    // not brought any more are skipped.
    void showInOrder(const QList<int64_t> &order);
};

}  // namespace quorvel

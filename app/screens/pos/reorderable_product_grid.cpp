/*
 * Rebuilds the shown list from the incoming products in a given id order, copying pointers only.
 */
#include "app/screens/pos/reorderable_product_grid.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

void ReorderableProductGrid::showInOrder(const QList<int64_t> &order)
{
    // Mostly the order is the incoming one (no moves held).
    if (order.size() == incoming.size()
        && std::equal(order.begin(), order.end(), incoming.begin(),
                      [](int64_t id, const Product *p) { return p->id == id; })) {
        products = incoming;
        return;
    }
    QHash<int64_t, const Product *> byId;
    for (const Product *p : incoming)
        byId.insert(p->id, p);
    products.clear();
    for (int64_t id : order) {
        // An unknown id yields a null pointer and is skipped; incoming products whose id isn't in
        // `order` are not shown.
        if (const Product *p = byId.value(id))
            products << p;
    }
}

}  // namespace quorvel

#include "app/screens/pos/reorderable_product_grid.h"

#include <QHash>

namespace quorvel {

void ReorderableProductGrid::showInOrder(const QList<int64_t> &order)
{
    QHash<int64_t, const Product *> byId;
    for (const Product *p : incoming)
        byId.insert(p->id, p);
    products.clear();
    for (int64_t id : order) {
        if (const Product *p = byId.value(id))
            products << p;
    }
}

}  // namespace quorvel

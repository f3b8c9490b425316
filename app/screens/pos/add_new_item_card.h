#pragma once

#include <QString>

class QFont;
class QPainter;
class QRect;

namespace quorvel {

// The last tile of a category's grid in edit mode: a plus badge, "Add New
// Item" and "to " the category (only the badge in the compact view). A tap
// on it opens the product dialog for a new product of that category; the
// catalogue paints the tile and takes the tap.
class AddNewItemCard {
public:
    static void paint(QPainter &p, const QRect &tile, const QString &section, bool compact, const QFont &base);
};

}  // namespace quorvel

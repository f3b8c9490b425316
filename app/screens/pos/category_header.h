#pragma once

#include <QString>

class QFont;
class QPainter;
class QRect;

namespace quorvel {

// The title of a category's section in the catalogue: the name in capitals
// between two rules that fade out at their ends. Painted by the catalogue
// into the header row it lays out.
class CategoryHeader {
public:
    static void paint(QPainter &p, const QRect &rect, const QString &name, const QFont &base);
};

}  // namespace quorvel

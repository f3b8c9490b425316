#pragma once

#include "app/models/product.h"

#include <QHash>
#include <QPixmap>
#include <QRect>

class QFont;
class QImage;
class QPainter;

namespace quorvel {

// One product's card in the catalogue: the picture (not in the compact
// view), the name, the price and the quantity buttons, the grey veil of an
// unavailable product and, in edit mode, the edit and delete buttons above
// it. The catalogue paints its cards rather than making a widget of each (it
// holds thousands), so this class draws a card into a tile and tells where
// its parts lie; it keeps the card backgrounds it has drawn, to copy them.
class EditableProductCard {
public:
    // What a card shows besides its product.
    struct Look {
        bool compact = false;
        bool editMode = false;
        bool hovered = false;
        bool justAdded = false;  // "Item Added!" over the picture
        bool deleting = false;   // the delete button waits
        // Without actions (the picture that follows a drag) the quantity
        // buttons, the veil and the edit buttons are left out.
        bool withActions = true;
        int quantity = 0;               // in the bill
        const QImage *image = nullptr;  // the loaded picture, if any
    };

    void paint(QPainter &p, const QRect &tile, const Product &product, const Look &look, const QFont &base);

    // The parts of a card in `tile`.
    static QRect pictureRect(const QRect &tile, bool compact);
    static QRect plusRect(const QRect &tile);
    static QRect minusRect(const QRect &tile);
    static QRect editRect(const QRect &tile);
    static QRect deleteRect(const QRect &tile);
    // The address of the product's first picture ("" when none).
    static QString imageUrl(const Product &product);

private:
    // A card's background and border, as a picture to copy.
    const QPixmap &cardFrame(QSize size, const QColor &fill, const QColor &border, qreal dpr);

    QHash<QString, QPixmap> m_cardFrames;  // by size, colours and pixel ratio
};

}  // namespace quorvel

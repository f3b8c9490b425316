#pragma once

#include "app/models/product.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRect>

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

    // Draws the card. A card with nothing of the moment on it (no hover,
    // nothing in the bill, no "Item Added!") is kept as a picture per product
    // and copied while its record, picture, size, colours and font stay the
    // same: a keystroke of the search or a change of the bill then copies
    // the cards on screen rather than drawing them again.
    void paint(QPainter &p, const QRect &tile, const Product &product, const Look &look, const QFont &base);
    // The least room for kept cards. A frame that draws more makes more, so
    // the cards on screen are always kept (a keystroke of the search copies
    // them), and a little more, without holding screens nobody looks at.
    static constexpr qsizetype kLeastKeptBytes = 3 * 1024 * 1024;
    // A frame of the catalogue starts: the kept cards it draws are counted,
    // and the room for kept cards never falls below one and a half frames.
    void startFrame();
    // Bytes of the kept cards and the room for them.
    qsizetype keptBytes() const { return m_kept.totalCost(); }
    qsizetype keptRoom() const { return m_kept.maxCost(); }

    // The parts of a card in `tile`.
    static QRect pictureRect(const QRect &tile, bool compact);
    static QRect plusRect(const QRect &tile);
    static QRect minusRect(const QRect &tile);
    static QRect editRect(const QRect &tile);
    static QRect deleteRect(const QRect &tile);
    // The address of the product's first picture ("" when none).
    static QString imageUrl(const Product &product);

private:
    // What a kept card was drawn from besides its product's id.
    struct KeptCard {
        QPixmap picture;
        QSize size;
        qreal dpr = 1;
        bool compact = false;
        bool editMode = false;
        bool deleting = false;
        QString name;
        double price = 0;
        bool available = true;
        qint64 imageKey = 0;
        quint64 frame = 0;  // the last frame that drew it
    };
    // The colours and font every card is drawn with.
    struct Style {
        QRgb primary = 0, surface = 0, border = 0, text = 0, textSecondary = 0, error = 0;
        QFont font;
        bool operator==(const Style &) const = default;
    };

    void draw(QPainter &p, const QRect &tile, const Product &product, const Look &look, const QFont &base);
    // The card's kept picture, drawn first if needed; none when the card
    // is too large to keep.
    const QPixmap *keptCard(const QRect &tile, qreal dpr, const Product &product, const Look &look, const QFont &base);
    // A card's background and border, as a picture to copy; with a valid
    // `placeholder` colour (the primary colour) also the symbol that stands
    // in for a missing photo.
    const QPixmap &cardFrame(QSize size, const QColor &fill, const QColor &border, const QColor &placeholder, qreal dpr);
    static void clipToPicture(QPainter &p, const QRect &pic);
    static void paintPlaceholder(QPainter &p, const QRect &pic, const QColor &primary);

    // A frame's kept card is drawn in it: counts it once, and makes room for
    // one and a half frames.
    void countInFrame(KeptCard &kept, qsizetype bytes);

    QHash<QString, QPixmap> m_cardFrames;  // by size, colours and pixel ratio
    // By product id, counted in bytes; the least recently drawn go first.
    QCache<int64_t, KeptCard> m_kept{kLeastKeptBytes};
    Style m_keptStyle;
    quint64 m_frame = 1;
    qsizetype m_frameBytes = 0;
};

}  // namespace quorvel

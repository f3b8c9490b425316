/*
 * Draws product cards at two levels of caching. `paint` copies a whole finished card from `m_kept`
 * when nothing momentary is on it, and otherwise calls `draw`, which starts from a background
 * shared by all cards of one size and colouring. The static rect functions give the places of the
 * card's parts both to `draw` and to the catalogue's mouse handling, so what is seen and what is
 * pressed stay together. `startFrame` has to run before the cards of each catalogue frame, because
 * the room for kept cards is measured per frame.
 */
#include "app/screens/pos/editable_product_card.h"

#include "app/screens/pos/catalogue_rules.h"
#include "app/theme/app_colors.h"
#include "app/utils/money.h"
#include "app/widgets/app_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int kButton = 26;
constexpr int kEditButton = 24;
constexpr char16_t kFastFood = 0xe57a;
constexpr char16_t kAdd = 0xe145;
constexpr char16_t kRemove = 0xe15b;
constexpr char16_t kCheck = 0xe5ca;
constexpr char16_t kBlock = 0xe14b;
constexpr char16_t kEditPencil = 0xe3c9;
constexpr char16_t kBin = 0xe872;
constexpr char16_t kHourglass = 0xe88b;

// The flag is added to the strategy the font already has, so its other preferences survive.
QFont greyText(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    return font;
}

// A pixmap's width and height are in device pixels, so the pixel ratio is already counted: a
// 150x200 tile at ratio 2 and depth 32 costs 300 * 400 * 4 = 480000 bytes. The lower limit of 1
// keeps depths under 8 bits from costing nothing.
qsizetype bytesOf(const QPixmap &picture)
{
    return qsizetype(picture.width()) * picture.height() * std::max(1, picture.depth() / 8);
}

}  // namespace

// The null rect of the compact view is what callers test for "no picture". Otherwise the picture
// takes the upper two thirds, rounded down: 133 of 200 pixels.
QRect EditableProductCard::pictureRect(const QRect &tile, bool compact)
{
    if (compact)
        return {};
    return QRect(tile.x(), tile.y(), tile.width(), tile.height() * 2 / 3);
}

// QRect::right() and bottom() name the last pixel inside. For a tile at 0,0 of 150x200 they are
// 149 and 199, which puts the button at 117,167.
QRect EditableProductCard::plusRect(const QRect &tile)
{
    return QRect(tile.right() - 6 - kButton, tile.bottom() - 6 - kButton, kButton, kButton);
}

// One button width and a gap of 6 to the left of the plus button: x 85 when plus is at 117.
QRect EditableProductCard::minusRect(const QRect &tile)
{
    const QRect plus = plusRect(tile);
    return plus.translated(-(kButton + 6), 0);
}

QRect EditableProductCard::deleteRect(const QRect &tile)
{
    return QRect(tile.right() - 6 - kEditButton, tile.y() + 6, kEditButton, kEditButton);
}

// Placed from the delete button, so moving that one moves both: with delete at x 119, edit is at
// 91.
QRect EditableProductCard::editRect(const QRect &tile)
{
    return deleteRect(tile).translated(-(kEditButton + 4), 0);
}

// Looks at the first image only. A missing or non-text "url" there gives an empty string, even if
// a later image has one.
QString EditableProductCard::imageUrl(const Product &product)
{
    QString url;
    if (!product.images.empty() && product.images.front().contains("url") && product.images.front()["url"].is_string())
        url = toQString(product.images.front()["url"].get<std::string>());
    return url;
}

// Returns a reference into `m_cardFrames`, which holds only until the next call, since that may
// insert or clear. `draw` uses it at once.
const QPixmap &EditableProductCard::cardFrame(QSize size, const QColor &fill, const QColor &border,
                                             const QColor &placeholder, qreal dpr)
{
    // All that changes the pixels has to be part of the key. An invalid `placeholder` becomes 0
    // and so gets a frame of its own, without the symbol.
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6").arg(size.width()).arg(size.height())
                            .arg(fill.rgba()).arg(border.rgba()).arg(placeholder.isValid() ? placeholder.rgba() : 0).arg(dpr);
    auto it = m_cardFrames.find(key);
    if (it == m_cardFrames.end()) {
        // The pixmap has device pixels, while the ratio set on it lets the painter below work in
        // the tile's logical units.
        QPixmap frame(size * dpr);
        frame.setDevicePixelRatio(dpr);
        frame.fill(Qt::transparent);
        QPainter q(&frame);
        QPainterPath card;
        // The half pixel inset keeps the one-pixel border, which is centred on the path, inside
        // the pixmap.
        card.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        q.fillPath(card, fill);
        q.setPen(QPen(border, 1));
        q.drawPath(card);
        if (placeholder.isValid()) {
            const QRect pic = pictureRect(QRect(QPoint(0, 0), size), false);
            clipToPicture(q, pic);
            paintPlaceholder(q, pic, placeholder);
        }
        q.end();
        // Clearing has to come before the insert: done afterwards it would drop the new frame and
        // leave `it` dangling.
        if (m_cardFrames.size() >= 16)
            m_cardFrames.clear();  // sizes or colours changed: the old ones are not needed
        it = m_cardFrames.insert(key, frame);
    }
    return *it;
}

void EditableProductCard::clipToPicture(QPainter &p, const QRect &pic)
{
    // The picture fills the card's top, under its rounded corners.
    QPainterPath clip;
    // The clip is the union of a rect rounded at all corners and a plain one that starts lower, so
    // only the top corners stay round. With the default odd-even rule their overlap would be cut
    // out instead.
    clip.setFillRule(Qt::WindingFill);
    clip.addRoundedRect(QRectF(pic).adjusted(1, 1, -1, 0), 11, 11);
    clip.addRect(QRectF(pic).adjusted(1, 12, -1, 0));
    // Replaces the painter's clip and does not put it back. Callers save and restore around it or
    // end the painter soon after.
    p.setClipPath(clip);
}

void EditableProductCard::paintPlaceholder(QPainter &p, const QRect &pic, const QColor &primary)
{
    p.fillRect(pic, AppColors::withOpacity(primary, 0.08));
    p.setFont(greyText(AppIcons::font(40)));
    p.setPen(AppColors::withOpacity(primary, 0.45));
    p.drawText(pic, Qt::AlignCenter, QString(QChar(kFastFood)));
}

void EditableProductCard::paint(QPainter &p, const QRect &tile, const Product &product, const Look &look,
                                const QFont &base)
{
    // These states pass quickly or change often, and `keptCard` does not compare them. A card
    // showing one of them must therefore not be kept.
    const bool ofTheMoment = look.hovered || look.justAdded || (look.withActions && look.quantity > 0);
    // A kept picture matches only an unscaled, unrotated painter without antialiasing. The drag
    // picture, enlarged to 1.05, is therefore drawn afresh each time.
    if (ofTheMoment || !look.withActions || p.transform().type() > QTransform::TxTranslate
        || p.testRenderHint(QPainter::Antialiasing) || tile.isEmpty()) {
        draw(p, tile, product, look, base);
        return;
    }
    if (const QPixmap *kept = keptCard(tile, p.device()->devicePixelRatioF(), product, look, base))
        p.drawPixmap(tile.topLeft(), *kept);
    else
        draw(p, tile, product, look, base);
}

// The returned picture belongs to the cache and may be deleted by the next insert or change of
// room, so it has to be copied to the screen before another card is asked for.
const QPixmap *EditableProductCard::keptCard(const QRect &tile, qreal dpr, const Product &product, const Look &look,
                                             const QFont &base)
{
    const Style style{AppColors::primary().rgba(),
                      AppColors::getSurfaceColor().rgba(),
                      AppColors::getGlassBorderColor().rgba(),
                      AppColors::getTextPrimaryColor().rgba(),
                      AppColors::getTextSecondaryColor().rgba(),
                      AppColors::error().rgba(),
                      base};
    if (!(style == m_keptStyle)) {
        // A new theme or font: every card looks different now.
        m_kept.clear();
        m_keptStyle = style;
    }
    const QString &name = product.productName;
    const double price = CatalogueRules::productPrice(product);
    // The cache key differs between images with different contents, so a photo that arrives later
    // makes the card be drawn again. 0 stands for no photo.
    const qint64 imageKey = look.image ? look.image->cacheKey() : 0;
    KeptCard *kept = m_kept.object(product.id);  // also makes it the most recently drawn
    // Each value that `draw` takes from the product or the look has to be compared here, or an
    // outdated card would stay on screen. NaN prices need their own test because NaN is unequal to
    // itself, and such a card would be redrawn in every frame.
    const bool fits = kept && kept->size == tile.size() && kept->dpr == dpr && kept->compact == look.compact
                      && kept->editMode == look.editMode && kept->deleting == look.deleting && kept->name == name
                      && (kept->price == price || (std::isnan(kept->price) && std::isnan(price)))
                      && kept->available == CatalogueRules::canSell(product) && kept->imageKey == imageKey;
    if (fits) {
        countInFrame(*kept, bytesOf(kept->picture));
        return &kept->picture;
    }
    QPixmap picture(tile.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is moved into its cache entry.
        QPainter q(&picture);
        draw(q, QRect(QPoint(0, 0), tile.size()), product, look, base);
    }
    // Measured before the move below empties `picture`.
    const qsizetype bytes = bytesOf(picture);
    auto *card = new KeptCard{std::move(picture), tile.size(), dpr, look.compact, look.editMode, look.deleting, name,
                              price, CatalogueRules::canSell(product), imageKey};
    // Room first, so that this frame's cards never push each other out.
    countInFrame(*card, bytes);
    // The cache refuses (and deletes) a card larger than all of its room.
    if (!m_kept.insert(product.id, card, bytes))
        return nullptr;
    return &m_kept.object(product.id)->picture;
}

// A new number makes every kept card count as not yet drawn, without visiting them. New entries
// start with frame 0 and `m_frame` with 1, so they are counted too.
void EditableProductCard::startFrame()
{
    ++m_frame;
    m_frameBytes = 0;
}

// Adds a card once per frame and raises the room to one and a half times the sum. With cards of
// 480000 bytes the fourth asks for 2880000, below the initial 3145728, and the fifth raises the
// room to 3600000. The room is not lowered again here.
void EditableProductCard::countInFrame(KeptCard &kept, qsizetype bytes)
{
    if (kept.frame == m_frame)
        return;
    kept.frame = m_frame;
    m_frameBytes += bytes;
    const qsizetype room = m_frameBytes + m_frameBytes / 2;
    if (room > m_kept.maxCost())
        m_kept.setMaxCost(room);
}

// Draws from back to front: background, picture, name, price, quantity buttons, veil, edit
// buttons. It has to leave antialiasing off, because `paint` and the background step below test
// that hint to decide whether they may copy.
void EditableProductCard::draw(QPainter &p, const QRect &tile, const Product &product, const Look &look,
                               const QFont &windowFont)
{
    // Text drawn into a kept picture is smoothed in grey, never by
    // sub-pixels: every card's text is, so a card drawn in the window (under
    // the pointer, say) looks like the copied ones beside it.
    const QFont base = greyText(windowFont);
    const QColor primary = AppColors::primary();
    const QColor surface = AppColors::getSurfaceColor();
    const QColor border = look.hovered ? AppColors::withOpacity(primary, 0.6) : AppColors::getGlassBorderColor();
    QPainterPath card;
    card.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRect pic = pictureRect(tile, look.compact);
    // Without a photo the picture's place shows the same symbol on every card.
    bool placeholderDrawn = false;
    if (p.transform().type() <= QTransform::TxTranslate && !p.testRenderHint(QPainter::Antialiasing)) {
        // Every card of a size looks the same: drawn once, then copied.
        placeholderDrawn = !pic.isNull() && !look.image;
        p.drawPixmap(tile.topLeft(), cardFrame(tile.size(), surface, border, placeholderDrawn ? primary : QColor(),
                                               p.device()->devicePixelRatioF()));
    } else {
        p.fillPath(card, surface);
        p.setPen(QPen(border, 1));
        p.drawPath(card);
    }

    // Skipped when the copied background already holds the symbol, unless "Item Added!" has to go
    // over it.
    if (!pic.isNull() && (!placeholderDrawn || look.justAdded)) {
        p.save();
        clipToPicture(p, pic);
        if (const QImage *img = look.image) {
            // Scales until the picture covers the whole place, and the clip cuts what sticks out.
            // A 300x150 photo in a place of 150x133 becomes 266x133 and loses about 58 pixels at
            // each side.
            const QSize scaled = img->size().scaled(pic.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(pic.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
            p.drawImage(target, *img);
        } else if (!placeholderDrawn) {
            paintPlaceholder(p, pic, primary);
        }
        if (look.justAdded) {
            p.fillRect(pic, AppColors::withOpacity(primary, 0.85));
            p.setPen(Qt::white);
            p.setFont(greyText(AppIcons::font(28)));
            // Cutting 20 pixels off the bottom lifts the centred tick by 10, and cutting 30 off
            // the top below lowers the text by 15, so the two stand one above the other.
            p.drawText(pic.adjusted(0, 0, 0, -20), Qt::AlignCenter, QString(QChar(kCheck)));
            QFont f = base;
            f.setPixelSize(13);
            f.setBold(true);
            p.setFont(f);
            p.drawText(pic.adjusted(0, 30, 0, 0), Qt::AlignCenter, QStringLiteral("Item Added!"));
        }
        p.restore();
    }

    // Name.
    const int textTop = pic.isNull() ? tile.y() + 6 : pic.bottom() + 4;
    // The name gets what lies between the picture and the button row. In a 200 pixel tile at y 0
    // that is 199 - 136 - 26 - 8 = 29 pixels, in a compact one of 60 it is 19.
    const QRect nameRect(tile.x() + 8, textTop, tile.width() - 16, tile.bottom() - textTop - kButton - 8);
    QFont nameFont = base;
    nameFont.setPixelSize(11);
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(AppColors::getTextPrimaryColor());
    const QFontMetrics fm(nameFont);
    const QString name = CatalogueRules::toProperCase(product.productName);
    // At least one line, even where the rect is lower than the font, so that the elided width
    // below stays meaningful.
    const int lines = std::max(1, nameRect.height() / fm.lineSpacing());
    QString shown = name;
    if (fm.boundingRect(nameRect, Qt::TextWordWrap, name).height() > nameRect.height())
        shown = fm.elidedText(name, Qt::ElideRight, nameRect.width() * lines - 8);
    p.drawText(nameRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);

    // Price and the quantity buttons.
    const QRect plus = plusRect(tile);
    QFont priceFont = base;
    priceFont.setPixelSize(14);
    priceFont.setBold(true);
    p.setFont(priceFont);
    p.setPen(primary);
    // A product without a variant has no price: none is shown ("₹0" would
    // read as free).
    if (!product.variants.empty())
        p.drawText(QRect(tile.x() + 8, plus.y(), tile.width() - 16, plus.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   Money::kRupeeSign + CatalogueRules::formatPrice(CatalogueRules::productPrice(product)));
    const int quantity = look.withActions ? look.quantity : 0;
    p.setRenderHint(QPainter::Antialiasing);
    if (!look.withActions) {
        // The drag picture ends here, and this exit has to reset the hint just as the last line
        // does.
        p.setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    if (quantity > 0) {
        const QRect minus = minusRect(tile);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.25));
        p.drawEllipse(minus);
        p.setPen(AppColors::getTextPrimaryColor());
        p.setFont(greyText(AppIcons::font(18)));
        p.drawText(minus, Qt::AlignCenter, QString(QChar(kRemove)));
    }
    p.setPen(Qt::NoPen);
    // An unavailable product keeps its plus button in grey; the veil is laid over it further down.
    p.setBrush(CatalogueRules::canSell(product) ? primary : AppColors::getTextSecondaryColor());
    p.drawEllipse(plus);
    p.setPen(Qt::white);
    if (quantity > 0) {
        QFont q = base;
        q.setPixelSize(12);
        q.setBold(true);
        p.setFont(q);
        p.drawText(plus, Qt::AlignCenter, QString::number(quantity));
    } else {
        p.setFont(greyText(AppIcons::font(18)));
        p.drawText(plus, Qt::AlignCenter, QString(QChar(kAdd)));
    }
    p.setBrush(Qt::NoBrush);

    if (!CatalogueRules::canSell(product)) {
        p.fillPath(card, QColor(128, 128, 128, 153));
        QFont f = base;
        f.setPixelSize(11);
        f.setBold(true);
        const QString text = QStringLiteral("Not Available");
        // The extra width holds the icon, drawn from 8, and the text, which lies between 24 and 6
        // pixels before the right end.
        const int w = QFontMetrics(f).horizontalAdvance(text) + 34;
        const QRect badge(tile.center().x() - w / 2, tile.center().y() - 12, w, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 204));
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        p.setFont(greyText(AppIcons::font(14)));
        p.drawText(badge.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(kBlock)));
        p.setFont(f);
        p.drawText(badge.adjusted(24, 0, -6, 0), Qt::AlignCenter, text);
        p.setBrush(Qt::NoBrush);
    }
    if (look.editMode) {
        // Above everything, the veil included.
        const bool deleting = look.deleting;
        const std::pair<QRect, char16_t> buttons[] = {{editRect(tile), kEditPencil},
                                                      {deleteRect(tile), deleting ? kHourglass : kBin}};
        for (const auto &[r, glyph] : buttons) {
            p.setPen(Qt::NoPen);
            // Only the pencil gets the primary colour, so bin and hourglass share the error colour
            // and a waiting delete button keeps its look.
            p.setBrush(glyph == kEditPencil ? primary : AppColors::error());
            p.drawRoundedRect(r, 6, 6);
            p.setPen(Qt::white);
            p.setFont(greyText(AppIcons::font(16)));
            p.drawText(r, Qt::AlignCenter, QString(QChar(glyph)));
        }
        p.setBrush(Qt::NoBrush);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace quorvel

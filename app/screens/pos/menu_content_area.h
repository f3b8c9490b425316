#pragma once

#include "app/models/product.h"
#include "app/screens/pos/catalogue_rules.h"
#include "app/screens/pos/editable_product_card.h"
#include "app/screens/pos/product_image_store.h"
#include "app/screens/pos/reorderable_product_grid.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace quorvel {

class MenuProvider;

// The catalogue of the menu screen: products grouped under one header per
// category (CategoryHeader), sorted, in rows of tiles (each category's
// ReorderableProductGrid, its EditableProductCards and, in edit mode, its
// AddNewItemCard). Only the rows on screen are drawn (the tiles are painted,
// not widgets), so a catalogue of thousands of products lays out and scrolls
// within a frame. Shows, by precedence, loading, an
// error with "Retry", the empty catalogue, the grouped view or "No items
// found" with "Clear Filters".
//
// Sections follow the provider's category list; they hold the products that
// match the search text, while choosing a category scrolls to its header.
class MenuContentArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const Product &)> addToBill;
        std::function<void(int64_t productId)> removeFromBill;
        std::function<int(int64_t productId)> quantityOf;
        // Edit mode (catalogue management): a tap on a card's picture opens
        // the product dialog; the add tile opens it for a new product.
        std::function<void(const Product &)> editProduct;
        std::function<void(const QString &categoryName)> addNewProduct;
        // The empty catalogue's menu-photo upload.
        std::function<void()> uploadMenuPhotos;
        // Edit mode: the card's delete button; the grids' order saving
        // (registered per category when its section appears) and the moves.
        std::function<void(const Product &)> deleteProduct;
        std::function<void(const QString &categoryName, std::function<QCoro::Task<void>()> save)> registerBulkReorder;
        std::function<void(const QString &categoryName, int64_t productId)> productMoved;
    };

    explicit MenuContentArea(MenuProvider &menu, Callbacks callbacks, QWidget *parent = nullptr);

    // The panel an empty catalogue shows (the menu-photo upload); unset, a
    // button opens the upload page instead.
    static void setEmptyPanelFactory(std::function<QWidget *(QWidget *parent)> factory);
    ~MenuContentArea() override;

    void setCompact(bool compact);
    void setEditMode(bool edit);
    bool isCompact() const { return m_compact; }
    bool isEditMode() const { return m_editMode; }

    // The bill changed: quantities on the cards are drawn again.
    void billChanged();

    // What is shown (for tests and the screen).
    enum class State { Loading, Error, Empty, Grouped, NoMatch };
    State state() const { return m_state; }
    // Section names in order, and the products shown under one of them.
    QStringList sectionNames() const;
    QList<int64_t> productIdsIn(const QString &sectionName) const;
    // Where a product's tile and its buttons lie, in viewport coordinates
    // (an empty rect when not laid out).
    QRect tileRect(int64_t productId) const;
    QRect addButtonRect(int64_t productId) const;
    QRect minusButtonRect(int64_t productId) const;
    // Top of a section's header in content coordinates (-1 when absent).
    int sectionTop(const QString &sectionName) const;
    // Runs the layout now (it normally waits for the next paint).
    void ensureLaidOut();
    bool isJustAdded(int64_t productId) const { return m_justAdded.contains(productId); }

    // Edit mode: a product whose deletion runs shows a busy delete button.
    void setDeleting(int64_t productId, bool deleting);
    bool isDeleting(int64_t productId) const { return m_deleting.contains(productId); }
    // The delete button of a card in edit mode (viewport coordinates; empty
    // when not laid out).
    QRect deleteButtonRect(int64_t productId) const;
    // Drag reordering within a category (a long press of 500 ms starts it).
    bool isDragging() const { return m_drag.active; }
    QSet<int64_t> movedIn(const QString &sectionName) const { return m_moved.value(sectionName); }
    // Saves one category's order when it has moves: every product of the
    // category with the orders 10, 20, 30...; on failure the category goes
    // back to the catalogue's order and the owner is told.
    QCoro::Task<void> performBulkReorder(QString sectionName);
    // Ends a drag as the safety timer does (for tests).
    void forceDragEnd();

    // The product photos kept for drawing: their bytes, the bound, and the
    // loads under way.
    qsizetype storedImageBytes() const { return m_images.bytes(); }
    qsizetype storedImageLimit() const { return m_images.maxBytes(); }
    // Bytes of the cards kept as pictures, and the room for them.
    qsizetype keptCardBytes() const { return m_card.keptBytes(); }
    qsizetype keptCardRoom() const { return m_card.keptRoom(); }
    qsizetype imageLoadsUnderWay() const { return m_images.loadsUnderWay(); }

    // Columns and tile width of the current layout.
    int columns() const { return m_columns; }
    double tileWidth() const { return m_tileWidth; }

signals:
    // A category was scrolled to (animation started).
    void scrolledToCategory(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Row {
        enum Kind { Header, Tiles } kind = Tiles;
        int y = 0;
        int height = 0;
        int section = 0;
        int first = 0;  // index in the section's products
        int count = 0;
        bool addTile = false;  // edit mode: the add-new tile ends this row
    };
    struct Drag {
        bool active = false;
        int section = -1;
        int dragged = -1;  // index in the section's copy
        int hover = -1;    // place in the shown order
        QPoint grab;       // where the card was held, from its top left
        QPoint pos;
    };
    struct Press {
        int section = -1;
        int place = -1;
        QPoint pos;
        QRect tile;
        bool onPicture = false;
    };

    void onProviderChanged();
    void rebuildGroups();
    void relayout();
    void updateStateWidget();
    void followSelectedCategory();
    void scrollToCategory(const QString &name);
    const Product *productAt(const QPoint &viewportPos, QRect *tile = nullptr, int *section = nullptr,
                             int *place = nullptr) const;
    void refreshShown(ReorderableProductGrid &section);
    void startDrag();
    void onDragUpdate(int place);
    void onDragEnd();
    void reorderProduct(int section, int from, int to);
    QRect tileRectIn(const Row &row, int column) const;
    void paintTile(QPainter &p, const QRect &tile, const Product &product, bool withActions = true);
    void paintDragPicture(QPainter &p);
    const QImage *imageFor(const QString &url);
    void markJustAdded(int64_t productId);

    MenuProvider &m_menu;
    Callbacks m_cb;
    bool m_compact = false;
    bool m_editMode = false;
    State m_state = State::Loading;
    QWidget *m_stateWidget = nullptr;

    // The provider's products that match the search text. The sections point
    // into the provider's list and are renewed on every change of it, so a
    // card never shows a stale record.
    std::vector<CatalogueRules::GroupedProduct> m_products;
    // Each product's group (by its index in the provider's list) and the
    // group names, kept while the provider's records stay the same.
    std::vector<int> m_groupOf;
    QStringList m_groupNames;
    quint64 m_groupsRevision = 0;
    std::vector<ReorderableProductGrid> m_sections;
    QHash<QString, int> m_sectionIndex;

    std::vector<Row> m_rows;
    int m_contentHeight = 0;
    int m_columns = 1;
    double m_spacing = 8;
    double m_tileWidth = 100;
    int m_laidOutWidth = -1;
    bool m_layoutDirty = true;

    std::optional<int64_t> m_lastScrolledCategory;
    QString m_shownSearch;  // the search text the catalogue was last laid out for
    QPointer<QPropertyAnimation> m_scrollAnimation;
    QSet<int64_t> m_justAdded;
    ProductImageStore m_images;
    EditableProductCard m_card;
    int64_t m_hoverProduct = -1;

    // Edit mode: each category's copy of its product ids in the order shown
    // when no drag runs (kept while the catalogue only rebuilds), the moves
    // not yet saved, the drag and the deletions running.
    QHash<QString, QList<int64_t>> m_copies;
    QHash<QString, QSet<int64_t>> m_moved;
    QSet<QString> m_registered;
    Drag m_drag;
    std::optional<Press> m_press;
    QTimer *m_longPress = nullptr;
    QTimer *m_safety = nullptr;
    QSet<int64_t> m_deleting;
};

}  // namespace quorvel

/*
 * Paints the product catalogue on one scrolling viewport and handles its mouse input without a
 * widget per product. A provider change picks a state and, when products match, rebuilds the
 * sections; the layout is only marked dirty and redone before the next paint, press or category
 * jump. Painting and hit testing both read `m_rows`. A section shows its products in the order
 * held in `m_copies`, which drags change and `performBulkReorder` sends to the server, while
 * `m_moved` holds the moves not yet saved. In the other states a child widget covers the viewport.
 */
#include "app/screens/pos/menu_content_area.h"

#include "app/api/failure_text.h"
#include "app/api/menu_service.h"
#include "app/providers/menu_provider.h"
#include "app/theme/theme_follow.h"
#include "app/screens/pos/add_new_item_card.h"
#include "app/screens/pos/catalogue_rules.h"
#include "app/screens/pos/category_header.h"
#include "app/utils/log.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/services/haptics_service.h"
#include "app/theme/app_colors.h"
#include "app/utils/screen_config.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/network_image_loader.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kTopSpace = 8;
constexpr int kBottomSpace = 150;
constexpr int kRowGap = 8;
constexpr int kTileGap = 6;
constexpr char16_t kSearchOff = 0xea76;
constexpr char16_t kUpload = 0xe2c6;

constexpr int kLongPressMs = 500;
// Counted from the start of the drag; moving the pointer does not restart it. When it runs out the
// drag ends as a normal drop at the last place hovered.
constexpr int kDragSafetyMs = 5000;

// The height depends on view and mode alone, not on a product's content, so rows can be laid out
// without looking at the products.
int tileHeight(bool compact, bool edit)
{
    if (compact)
        return edit ? 70 : 60;
    return 200;
}

// A static inside a function exists from its first use, whatever the order in which other statics
// are set up. It is shared by all content areas and starts out empty.
std::function<QWidget *(QWidget *)> &emptyPanelFactory()
{
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

}  // namespace

// Read when the empty state's widget is built, so a panel already on screen stays as it is.
void MenuContentArea::setEmptyPanelFactory(std::function<QWidget *(QWidget *parent)> factory)
{
    emptyPanelFactory() = std::move(factory);
}

// `menu` is kept by reference and has to outlive this widget.
MenuContentArea::MenuContentArea(MenuProvider &menu, Callbacks callbacks, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_menu(menu)
    , m_cb(std::move(callbacks))
{
    setObjectName(QStringLiteral("menuContentArea"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events come only while a button is held, and hovering would not show.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, &MenuContentArea::startDrag);
    m_safety = new QTimer(this);
    m_safety->setSingleShot(true);
    m_safety->setInterval(kDragSafetyMs);
    connect(m_safety, &QTimer::timeout, this, &MenuContentArea::forceDragEnd);
    connect(&m_menu, &MenuProvider::changed, this, &MenuContentArea::onProviderChanged);
    // The provider may have finished loading before the connection above existed, so the first
    // state is read directly.
    onProviderChanged();
}

MenuContentArea::~MenuContentArea()
{
    // A grab left over from a running drag is given back while the viewport still exists.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
}

void MenuContentArea::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_layoutDirty = true;
    viewport()->update();
}

void MenuContentArea::setEditMode(bool edit)
{
    if (edit == m_editMode)
        return;
    m_editMode = edit;
    // Leaving edit mode in the middle of a drag counts as a drop: the move is kept and waits to be
    // saved.
    if (!edit && m_drag.active)
        onDragEnd();
    m_longPress->stop();
    m_press.reset();
    m_layoutDirty = true;
    viewport()->update();
}

// Quantities are asked for through the callback at every paint, so a repaint is enough.
void MenuContentArea::billChanged()
{
    viewport()->update();
}

void MenuContentArea::onProviderChanged()
{
    State next;
    // The order ranks the states: loading hides an earlier error, and an error hides an empty
    // list. Only with products present does a filter count of 0 mean that nothing matches.
    if (m_menu.isLoading())
        next = State::Loading;
    else if (m_menu.error())
        next = State::Error;
    else if (m_menu.products().isEmpty())
        next = State::Empty;
    else if (m_menu.filteredCount() > 0)
        next = State::Grouped;
    else
        next = State::NoMatch;
    // An unchanged state keeps its widget, so the loading ring is not rebuilt at each change. The
    // second test makes the first call build one even when `m_state` already has that value.
    const bool stateChanged = next != m_state || !m_stateWidget;
    m_state = next;
    if (m_state == State::Grouped)
        rebuildGroups();
    if (stateChanged)
        updateStateWidget();
    if (m_menu.searchQuery() != m_shownSearch) {
        // A new search shows its matches from the top: the offset of the
        // list scrolled before would cut off the first of them, or show none.
        m_shownSearch = m_menu.searchQuery();
        if (m_scrollAnimation)
            m_scrollAnimation->stop();
        verticalScrollBar()->setValue(0);
    }
    // Comes after the jump to the top, so that a newly selected category has the last word.
    followSelectedCategory();
    viewport()->update();
}

// Turns the provider's matches into sections. The sections and `m_products` point into the
// provider's product list, which is why this has to run again after each change of it.
void MenuContentArea::rebuildGroups()
{
    // Renewed whenever the provider changes: a record, the order of the
    // records, the search text or the sort option. (Drag moves not yet saved
    // would be kept by the grid that holds them; none are held here.)
    const QString &sort = m_menu.sortOption();
    const QList<Product> &all = m_menu.products();
    // `m_groupOf` runs parallel to the product list and is indexed by product position below, so a
    // differing size forces a renewal even at the same revision.
    if (m_groupsRevision != m_menu.productsRevision() || m_groupOf.size() != size_t(all.size())) {
        // Each product's group, read from its category record once per
        // change of the records rather than on every keystroke.
        m_groupsRevision = m_menu.productsRevision();
        m_groupOf.clear();
        m_groupOf.reserve(size_t(all.size()));
        CatalogueRules::GroupNumbering numbering;
        for (const Product &product : all)
            m_groupOf.push_back(numbering.numberOf(CatalogueRules::groupName(product)));
        m_groupNames = numbering.names();
    }
    m_products.clear();
    m_products.reserve(size_t(m_menu.searchMatches().size()));
    for (const int i : m_menu.searchMatches())
        m_products.push_back({&all[i], m_groupOf[size_t(i)]});
    const auto groups = CatalogueRules::groupAndSort(m_products, m_groupNames, sort);
    // The values point into `groups`, which is left unchanged until this function returns.
    QHash<QString, const CatalogueRules::Group *> byName;
    for (const auto &g : groups)
        byName.insert(g.name, &g);
    m_sections.clear();
    m_sectionIndex.clear();
    // Sections follow the provider's order of categories. A category without a match still gets a
    // section, with a header and no products, and a group whose name fits no category gets none.
    for (const Json &category : m_menu.categories()) {
        const QString name = CatalogueRules::sectionName(category);
        if (m_sectionIndex.contains(name))
            continue;  // two categories of one name share one section
        ReorderableProductGrid s;
        s.name = name;
        if (const auto *g = byName.value(name))
            s.incoming = g->products;
        // The category's copy keeps its own order only while it holds moves
        // not yet saved and the catalogue brings the same products; any other
        // rebuild (a new sort, a reload) shows the incoming order.
        QList<int64_t> incomingIds;
        for (const Product *p : s.incoming)
            incomingIds << p->id;
        QList<int64_t> &copy = m_copies[name];
        // With unsaved moves, a copy of 3, 1, 2 stays when 1, 2, 3 comes in, because the products
        // are the same. If 1, 2 comes in, the copy is replaced by it.
        const bool keep = !m_moved.value(name).isEmpty() && copy.size() == incomingIds.size()
                          && QSet<int64_t>(copy.begin(), copy.end()) == QSet<int64_t>(incomingIds.begin(), incomingIds.end());
        if (!keep)
            copy = incomingIds;
        refreshShown(s);
        m_sectionIndex.insert(name, int(m_sections.size()));
        m_sections.push_back(std::move(s));
        // Every grid that appears registers how its order is saved.
        if (m_cb.registerBulkReorder && !m_registered.contains(name)) {
            m_registered.insert(name);
            // The callback is handed out and may be called after this widget is gone; the guarded
            // pointer then turns it into nothing.
            QPointer<MenuContentArea> self(this);
            m_cb.registerBulkReorder(name, [self, name]() -> QCoro::Task<void> {
                if (self)
                    co_await self->performBulkReorder(name);
            });
        }
    }
    // The dragged section no longer exists. `onDragEnd` finds the index out of range, so it moves
    // nothing and only cleans up.
    if (m_drag.active && (m_drag.section >= int(m_sections.size())))
        onDragEnd();
    m_layoutDirty = true;
}

// Shows the section in its copy's order, with the running drag tried out on a local list. With 10,
// 20, 30, 40, dragging place 0 over place 2 shows 20, 30, 10, 40, while `m_copies` stays unchanged
// until the drop.
void MenuContentArea::refreshShown(ReorderableProductGrid &section)
{
    QList<int64_t> order = m_copies.value(section.name);
    // During a rebuild the section is not in the index yet. The fallback is the place it is about
    // to take, so a running drag keeps its preview.
    const int index = m_sectionIndex.value(section.name, int(m_sections.size()));
    if (m_drag.active && m_drag.section == index && m_drag.dragged >= 0 && m_drag.hover >= 0
        && m_drag.dragged != m_drag.hover && m_drag.dragged < order.size() && m_drag.hover < order.size())
        order.move(m_drag.dragged, m_drag.hover);
    section.showInOrder(order);
}

// Replaces the covering widget by one for the current state. The grouped state has none, as it is
// painted directly on the viewport.
void MenuContentArea::updateStateWidget()
{
    delete m_stateWidget;
    m_stateWidget = nullptr;
    if (m_state == State::Grouped) {
        verticalScrollBar()->show();
        return;
    }
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("catalogueState"));
    auto *box = new QVBoxLayout(w);
    box->setAlignment(Qt::AlignCenter);
    box->setSpacing(12);
    auto addText = [&](const QString &text, const QString &name, int size, int weight) {
        auto *l = new QLabel(text, w);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setPixelSize(size);
        f.setWeight(QFont::Weight(weight));
        l->setFont(f);
        box->addWidget(l);
        return l;
    };
    auto addButton = [&](const QString &text, const QString &name, std::function<void()> action) {
        auto *b = new QPushButton(text, w);
        b->setObjectName(name);
        b->setProperty("variant", QStringLiteral("primary"));
        b->setCursor(Qt::PointingHandCursor);
        // `this` as the receiver ends the connection with the content area, which the actions use.
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        box->addWidget(b, 0, Qt::AlignHCenter);
    };
    switch (m_state) {
    case State::Loading: {
        auto *ring = new BusyIndicator(w, 40, 4);
        ring->setObjectName(QStringLiteral("loadingRing"));
        ring->setColor(AppColors::primary());
        box->addWidget(ring, 0, Qt::AlignHCenter);
        addText(QStringLiteral("Loading menu items..."), QStringLiteral("loadingText"), 16, 500);
        break;
    }
    case State::Error:
        box->addWidget(AppIcons::label(AppIcons::error, 56, AppColors::error(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("Error: ") + m_menu.error().value_or(QString()), QStringLiteral("errorText"), 16, 500);
        addButton(QStringLiteral("Retry"), QStringLiteral("retryButton"), [this] { m_menu.loadProducts(true); });
        break;
    case State::Empty:
        if (emptyPanelFactory()) {
            auto *scroll = new QScrollArea(w);
            scroll->setObjectName(QStringLiteral("emptyCataloguePanel"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *holder = new QWidget(scroll);
            auto *hl = new QVBoxLayout(holder);
            // The panel is made with `holder` as its parent and so goes away with the state
            // widget.
            QWidget *panel = emptyPanelFactory()(holder);
            panel->setMaximumWidth(640);
            hl->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
            hl->addStretch(1);
            scroll->setWidget(holder);
            // Without the centring the scroll area fills the viewport instead of staying at its
            // preferred size.
            box->setAlignment(Qt::Alignment());
            box->addWidget(scroll, 1);
            break;
        }
        box->addWidget(AppIcons::label(kUpload, 56, AppColors::primary(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("Your menu is empty"), QStringLiteral("emptyText"), 18, 600);
        // The button appears only if there is something for it to do.
        if (m_cb.uploadMenuPhotos)
            addButton(QStringLiteral("Upload Menu Photos"), QStringLiteral("uploadMenuButton"), m_cb.uploadMenuPhotos);
        break;
    case State::NoMatch:
        box->addWidget(AppIcons::label(kSearchOff, 56, ThemeTextRole::Secondary, w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("No items found"), QStringLiteral("noItemsText"), 18, 600);
        addText(QStringLiteral("Try adjusting your search or filter"), QStringLiteral("noItemsHint"), 14, 400);
        addButton(QStringLiteral("Clear Filters"), QStringLiteral("clearFiltersButton"), [this] { m_menu.clearFilters(); });
        break;
    case State::Grouped:
        break;
    }
    verticalScrollBar()->hide();
    // The widget is a child of the area rather than of the viewport, so it takes the viewport's
    // geometry in the area's coordinates. `resizeEvent` repeats this.
    w->setGeometry(viewport()->geometry());
    w->show();
    m_stateWidget = w;
}

void MenuContentArea::followSelectedCategory()
{
    const auto selected = m_menu.selectedCategoryId();
    if (!selected) {
        // Forgetting the category lets the same one scroll again when it is chosen after "All".
        m_lastScrolledCategory.reset();
        return;
    }
    // The provider also changes for other reasons, such as a new sort. Without this test each of
    // those would pull the list back to the category.
    if (m_lastScrolledCategory == selected)
        return;
    m_lastScrolledCategory = selected;
    for (const Json &c : m_menu.categories()) {
        if (CatalogueRules::categoryId(c) != selected)
            continue;
        const Json *n = c.contains("category_name") ? &c["category_name"] : nullptr;
        if (!n || !n->is_string() || n->get<std::string>().empty())
            return;
        const QString name = toQString(n->get<std::string>());
        // After this frame's layout.
        QTimer::singleShot(0, this, [this, name] { scrollToCategory(name); });
        return;
    }
}

// Starts an animated scroll to the section's header and does nothing when no row belongs to that
// name.
void MenuContentArea::scrollToCategory(const QString &name)
{
    // The rows may still be those from before the change that asked for the jump.
    ensureLaidOut();
    const int top = sectionTop(name);
    if (top < 0)
        return;
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    auto *anim = new QPropertyAnimation(verticalScrollBar(), "value", this);
    anim->setDuration(500);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(verticalScrollBar()->value());
    // Limited to the scroll range: with a maximum of 900 and a header at 1000 the animation ends
    // at 900. Otherwise the bar would stop early and lose the soft end of the curve.
    anim->setEndValue(std::min(top, verticalScrollBar()->maximum()));
    m_scrollAnimation = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    // Sent when the movement starts, not when the header has arrived.
    emit scrolledToCategory(name);
}

void MenuContentArea::ensureLaidOut()
{
    if (m_layoutDirty || m_laidOutWidth != viewport()->width())
        relayout();
}

// Stacks headers and tile rows from top to bottom in content coordinates, before scrolling. Five
// products in three columns outside the compact view and edit mode give a header at 8, tile rows
// at 52 and 260, and the next header at 468. The rows end up sorted by y, which the binary
// searches in `productAt` and `paintEvent` rely on.
void MenuContentArea::relayout()
{
    m_layoutDirty = false;
    const int width = viewport()->width();
    m_laidOutWidth = width;
    const MenuGridParameters grid = ScreenConfig::menuGrid(width);
    // At least one column, because the loop below steps by it and would not end with 0.
    m_columns = std::max(1, grid.crossAxisCount);
    m_spacing = grid.spacing;
    m_tileWidth = CatalogueRules::tileWidth(width, m_columns, m_spacing);
    const int th = tileHeight(m_compact, m_editMode);
    const int addOnly = m_compact ? 60 : th;
    m_rows.clear();
    int y = kTopSpace;
    if (m_state == State::Grouped) {
        for (int s = 0; s < int(m_sections.size()); ++s) {
            const ReorderableProductGrid &sec = m_sections[size_t(s)];
            m_rows.push_back({Row::Header, y, kHeaderHeight, s, 0, 0, false});
            y += kHeaderHeight;
            const int n = int(sec.products.size());
            for (int first = 0; first < n; first += m_columns) {
                const int count = std::min(m_columns, n - first);
                // The last row takes the add tile only if it has a free column: with three columns
                // and five products it becomes the third tile. With six, or none, the block below
                // makes a separate row.
                const bool add = m_editMode && first + count == n && count < m_columns;
                m_rows.push_back({Row::Tiles, y, th, s, first, count, add});
                y += th + kRowGap;
            }
            // In edit mode the add tile completes the last row, or stands in a
            // row of its own.
            if (m_editMode && (n == 0 || n % m_columns == 0)) {
                m_rows.push_back({Row::Tiles, y, addOnly, s, n, 0, true});
                y += addOnly + kRowGap;
            }
        }
        y += kBottomSpace;
    }
    m_contentHeight = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Setting the range also pulls the current offset back into it, so a list that got shorter is
    // not left scrolled past its end.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

// Gives a tile's rect in viewport coordinates, with the row centred as a whole. Two tiles 120 wide
// in a viewport of 400 take 246 pixels, so they start at 77 and 203. The add tile counts as part
// of the row, and its column is `row.count`.
QRect MenuContentArea::tileRectIn(const Row &row, int column) const
{
    const int n = row.count + (row.addTile ? 1 : 0);
    const double rowWidth = n * m_tileWidth + (n - 1) * kTileGap;
    const double left = (m_laidOutWidth - rowWidth) / 2.0;
    const int x = int(left + column * (m_tileWidth + kTileGap));
    return QRect(x, row.y - verticalScrollBar()->value(), int(m_tileWidth), row.height);
}

// Finds the product under a viewport position, or null over a header, a gap or an add tile. The
// output arguments are written only on a hit.
const Product *MenuContentArea::productAt(const QPoint &pos, QRect *tileOut, int *sectionOut, int *placeOut) const
{
    const int contentY = pos.y() + verticalScrollBar()->value();
    // Finds the first row that starts below the point, so the one before it is the only candidate.
    // With rows at 8, 52 and 260, the position 255 leads to the row at 52, which ends at 252, and
    // therefore hits the gap.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), contentY, [](int y, const Row &r) { return y < r.y; });
    if (it == m_rows.begin())
        return nullptr;
    const Row &row = *std::prev(it);
    if (row.kind != Row::Tiles || contentY >= row.y + row.height)
        return nullptr;
    for (int c = 0; c < row.count; ++c) {
        const QRect r = tileRectIn(row, c);
        if (r.contains(pos)) {
            if (tileOut)
                *tileOut = r;
            if (sectionOut)
                *sectionOut = row.section;
            if (placeOut)
                *placeOut = row.first + c;
            return m_sections[size_t(row.section)].products[row.first + c];
        }
    }
    return nullptr;
}

QStringList MenuContentArea::sectionNames() const
{
    QStringList out;
    for (const ReorderableProductGrid &s : m_sections)
        out << s.name;
    // The sections of the last grouped state are still stored in other states, so the state
    // decides whether they count.
    return m_state == State::Grouped ? out : QStringList();
}

// The ids come in the order shown, so during a drag they include the move being tried out.
QList<int64_t> MenuContentArea::productIdsIn(const QString &name) const
{
    QList<int64_t> out;
    const int i = m_sectionIndex.value(name, -1);
    if (i < 0)
        return out;
    for (const Product *p : m_sections[size_t(i)].products)
        out << p->id;
    return out;
}

int MenuContentArea::sectionTop(const QString &name) const
{
    // An unknown name becomes -1, which no header row carries, so the search ends without a
    // result.
    const int s = m_sectionIndex.value(name, -1);
    for (const Row &r : m_rows) {
        if (r.kind == Row::Header && r.section == s)
            return r.y;
    }
    return -1;
}

// Searches the rows of the last layout. The rect may lie outside the visible part, and it is null
// for a product without a tile.
QRect MenuContentArea::tileRect(int64_t productId) const
{
    for (const Row &row : m_rows) {
        if (row.kind != Row::Tiles)
            continue;
        const auto &products = m_sections[size_t(row.section)].products;
        for (int c = 0; c < row.count; ++c) {
            if (products[row.first + c]->id == productId)
                return tileRectIn(row, c);
        }
    }
    return {};
}

QRect MenuContentArea::addButtonRect(int64_t productId) const
{
    const QRect t = tileRect(productId);
    return t.isNull() ? QRect() : EditableProductCard::plusRect(t);
}

QRect MenuContentArea::minusButtonRect(int64_t productId) const
{
    const QRect t = tileRect(productId);
    return t.isNull() ? QRect() : EditableProductCard::minusRect(t);
}

void MenuContentArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_stateWidget)
        m_stateWidget->setGeometry(viewport()->geometry());
    // A new height changes the scroll range without changing the width, which `ensureLaidOut`
    // would not notice by itself.
    m_layoutDirty = true;
}

void MenuContentArea::scrollContentsBy(int, int)
{
    // Rows are stored in content coordinates, so scrolling needs no new layout.
    viewport()->update();
}

bool MenuContentArea::viewportEvent(QEvent *event)
{
    // No further move event arrives once the pointer has left, so the hover has to be cleared
    // here.
    if (event->type() == QEvent::Leave && m_hoverProduct >= 0) {
        m_hoverProduct = -1;
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// During a drag this moves the empty place, otherwise it follows the hovered product.
void MenuContentArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag.active) {
        m_drag.pos = pos;
        int section = -1;
        int place = -1;
        // Only a tile of the grid the drag started in moves the hover.
        if (productAt(pos, nullptr, &section, &place) && section == m_drag.section)
            onDragUpdate(place);
        viewport()->update();
        return;
    }
    // More than 16 pixels of movement is neither a long press nor a tap, so dropping the press
    // cancels both the drag and the edit that `mouseReleaseEvent` would start.
    if (m_press && (pos - m_press->pos).manhattanLength() > 16) {
        m_longPress->stop();
        m_press.reset();
    }
    const Product *p = productAt(pos);
    const int64_t id = p ? p->id : -1;
    // Repaints only when the pointer reaches another product, not at each movement. -1 stands for
    // none.
    if (id != m_hoverProduct) {
        m_hoverProduct = id;
        viewport()->setCursor(p && CatalogueRules::canSell(*p) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

// Tests the parts of a tile in order of precedence: edit and delete buttons, the unavailable veil,
// minus, plus, and then the picture or a long press. The first match takes the press.
void MenuContentArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_state != State::Grouped)
        return;
    // A change may have marked the layout dirty without a paint since, and the press has to meet
    // the current rows.
    ensureLaidOut();
    const QPoint pos = event->position().toPoint();
    // The add-new tile of edit mode.
    if (m_editMode) {
        const int contentY = pos.y() + verticalScrollBar()->value();
        for (const Row &row : m_rows) {
            if (row.kind != Row::Tiles || !row.addTile || contentY < row.y || contentY >= row.y + row.height)
                continue;
            if (tileRectIn(row, row.count).contains(pos) && m_cb.addNewProduct)
                m_cb.addNewProduct(m_sections[size_t(row.section)].name);
        }
    }
    QRect tile;
    int section = -1;
    int place = -1;
    const Product *p = productAt(pos, &tile, &section, &place);
    if (!p)
        return;
    if (m_editMode) {
        // The edit and delete buttons lie above the unavailable veil.
        const Product product = *p;
        if (EditableProductCard::editRect(tile).contains(pos)) {
            if (m_cb.editProduct)
                m_cb.editProduct(product);
            return;
        }
        if (EditableProductCard::deleteRect(tile).contains(pos)) {
            // While a deletion runs its button ignores presses, but the press still ends here and
            // does not start a drag.
            if (!m_deleting.contains(product.id) && m_cb.deleteProduct)
                m_cb.deleteProduct(product);
            return;
        }
    }
    if (!CatalogueRules::canSell(*p)) {
        if (m_editMode) {
            // An unavailable product can still be dragged in edit mode. `onPicture` is false, so a
            // short tap on it does not open the editor.
            m_press = Press{section, place, pos, tile, false};
            m_longPress->start();
        }
        return;  // the veil of an unavailable product takes the tap
    }
    // A copy, because the callbacks may change the provider and so replace the record that `p`
    // points to.
    const Product product = *p;
    const int quantity = m_cb.quantityOf ? m_cb.quantityOf(product.id) : 0;
    // The minus button is drawn only with a quantity above 0. Without one, a press at its place
    // goes on to the tests below.
    if (quantity > 0 && EditableProductCard::minusRect(tile).contains(pos)) {
        HapticsService::fire(&HapticsService::removeItemFromCart);
        if (m_cb.removeFromBill)
            m_cb.removeFromBill(product.id);
        return;
    }
    // Tested before the long press, so the plus button adds to the bill in edit mode as well.
    if (EditableProductCard::plusRect(tile).contains(pos)) {
        HapticsService::fire(&HapticsService::addItemToCart);
        if (m_cb.addToBill)
            m_cb.addToBill(product);
        return;
    }
    if (m_editMode) {
        // A long press starts a drag; a short tap on the picture edits.
        m_press = Press{section, place, pos, tile, EditableProductCard::pictureRect(tile, m_compact).contains(pos)};
        m_longPress->start();
        return;
    }
    // Only the picture adds the product, not the name below it. In the compact view the picture
    // rect is null, which leaves the plus button as the one way to add.
    if (EditableProductCard::pictureRect(tile, m_compact).contains(pos)) {
        HapticsService::fire(&HapticsService::menuItemTap);
        HapticsService::fire(&HapticsService::addItemToCart);
        markJustAdded(product.id);
        if (m_cb.addToBill)
            m_cb.addToBill(product);
    }
}

void MenuContentArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_drag.active) {
        // Released anywhere: the product goes to the last place hovered.
        onDragEnd();
        return;
    }
    // Has to be read before the timer is stopped: a timer still running means that the press was
    // shorter than 500 ms and counts as a tap.
    const bool pending = m_longPress->isActive();
    m_longPress->stop();
    const std::optional<Press> press = m_press;
    m_press.reset();
    if (!pending || !press || !press->onPicture || !m_editMode)
        return;
    // Looks at where the press began, so a small slide before the release does not pick a
    // neighbouring tile.
    const Product *p = productAt(press->pos);
    if (!p)
        return;
    HapticsService::fire(&HapticsService::menuItemTap);
    if (m_cb.editProduct)
        m_cb.editProduct(*p);
}

// Runs when the long press timer ends and turns the remembered press into a drag.
void MenuContentArea::startDrag()
{
    if (!m_press || !m_editMode || m_state != State::Grouped)
        return;
    const Press press = *m_press;
    m_press.reset();
    // The sections may have been rebuilt during the half second since the press.
    if (press.section < 0 || press.section >= int(m_sections.size()))
        return;
    m_safety->stop();
    m_drag.active = true;
    m_drag.section = press.section;
    m_drag.dragged = press.place;  // no drag runs, so the shown order is the copy
    m_drag.hover = press.place;
    // The offset inside the tile keeps the card under the pointer at the point where it was taken.
    m_drag.grab = press.pos - press.tile.topLeft();
    m_drag.pos = press.pos;
    m_safety->start();
    // With the grab, moves and the release still arrive when the pointer is outside the viewport.
    // `onDragEnd` gives it back.
    viewport()->grabMouse(Qt::ClosedHandCursor);
    viewport()->update();
}

// Only the previewed target changes here. The preview puts the dragged card at the hovered place,
// so resting on the gap reports the same place and does nothing.
void MenuContentArea::onDragUpdate(int place)
{
    if (!m_drag.active || place == m_drag.hover)
        return;
    m_drag.hover = place;
    refreshShown(m_sections[size_t(m_drag.section)]);
    viewport()->update();
}

void MenuContentArea::onDragEnd()
{
    m_safety->stop();
    const Drag drag = m_drag;
    // Cleared before the move is carried out. Otherwise `refreshShown` below would apply the drag
    // a second time, on top of the copy that already contains it.
    m_drag = Drag();
    // The grab and the drag picture go with the drag, however it ended.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    viewport()->unsetCursor();
    if (drag.section >= 0 && drag.section < int(m_sections.size())) {
        if (drag.dragged >= 0 && drag.hover >= 0 && drag.dragged != drag.hover)
            reorderProduct(drag.section, drag.dragged, drag.hover);
        refreshShown(m_sections[size_t(drag.section)]);
    }
    viewport()->update();
}

void MenuContentArea::forceDragEnd()
{
    if (!m_drag.active)
        return;
    log::plain(QStringLiteral("⏰ Drag end timeout - forcing completion"));
    onDragEnd();
}

// Makes a drop permanent in the section's copy and records the product as moved. Nothing is sent
// here, and the caller has to run `refreshShown` to show the result.
void MenuContentArea::reorderProduct(int sectionIndex, int from, int to)
{
    if (from == to)
        return;
    const QString name = m_sections[size_t(sectionIndex)].name;
    QList<int64_t> &copy = m_copies[name];
    if (from < 0 || to < 0 || from >= copy.size() || to >= copy.size())
        return;
    // Read before the move, after which another product stands at `from`.
    const int64_t id = copy[from];
    copy.move(from, to);
    m_moved[name].insert(id);
    if (m_cb.productMoved)
        m_cb.productMoved(name, id);
    viewport()->update();
}

// Sends a section's whole order to the server if any of its products were moved. The name is taken
// by value because the coroutine goes on after its caller's variables may be gone.
QCoro::Task<void> MenuContentArea::performBulkReorder(QString name)
{
    if (m_moved.value(name).isEmpty()) {
        log::plain(QStringLiteral("📝 No products to reorder for category: %1 - SKIPPING bulk reorder API call").arg(name));
        co_return;
    }
    const QList<int64_t> copy = m_copies.value(name);
    if (copy.isEmpty())
        co_return;
    Json products = Json::array();
    // All products are sent, not only the moved ones, numbered in steps of ten: a copy of 30, 10,
    // 20 gives them the orders 10, 20 and 30.
    for (qsizetype i = 0; i < copy.size(); ++i)
        products.push_back(Json{{"id", copy[i]}, {"order", (i + 1) * 10}});
    // The widget may be destroyed while the request runs, so no member is touched after the wait
    // until this pointer has been checked.
    QPointer<MenuContentArea> self(this);
    QString failure;
    try {
        MenuService service;
        co_await service.bulkReorder(std::nullopt, products);
    } catch (...) {
        failure = failure_text::messageOf(std::current_exception());
    }
    if (!self)
        co_return;
    // Forgotten on success and on failure alike. From then on the next rebuild shows the
    // provider's order again.
    m_moved.remove(name);
    if (failure.isEmpty())
        co_return;
    // Back to the catalogue's order; the owner may drag and save again.
    const int index = m_sectionIndex.value(name, -1);
    if (index >= 0) {
        QList<int64_t> incoming;
        for (const Product *p : m_sections[size_t(index)].incoming)
            incoming << p->id;
        m_copies[name] = incoming;
        refreshShown(m_sections[size_t(index)]);
    } else {
        // The category has disappeared meanwhile; a later rebuild makes a fresh copy if it
        // returns.
        m_copies.remove(name);
    }
    viewport()->update();
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = QStringLiteral("Failed to reorder items: ") + failure;
        bar.background = AppColors::error();
        bar.durationMs = 3000;
        host->show(bar);
    }
}

// Marks a product whose deletion is running. Its delete button then shows the hourglass and
// ignores presses until the mark is taken away.
void MenuContentArea::setDeleting(int64_t productId, bool deleting)
{
    if (deleting)
        m_deleting.insert(productId);
    else
        m_deleting.remove(productId);
    viewport()->update();
}

QRect MenuContentArea::deleteButtonRect(int64_t productId) const
{
    const QRect t = tileRect(productId);
    // Outside edit mode there is no delete button, so the rect is null even for a visible product.
    return t.isNull() || !m_editMode ? QRect() : EditableProductCard::deleteRect(t);
}

void MenuContentArea::markJustAdded(int64_t productId)
{
    m_justAdded.insert(productId);
    viewport()->update();
    // The set holds an id once, so a second tap does not prolong the message: after taps at 0 and
    // 1000 ms it goes at 1500 ms. With `this` as context the timer does nothing once the widget is
    // gone.
    QTimer::singleShot(1500, this, [this, productId] {
        m_justAdded.remove(productId);
        viewport()->update();
    });
}

// Returns a picture only if it is already loaded. Otherwise it starts the load and returns null,
// and the arriving picture causes another paint.
const QImage *MenuContentArea::imageFor(const QString &url)
{
    if (url.isEmpty())
        return nullptr;
    if (const QImage *image = m_images.find(url))
        return image->isNull() ? nullptr : image;
    // Each paint asks again for the missing pictures, so a running load must not be started twice.
    if (!m_images.isLoading(url)) {
        QPointer<MenuContentArea> self(this);
        QObject *req = NetworkImageLoader::instance().load(QUrl(url), QSize(300, 300), [self, url](const QImage &img) {
            if (!self)
                return;
            self->m_images.finishedLoading(url, img);
            self->viewport()->update();
        });
        m_images.startedLoading(url, req);
    }
    return nullptr;
}

// Gathers what the card shows at this moment and hands it to the card painter. Nothing is
// remembered between paints, so a changed set or quantity needs only a repaint.
void MenuContentArea::paintTile(QPainter &p, const QRect &tile, const Product &product, bool withActions)
{
    EditableProductCard::Look look;
    look.compact = m_compact;
    look.editMode = m_editMode;
    look.hovered = product.id == m_hoverProduct;
    look.justAdded = m_justAdded.contains(product.id);
    look.deleting = m_deleting.contains(product.id);
    look.withActions = withActions;
    look.quantity = withActions && m_cb.quantityOf ? m_cb.quantityOf(product.id) : 0;
    // The compact view shows no pictures, so none are requested for it.
    if (!m_compact)
        look.image = imageFor(EditableProductCard::imageUrl(product));
    m_card.paint(p, tile, product, look, font());
}

void MenuContentArea::paintDragPicture(QPainter &p)
{
    if (!m_drag.active || m_drag.section < 0 || m_drag.section >= int(m_sections.size()))
        return;
    const QList<int64_t> copy = m_copies.value(m_sections[size_t(m_drag.section)].name);
    if (m_drag.dragged < 0 || m_drag.dragged >= copy.size())
        return;
    const Product *product = nullptr;
    // `dragged` is a place in the copy, whereas the section's shown list already contains the move
    // being tried out. The product is therefore looked up by its id.
    for (const Product *candidate : m_sections[size_t(m_drag.section)].incoming) {
        if (candidate->id == copy[m_drag.dragged])
            product = candidate;
    }
    if (!product)
        return;
    const int height = tileHeight(m_compact, m_editMode);
    const QRect tile(m_drag.pos - m_drag.grab, QSize(int(m_tileWidth), height));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the origin to the tile's centre and back makes the card grow evenly around it,
    // instead of drifting away from the pointer.
    p.translate(tile.center());
    p.scale(1.05, 1.05);
    p.translate(-tile.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(tile).translated(0, 4), 12, 12);
    // Set after the shadow, so only the card is affected.
    p.setOpacity(0.9);
    paintTile(p, tile, *product, false);
    p.restore();
}

// Paints just the rows that touch the visible part. The two `startFrame` calls have to come before
// any tile, since pictures and kept cards are counted per frame.
void MenuContentArea::paintEvent(QPaintEvent *)
{
    if (m_state != State::Grouped)
        return;
    ensureLaidOut();
    m_images.startFrame();
    m_card.startFrame();
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), top, [](int y, const Row &r) { return y < r.y; });
    // The search finds the first row starting below the top edge, so the one before it may still
    // reach into view.
    if (it != m_rows.begin())
        --it;
    for (; it != m_rows.end() && it->y < bottom; ++it) {
        const Row &row = *it;
        const ReorderableProductGrid &sec = m_sections[size_t(row.section)];
        if (row.kind == Row::Header) {
            CategoryHeader::paint(p, QRect(0, row.y - top, viewport()->width(), row.height), sec.name, font());
            continue;
        }
        for (int c = 0; c < row.count; ++c) {
            // The section is already shown with the dragged card at `hover`, so leaving out this
            // tile opens the gap exactly where the card would land.
            if (m_drag.active && row.section == m_drag.section && row.first + c == m_drag.hover) {
                // The dragged card's place: an empty space that follows the pointer.
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.5), 1.5, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(QRectF(tileRectIn(row, c)).adjusted(1, 1, -1, -1), 12, 12);
                // Left on, the hint would make the following cards be drawn in full instead of
                // copied.
                p.setRenderHint(QPainter::Antialiasing, false);
                continue;
            }
            paintTile(p, tileRectIn(row, c), *sec.products[row.first + c]);
        }
        if (row.addTile)
            AddNewItemCard::paint(p, tileRectIn(row, row.count), sec.name, m_compact, font());
    }
    // Painted last, so that the dragged card lies above all rows.
    paintDragPicture(p);
    m_images.endFrame();
}

}  // namespace quorvel

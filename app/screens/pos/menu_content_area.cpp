#include "app/screens/pos/menu_content_area.h"

#include "app/api/failure_text.h"
#include "app/api/menu_service.h"
#include "app/providers/menu_provider.h"
#include "app/utils/log.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/services/haptics_service.h"
#include "app/theme/app_colors.h"
#include "app/utils/money.h"
#include "app/utils/screen_config.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/network_image_loader.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
constexpr int kSideMargin = 8;
constexpr int kButton = 26;
constexpr char16_t kFastFood = 0xe57a;
constexpr char16_t kAdd = 0xe145;
constexpr char16_t kRemove = 0xe15b;
constexpr char16_t kCheck = 0xe5ca;
constexpr char16_t kBlock = 0xe14b;
constexpr char16_t kSearchOff = 0xea76;
constexpr char16_t kUpload = 0xe2c6;

constexpr char16_t kEditPencil = 0xe3c9;
constexpr char16_t kBin = 0xe872;
constexpr char16_t kHourglass = 0xe88b;
constexpr int kEditButton = 24;
constexpr int kLongPressMs = 500;
constexpr int kDragSafetyMs = 5000;

int tileHeight(bool compact, bool edit)
{
    if (compact)
        return edit ? 70 : 60;
    return 200;
}

std::function<QWidget *(QWidget *)> &emptyPanelFactory()
{
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

}  // namespace

void MenuContentArea::setEmptyPanelFactory(std::function<QWidget *(QWidget *parent)> factory)
{
    emptyPanelFactory() = std::move(factory);
}

MenuContentArea::MenuContentArea(MenuProvider &menu, Callbacks callbacks, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_menu(menu)
    , m_cb(std::move(callbacks))
{
    setObjectName(QStringLiteral("menuContentArea"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    onProviderChanged();
}

MenuContentArea::~MenuContentArea()
{
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    for (const auto &pending : std::as_const(m_pendingImages))
        delete pending.data();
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
    if (!edit && m_drag.active)
        onDragEnd();
    m_longPress->stop();
    m_press.reset();
    m_layoutDirty = true;
    viewport()->update();
}

void MenuContentArea::billChanged()
{
    viewport()->update();
}

void MenuContentArea::onProviderChanged()
{
    State next;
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
    const bool stateChanged = next != m_state || !m_stateWidget;
    m_state = next;
    if (m_state == State::Grouped)
        rebuildGroups();
    if (stateChanged)
        updateStateWidget();
    followSelectedCategory();
    viewport()->update();
}

void MenuContentArea::rebuildGroups()
{
    // Renewed whenever the provider changes: a record, the order of the
    // records, the search text or the sort option. (Drag moves not yet saved
    // would be kept by the grid that holds them; none are held here.)
    const QString &sort = m_menu.sortOption();
    m_products.clear();
    const QList<Product> &all = m_menu.products();
    for (const int i : m_menu.searchMatches())
        m_products.push_back(&all[i]);
    const auto groups = CatalogueRules::groupAndSort(m_products, sort);
    QHash<QString, const CatalogueRules::Group *> byName;
    for (const auto &g : groups)
        byName.insert(g.name, &g);
    m_sections.clear();
    m_sectionIndex.clear();
    for (const Json &category : m_menu.categories()) {
        const QString name = CatalogueRules::sectionName(category);
        if (m_sectionIndex.contains(name))
            continue;  // two categories of one name share one section
        Section s;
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
            QPointer<MenuContentArea> self(this);
            m_cb.registerBulkReorder(name, [self, name]() -> QCoro::Task<void> {
                if (self)
                    co_await self->performBulkReorder(name);
            });
        }
    }
    if (m_drag.active && (m_drag.section >= int(m_sections.size())))
        onDragEnd();
    m_layoutDirty = true;
}

void MenuContentArea::refreshShown(Section &section)
{
    QHash<int64_t, const Product *> byId;
    for (const Product *p : section.incoming)
        byId.insert(p->id, p);
    QList<int64_t> order = m_copies.value(section.name);
    const int index = m_sectionIndex.value(section.name, int(m_sections.size()));
    if (m_drag.active && m_drag.section == index && m_drag.dragged >= 0 && m_drag.hover >= 0
        && m_drag.dragged != m_drag.hover && m_drag.dragged < order.size() && m_drag.hover < order.size())
        order.move(m_drag.dragged, m_drag.hover);
    section.products.clear();
    for (int64_t id : order) {
        if (const Product *p = byId.value(id))
            section.products << p;
    }
}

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
            QWidget *panel = emptyPanelFactory()(holder);
            panel->setMaximumWidth(640);
            hl->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
            hl->addStretch(1);
            scroll->setWidget(holder);
            box->setAlignment(Qt::Alignment());
            box->addWidget(scroll, 1);
            break;
        }
        box->addWidget(AppIcons::label(kUpload, 56, AppColors::primary(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("Your menu is empty"), QStringLiteral("emptyText"), 18, 600);
        if (m_cb.uploadMenuPhotos)
            addButton(QStringLiteral("Upload Menu Photos"), QStringLiteral("uploadMenuButton"), m_cb.uploadMenuPhotos);
        break;
    case State::NoMatch:
        box->addWidget(AppIcons::label(kSearchOff, 56, AppColors::getTextSecondaryColor(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("No items found"), QStringLiteral("noItemsText"), 18, 600);
        addText(QStringLiteral("Try adjusting your search or filter"), QStringLiteral("noItemsHint"), 14, 400);
        addButton(QStringLiteral("Clear Filters"), QStringLiteral("clearFiltersButton"), [this] { m_menu.clearFilters(); });
        break;
    case State::Grouped:
        break;
    }
    verticalScrollBar()->hide();
    w->setGeometry(viewport()->geometry());
    w->show();
    m_stateWidget = w;
}

void MenuContentArea::followSelectedCategory()
{
    const auto selected = m_menu.selectedCategoryId();
    if (!selected) {
        m_lastScrolledCategory.reset();
        return;
    }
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

void MenuContentArea::scrollToCategory(const QString &name)
{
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
    anim->setEndValue(std::min(top, verticalScrollBar()->maximum()));
    m_scrollAnimation = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    emit scrolledToCategory(name);
}

void MenuContentArea::ensureLaidOut()
{
    if (m_layoutDirty || m_laidOutWidth != viewport()->width())
        relayout();
}

void MenuContentArea::relayout()
{
    m_layoutDirty = false;
    const int width = viewport()->width();
    m_laidOutWidth = width;
    const MenuGridParameters grid = ScreenConfig::menuGrid(width);
    m_columns = std::max(1, grid.crossAxisCount);
    m_spacing = grid.spacing;
    m_tileWidth = CatalogueRules::tileWidth(width, m_columns, m_spacing);
    const int th = tileHeight(m_compact, m_editMode);
    const int addOnly = m_compact ? 60 : th;
    m_rows.clear();
    int y = kTopSpace;
    if (m_state == State::Grouped) {
        for (int s = 0; s < int(m_sections.size()); ++s) {
            const Section &sec = m_sections[size_t(s)];
            m_rows.push_back({Row::Header, y, kHeaderHeight, s, 0, 0, false});
            y += kHeaderHeight;
            const int n = int(sec.products.size());
            for (int first = 0; first < n; first += m_columns) {
                const int count = std::min(m_columns, n - first);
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
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

QRect MenuContentArea::tileRectIn(const Row &row, int column) const
{
    const int n = row.count + (row.addTile ? 1 : 0);
    const double rowWidth = n * m_tileWidth + (n - 1) * kTileGap;
    const double left = (m_laidOutWidth - rowWidth) / 2.0;
    const int x = int(left + column * (m_tileWidth + kTileGap));
    return QRect(x, row.y - verticalScrollBar()->value(), int(m_tileWidth), row.height);
}

QRect MenuContentArea::pictureRect(const QRect &tile) const
{
    if (m_compact)
        return {};
    return QRect(tile.x(), tile.y(), tile.width(), tile.height() * 2 / 3);
}

QRect MenuContentArea::plusRect(const QRect &tile) const
{
    return QRect(tile.right() - 6 - kButton, tile.bottom() - 6 - kButton, kButton, kButton);
}

QRect MenuContentArea::minusRectFor(const QRect &tile) const
{
    const QRect plus = plusRect(tile);
    return plus.translated(-(kButton + 6), 0);
}

const Product *MenuContentArea::productAt(const QPoint &pos, QRect *tileOut, int *sectionOut, int *placeOut) const
{
    const int contentY = pos.y() + verticalScrollBar()->value();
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
    for (const Section &s : m_sections)
        out << s.name;
    return m_state == State::Grouped ? out : QStringList();
}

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
    const int s = m_sectionIndex.value(name, -1);
    for (const Row &r : m_rows) {
        if (r.kind == Row::Header && r.section == s)
            return r.y;
    }
    return -1;
}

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
    return t.isNull() ? QRect() : plusRect(t);
}

QRect MenuContentArea::minusButtonRect(int64_t productId) const
{
    const QRect t = tileRect(productId);
    return t.isNull() ? QRect() : minusRectFor(t);
}

void MenuContentArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_stateWidget)
        m_stateWidget->setGeometry(viewport()->geometry());
    m_layoutDirty = true;
}

void MenuContentArea::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool MenuContentArea::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave && m_hoverProduct >= 0) {
        m_hoverProduct = -1;
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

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
    if (m_press && (pos - m_press->pos).manhattanLength() > 16) {
        m_longPress->stop();
        m_press.reset();
    }
    const Product *p = productAt(pos);
    const int64_t id = p ? p->id : -1;
    if (id != m_hoverProduct) {
        m_hoverProduct = id;
        viewport()->setCursor(p && p->isAvailable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

void MenuContentArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_state != State::Grouped)
        return;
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
        if (editRectFor(tile).contains(pos)) {
            if (m_cb.editProduct)
                m_cb.editProduct(product);
            return;
        }
        if (deleteRectFor(tile).contains(pos)) {
            if (!m_deleting.contains(product.id) && m_cb.deleteProduct)
                m_cb.deleteProduct(product);
            return;
        }
    }
    if (!p->isAvailable) {
        if (m_editMode) {
            m_press = Press{section, place, pos, tile, false};
            m_longPress->start();
        }
        return;  // the veil of an unavailable product takes the tap
    }
    const Product product = *p;
    const int quantity = m_cb.quantityOf ? m_cb.quantityOf(product.id) : 0;
    if (quantity > 0 && minusRectFor(tile).contains(pos)) {
        HapticsService::fire(&HapticsService::removeItemFromCart);
        if (m_cb.removeFromBill)
            m_cb.removeFromBill(product.id);
        return;
    }
    if (plusRect(tile).contains(pos)) {
        HapticsService::fire(&HapticsService::addItemToCart);
        if (m_cb.addToBill)
            m_cb.addToBill(product);
        return;
    }
    if (m_editMode) {
        // A long press starts a drag; a short tap on the picture edits.
        m_press = Press{section, place, pos, tile, pictureRect(tile).contains(pos)};
        m_longPress->start();
        return;
    }
    if (pictureRect(tile).contains(pos)) {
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
    const bool pending = m_longPress->isActive();
    m_longPress->stop();
    const std::optional<Press> press = m_press;
    m_press.reset();
    if (!pending || !press || !press->onPicture || !m_editMode)
        return;
    const Product *p = productAt(press->pos);
    if (!p)
        return;
    HapticsService::fire(&HapticsService::menuItemTap);
    if (m_cb.editProduct)
        m_cb.editProduct(*p);
}

void MenuContentArea::startDrag()
{
    if (!m_press || !m_editMode || m_state != State::Grouped)
        return;
    const Press press = *m_press;
    m_press.reset();
    if (press.section < 0 || press.section >= int(m_sections.size()))
        return;
    m_safety->stop();
    m_drag.active = true;
    m_drag.section = press.section;
    m_drag.dragged = press.place;  // no drag runs, so the shown order is the copy
    m_drag.hover = press.place;
    m_drag.grab = press.pos - press.tile.topLeft();
    m_drag.pos = press.pos;
    m_safety->start();
    viewport()->grabMouse(Qt::ClosedHandCursor);
    viewport()->update();
}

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

void MenuContentArea::reorderProduct(int sectionIndex, int from, int to)
{
    if (from == to)
        return;
    const QString name = m_sections[size_t(sectionIndex)].name;
    QList<int64_t> &copy = m_copies[name];
    if (from < 0 || to < 0 || from >= copy.size() || to >= copy.size())
        return;
    const int64_t id = copy[from];
    copy.move(from, to);
    m_moved[name].insert(id);
    if (m_cb.productMoved)
        m_cb.productMoved(name, id);
    viewport()->update();
}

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
    for (qsizetype i = 0; i < copy.size(); ++i)
        products.push_back(Json{{"id", copy[i]}, {"order", (i + 1) * 10}});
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

void MenuContentArea::setDeleting(int64_t productId, bool deleting)
{
    if (deleting)
        m_deleting.insert(productId);
    else
        m_deleting.remove(productId);
    viewport()->update();
}

QRect MenuContentArea::deleteRectFor(const QRect &tile) const
{
    return QRect(tile.right() - 6 - kEditButton, tile.y() + 6, kEditButton, kEditButton);
}

QRect MenuContentArea::editRectFor(const QRect &tile) const
{
    return deleteRectFor(tile).translated(-(kEditButton + 4), 0);
}

QRect MenuContentArea::deleteButtonRect(int64_t productId) const
{
    const QRect t = tileRect(productId);
    return t.isNull() || !m_editMode ? QRect() : deleteRectFor(t);
}

void MenuContentArea::markJustAdded(int64_t productId)
{
    m_justAdded.insert(productId);
    viewport()->update();
    QTimer::singleShot(1500, this, [this, productId] {
        m_justAdded.remove(productId);
        viewport()->update();
    });
}

const QImage *MenuContentArea::imageFor(const QString &url)
{
    if (url.isEmpty())
        return nullptr;
    auto it = m_images.constFind(url);
    if (it != m_images.constEnd())
        return it->isNull() ? nullptr : &*it;
    if (!m_pendingImages.contains(url)) {
        QPointer<MenuContentArea> self(this);
        QObject *req = NetworkImageLoader::instance().load(QUrl(url), QSize(300, 300), [self, url](const QImage &img) {
            if (!self)
                return;
            self->m_pendingImages.remove(url);
            self->m_images.insert(url, img);
            self->viewport()->update();
        });
        m_pendingImages.insert(url, req);
    }
    return nullptr;
}

void MenuContentArea::paintHeader(QPainter &p, const QRect &rect, const QString &name)
{
    const QColor secondary = AppColors::getTextSecondaryColor();
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    const QString text = name.toUpper();
    const int tw = QFontMetrics(f).horizontalAdvance(text) + 24;
    const QRect textRect((rect.width() - tw) / 2, rect.y(), tw, rect.height());
    p.setPen(secondary);
    p.drawText(textRect, Qt::AlignCenter, text);
    auto rule = [&](int x1, int x2) {
        if (x2 <= x1)
            return;
        QLinearGradient g(x1, 0, x2, 0);
        QColor mid = secondary;
        mid.setAlphaF(0.8);
        QColor end = secondary;
        end.setAlpha(0);
        g.setColorAt(0, end);
        g.setColorAt(0.5, mid);
        g.setColorAt(1, end);
        p.fillRect(QRect(x1, rect.center().y(), x2 - x1, 1), g);
    };
    rule(kSideMargin + 8, textRect.left());
    rule(textRect.right(), rect.width() - kSideMargin - 8);
}

const QPixmap &MenuContentArea::cardFrame(QSize size, const QColor &fill, const QColor &border, qreal dpr)
{
    const QString key = QStringLiteral("%1x%2 %3 %4 %5").arg(size.width()).arg(size.height())
                            .arg(fill.rgba()).arg(border.rgba()).arg(dpr);
    auto it = m_cardFrames.find(key);
    if (it == m_cardFrames.end()) {
        QPixmap frame(size * dpr);
        frame.setDevicePixelRatio(dpr);
        frame.fill(Qt::transparent);
        QPainter q(&frame);
        QPainterPath card;
        card.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        q.fillPath(card, fill);
        q.setPen(QPen(border, 1));
        q.drawPath(card);
        q.end();
        if (m_cardFrames.size() >= 8)
            m_cardFrames.clear();  // sizes or colours changed: the old ones are not needed
        it = m_cardFrames.insert(key, frame);
    }
    return *it;
}

void MenuContentArea::paintTile(QPainter &p, const QRect &tile, const Product &product, bool withActions)
{
    const QColor primary = AppColors::primary();
    const QColor surface = AppColors::getSurfaceColor();
    const QColor border = product.id == m_hoverProduct ? AppColors::withOpacity(primary, 0.6) : AppColors::getGlassBorderColor();
    QPainterPath card;
    card.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (p.transform().type() <= QTransform::TxTranslate && !p.testRenderHint(QPainter::Antialiasing)) {
        // Every card of a size looks the same: drawn once, then copied.
        p.drawPixmap(tile.topLeft(), cardFrame(tile.size(), surface, border, p.device()->devicePixelRatioF()));
    } else {
        p.fillPath(card, surface);
        p.setPen(QPen(border, 1));
        p.drawPath(card);
    }

    const QRect pic = pictureRect(tile);
    if (!pic.isNull()) {
        p.save();
        // The picture fills the card's top, under its rounded corners.
        QPainterPath clip;
        clip.setFillRule(Qt::WindingFill);
        clip.addRoundedRect(QRectF(pic).adjusted(1, 1, -1, 0), 11, 11);
        clip.addRect(QRectF(pic).adjusted(1, 12, -1, 0));
        p.setClipPath(clip);
        QString url;
        if (!product.images.empty() && product.images.front().contains("url") && product.images.front()["url"].is_string())
            url = toQString(product.images.front()["url"].get<std::string>());
        if (const QImage *img = imageFor(url)) {
            const QSize scaled = img->size().scaled(pic.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(pic.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
            p.drawImage(target, *img);
        } else {
            p.fillRect(pic, AppColors::withOpacity(primary, 0.08));
            p.setFont(AppIcons::font(40));
            p.setPen(AppColors::withOpacity(primary, 0.45));
            p.drawText(pic, Qt::AlignCenter, QString(QChar(kFastFood)));
        }
        if (m_justAdded.contains(product.id)) {
            p.fillRect(pic, AppColors::withOpacity(primary, 0.85));
            p.setPen(Qt::white);
            p.setFont(AppIcons::font(28));
            p.drawText(pic.adjusted(0, 0, 0, -20), Qt::AlignCenter, QString(QChar(kCheck)));
            QFont f = font();
            f.setPixelSize(13);
            f.setBold(true);
            p.setFont(f);
            p.drawText(pic.adjusted(0, 30, 0, 0), Qt::AlignCenter, QStringLiteral("Item Added!"));
        }
        p.restore();
    }

    // Name.
    const int textTop = pic.isNull() ? tile.y() + 6 : pic.bottom() + 4;
    const QRect nameRect(tile.x() + 8, textTop, tile.width() - 16, tile.bottom() - textTop - kButton - 8);
    QFont nameFont = font();
    nameFont.setPixelSize(11);
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(AppColors::getTextPrimaryColor());
    const QFontMetrics fm(nameFont);
    const QString name = CatalogueRules::toProperCase(product.productName);
    const int lines = std::max(1, nameRect.height() / fm.lineSpacing());
    QString shown = name;
    if (fm.boundingRect(nameRect, Qt::TextWordWrap, name).height() > nameRect.height())
        shown = fm.elidedText(name, Qt::ElideRight, nameRect.width() * lines - 8);
    p.drawText(nameRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);

    // Price and the quantity buttons.
    const QRect plus = plusRect(tile);
    QFont priceFont = font();
    priceFont.setPixelSize(14);
    priceFont.setBold(true);
    p.setFont(priceFont);
    p.setPen(primary);
    p.drawText(QRect(tile.x() + 8, plus.y(), tile.width() - 16, plus.height()), Qt::AlignLeft | Qt::AlignVCenter,
               Money::kRupeeSign + CatalogueRules::formatPrice(CatalogueRules::productPrice(product)));
    const int quantity = withActions && m_cb.quantityOf ? m_cb.quantityOf(product.id) : 0;
    p.setRenderHint(QPainter::Antialiasing);
    if (!withActions) {
        p.setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    if (quantity > 0) {
        const QRect minus = minusRectFor(tile);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::getTextSecondaryColor(), 0.25));
        p.drawEllipse(minus);
        p.setPen(AppColors::getTextPrimaryColor());
        p.setFont(AppIcons::font(18));
        p.drawText(minus, Qt::AlignCenter, QString(QChar(kRemove)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(product.isAvailable ? primary : AppColors::getTextSecondaryColor());
    p.drawEllipse(plus);
    p.setPen(Qt::white);
    if (quantity > 0) {
        QFont q = font();
        q.setPixelSize(12);
        q.setBold(true);
        p.setFont(q);
        p.drawText(plus, Qt::AlignCenter, QString::number(quantity));
    } else {
        p.setFont(AppIcons::font(18));
        p.drawText(plus, Qt::AlignCenter, QString(QChar(kAdd)));
    }
    p.setBrush(Qt::NoBrush);

    if (!product.isAvailable) {
        p.fillPath(card, QColor(128, 128, 128, 153));
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        const QString text = QStringLiteral("Not Available");
        const int w = QFontMetrics(f).horizontalAdvance(text) + 34;
        const QRect badge(tile.center().x() - w / 2, tile.center().y() - 12, w, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 204));
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        p.setFont(AppIcons::font(14));
        p.drawText(badge.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(kBlock)));
        p.setFont(f);
        p.drawText(badge.adjusted(24, 0, -6, 0), Qt::AlignCenter, text);
        p.setBrush(Qt::NoBrush);
    }
    if (m_editMode) {
        // Above everything, the veil included.
        const bool deleting = m_deleting.contains(product.id);
        const std::pair<QRect, char16_t> buttons[] = {{editRectFor(tile), kEditPencil},
                                                      {deleteRectFor(tile), deleting ? kHourglass : kBin}};
        for (const auto &[r, glyph] : buttons) {
            p.setPen(Qt::NoPen);
            p.setBrush(glyph == kEditPencil ? primary : AppColors::error());
            p.drawRoundedRect(r, 6, 6);
            p.setPen(Qt::white);
            p.setFont(AppIcons::font(16));
            p.drawText(r, Qt::AlignCenter, QString(QChar(glyph)));
        }
        p.setBrush(Qt::NoBrush);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void MenuContentArea::paintDragPicture(QPainter &p)
{
    if (!m_drag.active || m_drag.section < 0 || m_drag.section >= int(m_sections.size()))
        return;
    const QList<int64_t> copy = m_copies.value(m_sections[size_t(m_drag.section)].name);
    if (m_drag.dragged < 0 || m_drag.dragged >= copy.size())
        return;
    const Product *product = nullptr;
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
    p.translate(tile.center());
    p.scale(1.05, 1.05);
    p.translate(-tile.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(tile).translated(0, 4), 12, 12);
    p.setOpacity(0.9);
    paintTile(p, tile, *product, false);
    p.restore();
}

void MenuContentArea::paintAddTile(QPainter &p, const QRect &tile, const QString &section)
{
    const QColor primary = AppColors::primary();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(primary, 0.6), 1.5, Qt::DashLine));
    p.setBrush(AppColors::withOpacity(primary, 0.06));
    p.drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 12, 12);
    const int r = m_compact ? 14 : 22;
    const QRect badge(tile.center().x() - r, tile.y() + (m_compact ? 6 : tile.height() / 3 - r), 2 * r, 2 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawEllipse(badge);
    p.setPen(Qt::white);
    p.setFont(AppIcons::font(r));
    p.drawText(badge, Qt::AlignCenter, QString(QChar(kAdd)));
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(AppColors::getTextPrimaryColor());
    if (!m_compact) {
        p.drawText(QRect(tile.x(), badge.bottom() + 8, tile.width(), 18), Qt::AlignCenter, QStringLiteral("Add New Item"));
        f.setBold(false);
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(AppColors::getTextSecondaryColor());
        p.drawText(QRect(tile.x() + 4, badge.bottom() + 26, tile.width() - 8, 18), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(QStringLiteral("to ") + section, Qt::ElideRight, tile.width() - 8));
    }
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void MenuContentArea::paintEvent(QPaintEvent *)
{
    if (m_state != State::Grouped)
        return;
    ensureLaidOut();
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), top, [](int y, const Row &r) { return y < r.y; });
    if (it != m_rows.begin())
        --it;
    for (; it != m_rows.end() && it->y < bottom; ++it) {
        const Row &row = *it;
        const Section &sec = m_sections[size_t(row.section)];
        if (row.kind == Row::Header) {
            paintHeader(p, QRect(0, row.y - top, viewport()->width(), row.height), sec.name);
            continue;
        }
        for (int c = 0; c < row.count; ++c) {
            if (m_drag.active && row.section == m_drag.section && row.first + c == m_drag.hover) {
                // The dragged card's place: an empty space that follows the pointer.
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.5), 1.5, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(QRectF(tileRectIn(row, c)).adjusted(1, 1, -1, -1), 12, 12);
                p.setRenderHint(QPainter::Antialiasing, false);
                continue;
            }
            paintTile(p, tileRectIn(row, c), *sec.products[row.first + c]);
        }
        if (row.addTile)
            paintAddTile(p, tileRectIn(row, row.count), sec.name);
    }
    paintDragPicture(p);
}

}  // namespace quorvel

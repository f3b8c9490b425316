#include "app/screens/pos/menu_content_area.h"

#include "app/providers/menu_provider.h"
#include "app/services/haptics_service.h"
#include "app/theme/app_colors.h"
#include "app/utils/money.h"
#include "app/utils/screen_config.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/network_image_loader.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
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

int tileHeight(bool compact)
{
    return compact ? 60 : 200;
}

}  // namespace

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
    connect(&m_menu, &MenuProvider::changed, this, &MenuContentArea::onProviderChanged);
    onProviderChanged();
}

MenuContentArea::~MenuContentArea()
{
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
    const QString &query = m_menu.searchQuery();
    const QString &sort = m_menu.sortOption();
    m_products.clear();
    for (const Product &p : m_menu.products()) {
        if (MenuProvider::matchesSearch(p, query))
            m_products.push_back(&p);
    }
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
            s.products = g->products;
        m_sectionIndex.insert(name, int(m_sections.size()));
        m_sections.push_back(std::move(s));
    }
    m_layoutDirty = true;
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
    case State::Loading:
        box->addWidget(AppIcons::label(0xe863, 40, AppColors::primary(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("Loading menu items..."), QStringLiteral("loadingText"), 16, 500);
        break;
    case State::Error:
        box->addWidget(AppIcons::label(AppIcons::error, 56, AppColors::error(), w), 0, Qt::AlignHCenter);
        addText(QStringLiteral("Error: ") + m_menu.error().value_or(QString()), QStringLiteral("errorText"), 16, 500);
        addButton(QStringLiteral("Retry"), QStringLiteral("retryButton"), [this] { m_menu.loadProducts(true); });
        break;
    case State::Empty:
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
    const auto grid = ScreenConfig::menuGrid(width);
    m_columns = std::max(1, grid.crossAxisCount);
    m_spacing = grid.spacing;
    m_tileWidth = CatalogueRules::tileWidth(width, m_columns, m_spacing);
    const int th = tileHeight(m_compact);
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
                m_rows.push_back({Row::Tiles, y, th, s, n, 0, true});
                y += th + kRowGap;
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

const Product *MenuContentArea::productAt(const QPoint &pos, QRect *tileOut) const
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
    const Product *p = productAt(event->position().toPoint());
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
    const Product *p = productAt(pos, &tile);
    if (!p || !p->isAvailable)
        return;  // the veil of an unavailable product takes the tap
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
    if (pictureRect(tile).contains(pos)) {
        HapticsService::fire(&HapticsService::menuItemTap);
        if (m_editMode) {
            if (m_cb.editProduct)
                m_cb.editProduct(product);
            return;
        }
        HapticsService::fire(&HapticsService::addItemToCart);
        markJustAdded(product.id);
        if (m_cb.addToBill)
            m_cb.addToBill(product);
    }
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

void MenuContentArea::paintTile(QPainter &p, const QRect &tile, const Product &product)
{
    const QColor primary = AppColors::primary();
    const QColor surface = AppColors::getSurfaceColor();
    QPainterPath card;
    card.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(card, surface);
    p.setPen(QPen(product.id == m_hoverProduct ? AppColors::withOpacity(primary, 0.6) : AppColors::getGlassBorderColor(), 1));
    p.drawPath(card);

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
    const int quantity = m_cb.quantityOf ? m_cb.quantityOf(product.id) : 0;
    p.setRenderHint(QPainter::Antialiasing);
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
    p.setRenderHint(QPainter::Antialiasing, false);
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
        for (int c = 0; c < row.count; ++c)
            paintTile(p, tileRectIn(row, c), *sec.products[row.first + c]);
        if (row.addTile)
            paintAddTile(p, tileRectIn(row, row.count), sec.name);
    }
}

}  // namespace quorvel

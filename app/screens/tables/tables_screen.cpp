/*
 * Shows the tables as a scrolling grid of cards, with counts above it and separate views for
 * loading and errors. Each change of the table provider runs rebuild(), which picks the view,
 * refreshes the counts and matches existing cards to the new list; layoutGrid() then sizes the
 * tiles, and buildCardsInView() creates or releases cards around the visible part. Scrolling
 * enters this chain at its last step, resizing at layoutGrid(). The list and the card slots run in
 * parallel, index for index, and a null slot stands for a table whose card is not built.
 */
#include "app/screens/tables/tables_screen.h"

#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/tables/add_table_dialog.h"
#include "app/screens/tables/table_card.h"
#include "app/screens/tables/tables_view_model.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/utils/screen_utils.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/floating_placement.h"
#include "app/widgets/busy_indicator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace quorvel {

namespace {

constexpr char16_t kRefreshGlyph = 0xe5d5;
constexpr char16_t kAddGlyph = 0xe145;
constexpr int kAddButtonSize = 56;
constexpr int kAddButtonRight = 20;

// Used for the log line of a card's action, where a missing id has to be readable too.
QString idText(std::optional<int> id)
{
    return id ? QString::number(*id) : QStringLiteral("none");
}

// A message view (empty or error) that fills most of the window's height.
QWidget *messageView(char16_t glyph, const ThemeColor &glyphColor, const QString &title, QLabel **textOut, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *v = new QVBoxLayout(view);
    // The layout's positions are 0 stretch, 1 icon, 2 title, 3 text. The constructor relies on
    // them when it inserts the Retry button into the error view.
    v->addStretch(1);
    auto *icon = AppIcons::label(glyph, 64, glyphColor, view);
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto *t = new QLabel(title, view);
    t->setAlignment(Qt::AlignCenter);
    t->setObjectName(QStringLiteral("messageTitle"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(t);
    v->addWidget(t);
    // The text label goes back to the caller through textOut, because the error view's message is
    // known only when an error occurs.
    auto *text = new QLabel(view);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Secondary).applyTo(text);
    v->addWidget(text);
    *textOut = text;
    return view;
}

}  // namespace

TablesScreen::TablesScreen(Context context, TabArgs args, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_args(std::move(args))
{
    setObjectName(QStringLiteral("tablesScreen"));
    // Defaults are filled in before anything else, since rebuild() calls both functions without
    // testing them, and the constructor itself ends with a rebuild().
    if (!m_context.isOwner)
        m_context.isOwner = [] { return StorageManager::instance().isOwner(); };
    if (!m_context.organizationSlug)
        m_context.organizationSlug = [] { return StorageManager::instance().getOrganizationSlug(); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 12, 10);
    auto *title = new QLabel(QStringLiteral("Tables"), bar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    barLayout->addWidget(title, 1);
    m_refreshButton = new QPushButton(bar);
    m_refreshButton->setObjectName(QStringLiteral("tablesRefresh"));
    m_refreshButton->setFlat(true);
    m_refreshButton->setProperty("iconButton", true);
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    followTheme(m_refreshButton, QStringLiteral("icon"), [=] { m_refreshButton->setIcon(QIcon(AppIcons::pixmap(kRefreshGlyph, 22, AppColors::getTextSecondaryColor(), 2.0))); });
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    // A QCoro task starts running when it is called and continues after its Task object is
    // dropped, so the click handler does not wait for it. The screen redraws through the
    // provider's changed signal.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        auto task = refreshTables();
        Q_UNUSED(task);
    });
    barLayout->addWidget(m_refreshButton);
    outer->addWidget(bar);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    outer->addWidget(body, 1);

    m_loadingView = new QWidget(body);
    auto *lv = new QVBoxLayout(m_loadingView);
    auto *busy = new BusyIndicator(m_loadingView);
    busy->setColor(AppColors::primary());
    lv->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingView);

    m_errorView = messageView(AppIcons::error, AppColors::error(), QStringLiteral("Error Loading Tables"), &m_errorText, body);
    m_retryButton = new QPushButton(QStringLiteral("Retry"), m_errorView);
    m_retryButton->setObjectName(QStringLiteral("tablesRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        auto task = refreshTables();
        Q_UNUSED(task);
    });
    // Position 4 is directly below the message text, the last widget messageView() adds.
    static_cast<QVBoxLayout *>(m_errorView->layout())->insertWidget(4, m_retryButton, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_errorView);

    // Stats strip and grid.
    m_contentView = new QWidget(body);
    auto *cv = new QVBoxLayout(m_contentView);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    auto *strip = new QFrame(m_contentView);
    strip->setObjectName(QStringLiteral("tablesStats"));
    strip->setProperty("card", true);
    auto *sl = new QHBoxLayout(strip);
    sl->setContentsMargins(12, 10, 12, 10);
    // The order here fixes the order of m_statCounts, and rebuild() fills those labels by index
    // from its own list of keys. Adding or moving an entry means changing both lists. The last
    // three colours are the ones TableCardPresenter::statusColor() returns for the same states.
    const std::vector<std::pair<QString, QColor>> stats = {
        {QStringLiteral("Total"), QColor::fromRgba(0xFF2196F3)},
        {QStringLiteral("Available"), QColor::fromRgba(0xFF4CAF50)},
        {QStringLiteral("Occupied"), QColor::fromRgba(0xFFF44336)},
        {QStringLiteral("Reserved"), QColor::fromRgba(0xFFFF9800)},
    };
    for (const auto &[label, color] : stats) {
        auto *item = new QWidget(strip);
        auto *iv = new QVBoxLayout(item);
        iv->setContentsMargins(0, 0, 0, 0);
        iv->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->addStretch(1);
        auto *dot = new QLabel(item);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
        top->addWidget(dot);
        auto *count = new QLabel(QStringLiteral("0"), item);
        AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(count);
        top->addWidget(count);
        top->addStretch(1);
        iv->addLayout(top);
        auto *name = new QLabel(label, item);
        name->setAlignment(Qt::AlignCenter);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(name);
        iv->addWidget(name);
        sl->addWidget(item, 1);
        m_statCounts.push_back(count);
    }
    auto *stripHost = new QWidget(m_contentView);
    auto *sh = new QVBoxLayout(stripHost);
    sh->setContentsMargins(12, 8, 12, 0);
    sh->addWidget(strip);
    cv->addWidget(stripHost);

    m_scroll = new QScrollArea(m_contentView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *scrollBody = new QWidget(m_scroll);
    auto *sb = new QVBoxLayout(scrollBody);
    sb->setContentsMargins(0, 0, 0, 0);
    // The grid has no layout of its own: cards are placed with setGeometry(), and layoutGrid()
    // gives it a fixed height so that the scroll area knows the full extent even while most cards
    // do not exist.
    m_grid = new QWidget(scrollBody);
    sb->addWidget(m_grid);
    QLabel *emptyText = nullptr;
    m_emptyView = messageView(AppIcons::tableRestaurant, ThemeTextRole::Secondary, QStringLiteral("No tables found"),
                              &emptyText, scrollBody);
    emptyText->setText(QStringLiteral("Press the refresh button or add a new table"));
    sb->addWidget(m_emptyView);
    sb->addStretch(1);
    m_scroll->setWidget(scrollBody);
    // The viewport's resize events go through eventFilter(), because the screen's own
    // resizeEvent() runs before the inner layouts have settled.
    m_scroll->viewport()->installEventFilter(this);
    // Scrolling changes neither columns nor tile sizes, so it only needs the step that builds and
    // releases cards.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TablesScreen::buildCardsInView);
    cv->addWidget(m_scroll, 1);
    m_stack->addWidget(m_contentView);

    // The owner's add button floats over the content.
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addTableButton"));
    m_addButton->setFixedSize(kAddButtonSize, kAddButtonSize);
    m_addButton->setIcon(QIcon(AppIcons::pixmap(kAddGlyph, 28, Qt::white, 2.0)));
    m_addButton->setIconSize(QSize(28, 28));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setToolTip(QStringLiteral("Add table"));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 28px; border: none; }")
                                   .arg(AppColors::primary().name()));
    auto *shadow = new QGraphicsDropShadowEffect(m_addButton);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(AppColors::withOpacity(AppColors::primary(), 0.4));
    m_addButton->setGraphicsEffect(shadow);
    connect(m_addButton, &QPushButton::clicked, this, &TablesScreen::showAddTableDialog);
    FloatingPlacement::pin(m_addButton, Qt::BottomRightCorner, kAddButtonRight, ScreenUtils::calculateBottomPadding(this));

    // Connected before the first rebuild(), which selects a view at once rather than waiting for
    // the provider's next signal.
    if (m_context.tables)
        connect(m_context.tables, &TableProvider::changed, this, &TablesScreen::rebuild);
    rebuild();
}

void TablesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // A widget gets a show event each time it becomes visible again, so the flag limits the start
    // to the first one. The timer is bound to this screen and does not fire if the screen is
    // destroyed first.
    m_started = true;
    // After the first frame: start the table holder unless it already runs.
    QTimer::singleShot(0, this, [this] {
        if (m_context.tables && !m_context.tables->isInitialized()) {
            auto task = m_context.tables->initialize();
            Q_UNUSED(task);
        }
    });
}

void TablesScreen::rebuild()
{
    TableProvider *tables = m_context.tables;
    const bool owner = m_context.isOwner();
    // Set before the early returns below, so the button follows the owner state in the loading and
    // error views too.
    m_addButton->setVisible(owner);
    m_addButton->raise();
    if (!tables) {
        m_stack->setCurrentWidget(m_contentView);
        return;
    }
    // The loading and error branches return without touching m_listed or m_slots. Cards built
    // earlier stay in the hidden content view and can be reused once the content is shown again.
    const auto content = TablesViewModel::contentFor(tables->isLoading(), !tables->tables().empty(),
                                                     tables->error().has_value());
    if (content == TablesViewModel::Content::Loading) {
        m_stack->setCurrentWidget(m_loadingView);
        return;
    }
    if (content == TablesViewModel::Content::Error) {
        // The error is dereferenced without a test: contentFor() must answer Error only when its
        // third argument is true.
        m_errorText->setText(*tables->error());
        m_stack->setCurrentWidget(m_errorView);
        return;
    }
    m_stack->setCurrentWidget(m_contentView);
    const auto stats = tables->tableStats();
    // Same order as the labels created in the constructor: index 2 is the "Occupied" count in
    // both.
    const QStringList keys = {QStringLiteral("total"), QStringLiteral("available"), QStringLiteral("occupied"),
                              QStringLiteral("reserved")};
    for (int i = 0; i < keys.size(); ++i)
        m_statCounts[i]->setText(QString::number(TablesViewModel::stat(stats, keys[i])));

    // Cards are kept across updates: a table whose record is unchanged keeps
    // its card (and its order panel, press state and blinking dot); a
    // changed or removed one loses it, and the grid builds what it needs of
    // the rest as they come within reach of the view.
    std::vector<Table> listed = TablesViewModel::listedTables(tables->tables());
    const std::optional<QString> slug = m_context.organizationSlug();
    const bool narrow = ScreenUtils::isMobile(this);
    // A card takes in the owner flag, the slug and the size class when it is built. If one of them
    // differs from the last build, no card is reused, even for an unchanged table.
    const bool sameBuild = owner == m_builtOwner && slug == m_builtSlug && narrow == m_builtNarrow;
    m_builtOwner = owner;
    m_builtSlug = slug;
    m_builtNarrow = narrow;
    // Holds the existing cards by table id. Those that fit the new list are moved out of it, and
    // what remains is released. With cards for tables 1, 2 and 3 and a new list of 1, a changed 2,
    // and 4, card 1 moves to its new slot, cards 2 and 3 are released, and the slots of 2 and 4
    // stay null until buildCardsInView() reaches them.
    std::map<int64_t, TableCard *> kept;
    for (TableCard *card : m_slots) {
        if (card)
            kept.emplace(card->table().id, card);
    }
    std::vector<TableCard *> cardSlots(listed.size(), nullptr);
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto it = kept.find(listed[i].id);
        // The whole record is compared, not just the id, because a card keeps its own copy of the
        // table and has to be replaced to show new data.
        if (it != kept.end() && sameBuild && it->second->table() == listed[i]) {
            cardSlots[i] = it->second;
            kept.erase(it);
        }
    }
    for (auto &[id, card] : kept)
        releaseCard(card);
    // List and slots are replaced together to stay parallel. m_cards may still point at released
    // cards here; the layoutGrid() call below ends by refilling it.
    m_listed = std::move(listed);
    m_slots = std::move(cardSlots);
    m_emptyView->setVisible(m_listed.empty());
    m_grid->setVisible(!m_listed.empty());
    layoutGrid();
}

TableCard *TablesScreen::makeCard(const Table &table)
{
    // The callbacks are stored in the card and check this pointer before use, so they do nothing
    // once the screen is gone.
    QPointer<TablesScreen> self(this);
    const TablesViewModel::CardWiring w = TablesViewModel::wiringFor(table, m_builtOwner);
    // Turns an intent into a callback that holds its own copy of the target ids. A Menu intent
    // goes to navigateToMenuWithOrder, every other kind to onTabChanged, and a handler that was
    // not supplied is skipped.
    auto go = [self](const TablesViewModel::Intent &intent) {
        return [self, intent] {
            if (!self)
                return;
            log::debug(QStringLiteral("Tables: to tab %1, table %2, order %3")
                           .arg(intent.tab)
                           .arg(idText(intent.tableId), idText(intent.orderId)));
            if (intent.kind == TablesViewModel::Intent::Kind::Menu) {
                if (self->m_args.navigateToMenuWithOrder)
                    self->m_args.navigateToMenuWithOrder(intent.tableId, intent.orderId);
            } else if (self->m_args.onTabChanged) {
                self->m_args.onTabChanged(intent.tab, intent.tableId, intent.orderId);
            }
        };
    };
    TableCard::Callbacks callbacks;
    // Callbacks the wiring leaves out stay empty, which is how the card learns not to offer that
    // action.
    if (w.onOrderTap)
        callbacks.onOrderTap = go(*w.onOrderTap);
    if (w.onNavigateToMenuWithOrder)
        callbacks.onNavigateToMenuWithOrder = go(*w.onNavigateToMenuWithOrder);
    if (w.onPrintOrder)
        callbacks.onPrintOrder = go(*w.onPrintOrder);
    if (w.onNavigateToMenu)
        callbacks.onNavigateToMenu = go(*w.onNavigateToMenu);
    if (w.longPressEdits) {
        // The table is captured by value, so the dialog opens with the record this card was built
        // from, even if the list has changed since.
        callbacks.onLongPress = [self, table] {
            if (self)
                self->showUpdateTableDialog(table);
        };
    }
    // The grid becomes the parent and owns the card; the slots hold plain pointers.
    return new TableCard(table, std::move(callbacks), m_builtSlug, m_context.orders, m_builtNarrow, m_grid);
}

// Position of a tile in grid coordinates, with a 16 pixel margin and 12 pixel gaps. With 2 columns
// and tiles of 170 by 200, index 3 is row 1, column 1, which gives x = 16 + 182 = 198 and y = 16 +
// 212 = 228. m_columns must not be zero.
QRect TablesScreen::tileRect(int index) const
{
    const int row = index / m_columns;
    const int col = index % m_columns;
    return QRect(static_cast<int>(16 + col * (m_tileWidth + 12)), 16 + row * (m_tileHeight + 12),
                 static_cast<int>(m_tileWidth), m_tileHeight);
}

void TablesScreen::layoutGrid()
{
    // Cards are drawn for the window's size class. The screen is made before
    // the main screen takes it into its window, and the window may later be
    // resized across the narrow limit: cards built for the other class are
    // released here, so that the next table change finds every card built
    // as it would build it now, and renews only the changed one.
    const bool narrow = ScreenUtils::isMobile(this);
    // Coming from rebuild() the two values already agree, as it has just stored the current class;
    // this branch serves the resize paths.
    if (narrow != m_builtNarrow) {
        releaseCards();
        m_builtNarrow = narrow;
    }
    // Columns and tile sizes have to be set before buildCardsInView() runs, since tileRect() works
    // from them.
    const int width = m_scroll->viewport()->width();
    m_columns = TablesViewModel::columnsFor(width);
    m_tileHeight = TablesViewModel::tileHeightFor(width);
    m_tileWidth = TablesViewModel::tileWidthFor(width, m_columns);
    const int count = static_cast<int>(m_listed.size());
    // Rounds up: 7 tables in 3 columns give (7 + 2) / 3 = 3 rows, and no tables give 0.
    const int rows = (count + m_columns - 1) / m_columns;
    // Below the last row the grid keeps room for the add button, so that no
    // card's corner stays under it once scrolled to the end.
    const int bottomPadding = ScreenUtils::calculateBottomPadding(this) + kAddButtonSize + 12;
    // Top margin, rows and the gaps between them: 3 rows of 200 take 16 + 600 + 24 = 640 pixels,
    // plus the bottom padding. An empty grid gets no height at all.
    m_grid->setFixedHeight(rows == 0 ? 0 : 16 + rows * m_tileHeight + (rows - 1) * 12 + bottomPadding);
    m_emptyView->setMinimumHeight(static_cast<int>(ScreenUtils::getAvailableHeight(this) * 0.8));
    buildCardsInView();
}

void TablesScreen::buildCardsInView()
{
    // The part of the grid within reach: what the viewport shows, and
    // kBuildMargin above and below it.
    const int gridTop = m_grid->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    const int shownTop = m_scroll->verticalScrollBar()->value() - gridTop;
    const int reachTop = shownTop - kBuildMargin;
    const int reachBottom = shownTop + m_scroll->viewport()->height() + kBuildMargin;
    // m_cards lists just the cards that exist, in table order, and is refilled on each pass.
    // m_slots keeps one entry per table.
    m_cards.clear();
    for (size_t i = 0; i < m_listed.size(); ++i) {
        const QRect r = tileRect(static_cast<int>(i));
        TableCard *&card = m_slots[i];
        // A tile that reaches into the range by even one pixel is built. Cards outside it are
        // released, so the number of live cards depends on the view's height and not on the number
        // of tables.
        if (r.bottom() < reachTop || r.top() > reachBottom) {
            if (card) {
                releaseCard(card);
                card = nullptr;
            }
            continue;
        }
        if (!card) {
            card = makeCard(m_listed[i]);
            card->setGeometry(r);
            // Qt leaves a child hidden when it is added to a parent that is already visible, so a
            // new card needs an explicit show().
            card->show();
        } else if (card->geometry() != r) {
            card->setGeometry(r);
        }
        m_cards.push_back(card);
    }
}

void TablesScreen::releaseCard(TableCard *card)
{
    // Hiding takes effect at once, while deleteLater() waits for the event loop, so a card whose
    // own event handler led here is not destroyed underneath it. The caller has to drop its
    // pointer to the card.
    card->hide();
    card->deleteLater();
}

void TablesScreen::releaseCards()
{
    // The slots are emptied but not removed, so they still match m_listed and the next
    // buildCardsInView() can fill them again.
    for (TableCard *&card : m_slots) {
        if (card) {
            releaseCard(card);
            card = nullptr;
        }
    }
    m_cards.clear();
}

void TablesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Needed besides the viewport's filter because the size class and the empty view's height are
    // taken from the screen's own size helpers, not from the viewport.
    layoutGrid();
}

bool TablesScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The tiles are sized by the width the scroll area really gives them,
    // which it knows only once its own layout has run: on the first show
    // as after any later change.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    // The event is only observed: it is passed on, so the scroll area still handles its resize.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> TablesScreen::refreshTables()
{
    // Without a provider the task finishes immediately. No member of the screen is used after the
    // co_await.
    if (m_context.tables)
        co_await m_context.tables->refreshTables();
}

void TablesScreen::showAddTableDialog()
{
    // The guarded pointer lets the callback find out that the provider is gone by the time the
    // dialog reports back.
    QPointer<TableProvider> tables = m_context.tables;
    AddTableDialog::Callbacks callbacks;
    // The added record is ignored and the whole list is fetched again, so the grid has the
    // provider as its single source.
    callbacks.onTableAdded = [tables](const Json &) {
        if (tables) {
            auto task = tables->refreshTables();
            Q_UNUSED(task);
        }
    };
    AddTableDialog::open(this, std::nullopt, m_context.tables, std::move(callbacks));
}

void TablesScreen::showUpdateTableDialog(const Table &table)
{
    QPointer<TableProvider> tables = m_context.tables;
    AddTableDialog::Callbacks callbacks;
    callbacks.onTableUpdated = [tables] {
        if (tables) {
            auto task = tables->refreshTables();
            Q_UNUSED(task);
        }
    };
    // Passing a table where showAddTableDialog() passes nullopt is what makes the same dialog edit
    // instead of add.
    AddTableDialog::open(this, table, m_context.tables, std::move(callbacks));
}

QStringList TablesScreen::statTexts() const
{
    // The texts come in label order: total, available, occupied, reserved.
    QStringList out;
    for (QLabel *l : m_statCounts)
        out << l->text();
    return out;
}

bool TablesScreen::isShowingLoading() const { return m_stack->currentWidget() == m_loadingView; }
bool TablesScreen::isShowingError() const { return m_stack->currentWidget() == m_errorView; }
bool TablesScreen::isShowingEmpty() const
{
    // The list alone is not enough: it is also empty while the first load is running, when the
    // loading view is the current one.
    return m_stack->currentWidget() == m_contentView && m_listed.empty();
}
QString TablesScreen::errorText() const { return m_errorText->text(); }

}  // namespace quorvel

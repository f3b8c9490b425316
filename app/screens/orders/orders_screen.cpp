/*
 * Shows the live orders as a scrolling list or grid of cards, under filters for table, order type
 * and status. A filter choice is stored here and passed to the order holder; the holder's change
 * signal then makes the screen read the filtered orders again, pick one of five area pages and
 * recompute the card rectangles. Card widgets are built from those rectangles only near the
 * viewport and dropped when they leave it, while their lasting state is kept apart by order id.
 * Requests from cards run as coroutines that may finish after the screen is gone, so they check a
 * guarded pointer before touching it. An order id given at opening is also highlighted and
 * scrolled to.
 */
#include "app/screens/orders/orders_screen.h"

#include "app/api/failure_text.h"
#include "app/providers/auth_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/root_view.h"
#include "app/screens/notifications/notification_settings_screen.h"
#include "app/screens/orders/order_card_presenter.h"
#include "app/screens/orders/order_details_screen.h"
#include "app/screens/orders/order_stats_bar.h"
#include "app/screens/orders/orders_layout.h"
#include "app/screens/orders/scroll_to_order_controller.h"
#include "app/screens/printing/bill_preview_dialog.h"
#include "app/screens/printing/kot_preview_dialog.h"
#include "app/screens/printing/payment_qr_dialog.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/theme_follow.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/navigator.h"
#include "app/widgets/short_text_combo_box.h"
#include "app/widgets/snack_bar_host.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_map>

namespace quorvel {

namespace {

constexpr char16_t kListGlyph = 0xe896;  // list

QList<OrderItem> toList(const std::vector<OrderItem> &items)
{
    return QList<OrderItem>(items.begin(), items.end());
}

// Gives a card whose screen is gone a finished task to await, so its sequence goes on instead of
// needing a special case.
QCoro::Task<void> nothingToDo()
{
    co_return;
}

// The counterpart for item updates: with the screen gone, the card sees the same false as for a
// failed update.
QCoro::Task<bool> refused()
{
    co_return false;
}

constexpr int kPullThreshold = 240;  // wheel overscroll (eighths of a degree) that refreshes

}  // namespace

OrdersScreen::OrdersScreen(OrderProvider &orders, TableProvider &tables, AuthProvider *auth, Inputs inputs, QWidget *parent)
    : QWidget(parent), m_orders(orders), m_tables(tables), m_auth(auth), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("ordersScreen"));
    // Read from m_inputs, as the parameter was moved from in the initializer list. A table given
    // at opening thus starts as the selected filter.
    m_selectedTableId = m_inputs.tableId;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Must come after the column layout is installed on this widget, because buildHeader adds its
    // row through layout().
    buildHeader();

    // Order-type filter.
    auto *types = new QHBoxLayout;
    types->setContentsMargins(16, 4, 16, 4);
    types->setSpacing(8);
    // The order of these entries must match values[] in onOrdersChanged, which sets the checked
    // state by index.
    const std::vector<std::pair<QString, std::optional<QString>>> typeButtons = {
        {QStringLiteral("☰ All"), std::nullopt}, {QStringLiteral("🛍 Dine In"), QStringLiteral("pickup")}, {QStringLiteral("🛵 Delivery"), QStringLiteral("delivery")}};
    for (const auto &[label, value] : typeButtons) {
        auto *b = new QPushButton(literalButtonText(label));
        b->setObjectName(QStringLiteral("orderTypeButton"));
        b->setFixedHeight(36);
        b->setCheckable(true);
        // The lambda needs its own copy, since typeButtons ends with the constructor while the
        // button lives on.
        const std::optional<QString> v = value;
        connect(b, &QPushButton::clicked, this, [this, v] { selectOrderType(v); });
        types->addWidget(b, 1);
        m_typeButtons.push_back(b);
    }
    column->addLayout(types);

    m_stats = new OrderStatsBar(this);
    connect(m_stats, &OrderStatsBar::selected, this, &OrdersScreen::selectStatus);
    column->addWidget(m_stats);

    // Orders area.
    m_area = new QStackedWidget(this);
    auto *initializing = new QWidget;
    {
        auto *l = new QVBoxLayout(initializing);
        l->addStretch();
        l->addWidget(new BusyIndicator(initializing), 0, Qt::AlignHCenter);
        auto *t = new QLabel(QStringLiteral("Initializing orders..."));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        l->addStretch();
    }
    auto *loading = new QWidget;
    {
        auto *l = new QVBoxLayout(loading);
        l->addStretch();
        l->addWidget(new BusyIndicator(loading), 0, Qt::AlignHCenter);
        l->addStretch();
    }
    auto *error = new QWidget;
    {
        auto *l = new QVBoxLayout(error);
        l->addStretch();
        auto *icon = new QLabel(QStringLiteral("⚠"));
        icon->setObjectName(QStringLiteral("ordersAreaIcon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-size: 64px; color: %1;").arg(OrderColors::red().name()));
        l->addWidget(icon);
        auto *t = new QLabel(QStringLiteral("Error loading orders"));
        t->setObjectName(QStringLiteral("ordersAreaTitle"));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        m_errorText = new QLabel;
        m_errorText->setObjectName(QStringLiteral("ordersErrorText"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setWordWrap(true);
        l->addWidget(m_errorText);
        auto *retry = new QPushButton(QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("ordersRetry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            m_orders.clearError();
            refreshOrders();
        });
        l->addWidget(retry, 0, Qt::AlignHCenter);
        l->addStretch();
    }
    // The empty page is a scroll area too, so that the wheel gesture for refreshing also works
    // when there are no cards.
    m_emptyScroll = new QScrollArea;
    m_emptyScroll->setWidgetResizable(true);
    m_emptyScroll->setFrameShape(QFrame::NoFrame);
    {
        auto *inner = new QWidget;
        auto *l = new QVBoxLayout(inner);
        l->addStretch();
        auto *icon = new QLabel(QStringLiteral("🧾"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("font-size: 64px;"));
        l->addWidget(icon);
        auto *t = new QLabel(QStringLiteral("No orders found"));
        t->setObjectName(QStringLiteral("ordersAreaTitle"));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        m_emptyText = new QLabel;
        m_emptyText->setObjectName(QStringLiteral("ordersEmptyText"));
        m_emptyText->setAlignment(Qt::AlignCenter);
        l->addWidget(m_emptyText);
        auto *pull = new QLabel(QStringLiteral("<i>Press the refresh button to look again</i>"));
        pull->setAlignment(Qt::AlignCenter);
        l->addWidget(pull);
        l->addStretch();
        m_emptyScroll->setWidget(inner);
        // The filter sits on the viewport because that is where a scroll area gets its wheel
        // events. From here on eventFilter can run while m_scroll is not built yet, which is why
        // it tests both pointers.
        m_emptyScroll->viewport()->installEventFilter(this);
    }
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("ordersList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size relayoutCards gives it; a resizable widget would be stretched to
    // the viewport by the scroll area.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Card widths come from the viewport's width. A bar that came and went with the content would
    // change that width and force another layout.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("ordersCanvas"));
    m_scroll->setWidget(m_canvas);
    m_scroll->viewport()->installEventFilter(this);
    // Every move of the bar, by hand or by animation, builds the cards that come near and drops
    // those left behind.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncVisibleCards(); });
    // The order of these five calls fixes the page indexes 0 to 4 that onOrdersChanged switches
    // to.
    m_area->addWidget(initializing);
    m_area->addWidget(loading);
    m_area->addWidget(error);
    m_area->addWidget(m_emptyScroll);
    m_area->addWidget(m_scroll);
    column->addWidget(m_area, 1);

    // Highlight: a pulse of 1 s, stopped by one restartable 3 s timer.
    m_highlightAnimation = new QVariantAnimation(this);
    m_highlightAnimation->setDuration(1000);
    m_highlightAnimation->setKeyValueAt(0, 0.0);
    m_highlightAnimation->setKeyValueAt(0.5, 1.0);
    m_highlightAnimation->setKeyValueAt(1, 0.0);
    // Loops without end; only stopHighlight, called by the timer below, ends the pulse.
    m_highlightAnimation->setLoopCount(-1);
    connect(m_highlightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The highlighted order may have no card at the moment, being filtered out or far from the
        // viewport; value() then gives null and the step is skipped. syncVisibleCards hands the
        // current pulse value to a card built later.
        if (m_inputs.orderId && m_isHighlighting)
            if (OrderCard *card = m_cards.value(*m_inputs.orderId))
                card->setHighlight(v.toDouble());
    });
    m_highlightStop = new QTimer(this);
    m_highlightStop->setSingleShot(true);
    m_highlightStop->setInterval(3000);
    connect(m_highlightStop, &QTimer::timeout, this, &OrdersScreen::stopHighlight);

    // Animating the bar's value, not the canvas position, makes each step emit valueChanged, so
    // cards are built along the way.
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    ScrollToOrderController::Probe probe;
    // The rectangle comes from the computed layout and not from a widget, so an order far outside
    // the viewport can be a scroll target before its card exists.
    probe.cardRect = [this](int64_t id) { return cardRect(id); };
    probe.offset = [this] { return m_scroll->verticalScrollBar()->value(); };
    probe.viewportHeight = [this] { return m_scroll->viewport()->height(); };
    probe.maxOffset = [this] { return m_scroll->verticalScrollBar()->maximum(); };
    probe.scrollTo = [this](int target) {
        // An earlier animation must stop first, or it would go on writing its own values to the
        // bar after the new target is set.
        m_scrollAnimation->stop();
        const int duration = Animations::duration(600);
        // A zero duration means a direct jump: the bar has its final value when this call returns,
        // with no animation started.
        if (duration == 0) {
            m_scroll->verticalScrollBar()->setValue(target);
            return;
        }
        m_scrollAnimation->setDuration(duration);
        m_scrollAnimation->setStartValue(m_scroll->verticalScrollBar()->value());
        m_scrollAnimation->setEndValue(target);
        m_scrollAnimation->start();
    };
    m_scrollToOrder = new ScrollToOrderController(probe, this);
    connect(m_scrollToOrder, &ScrollToOrderController::scrolled, this, [this] { syncVisibleCards(); });

    // The page comes in without a parent, so this function answers for it: the nearest navigator
    // takes it, else the root one, and with neither it is deleted to avoid a leak.
    pushPage = [this](QWidget *page) {
        if (Navigator *nav = Navigator::of(this))
            nav->push(page);
        else if (Navigator *root = RootView::currentNavigator())
            root->push(page);
        else
            delete page;
    };

    // Connected only now because onOrdersChanged uses the stats bar, the area pages, the canvas
    // and m_scrollToOrder; a notification before they exist would reach null pointers.
    connect(&m_orders, &OrderProvider::changed, this, &OrdersScreen::onOrdersChanged);
    connect(&m_tables, &TableProvider::changed, this, &OrdersScreen::rebuildTableFilter);
    // The filters go to the holder before the first paint, so the previous
    // screen's filters never flash.
    updateStatusFilter();
    rebuildTableFilter();
    // Called directly to fill the page from what the holder has already, without waiting for its
    // next notification.
    onOrdersChanged();
    // Comes after the first onOrdersChanged: startHighlight syncs the cards and the scroll request
    // asks for a rectangle, and both need the entries computed there.
    if (m_inputs.orderId) {
        startHighlight();
        requestScrollToOrder();
    }
}

OrdersScreen::~OrdersScreen() = default;

void OrdersScreen::debugLog() const
{
    log::debug(QStringLiteral("OrdersScreen: tableId=%1 orderId=%2")
                   .arg(m_inputs.tableId ? QString::number(*m_inputs.tableId) : QStringLiteral("null"),
                        m_inputs.orderId ? QString::number(*m_inputs.orderId) : QStringLiteral("null")));
}

void OrdersScreen::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    auto *title = new QLabel(QStringLiteral("Orders"));
    title->setObjectName(QStringLiteral("ordersTitle"));
    title->setFont(AppFonts::heading3().font());
    header->addWidget(title);
    header->addStretch();

    m_tableBox = new QFrame;
    m_tableBox->setObjectName(QStringLiteral("tableFilterBox"));
    m_tableBox->setMaximumWidth(140);
    m_tableBox->setFixedHeight(40);
    auto *box = new QHBoxLayout(m_tableBox);
    box->setContentsMargins(6, 2, 4, 2);
    box->setSpacing(2);
    m_tableIcon = AppIcons::label(AppIcons::tableRestaurant, 16, ThemeTextRole::Secondary);
    m_tableIcon->setObjectName(QStringLiteral("tableFilterIcon"));
    box->addWidget(m_tableIcon);
    m_tableCombo = new ShortTextComboBox;
    m_tableCombo->setObjectName(QStringLiteral("tableFilter"));
    m_tableCombo->setMaxVisibleItems(10);
    // activated fires only on a choice by the user, so the setCurrentIndex in rebuildTableFilter
    // cannot come back here as a selection. The first entry, "All Tables", carries no data, and
    // its invalid variant becomes nullopt, meaning no table filter.
    connect(m_tableCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_tableCombo->itemData(index);
        selectTable(v.isValid() ? std::optional<int64_t>(v.toLongLong()) : std::nullopt);
    });
    box->addWidget(m_tableCombo, 1);
    m_tableClear = new QToolButton;
    m_tableClear->setObjectName(QStringLiteral("tableFilterClear"));
    m_tableClear->setText(QStringLiteral("✕"));
    m_tableClear->setAutoRaise(true);
    connect(m_tableClear, &QToolButton::clicked, this, [this] { selectTable(std::nullopt); });
    box->addWidget(m_tableClear);
    header->addWidget(m_tableBox);

    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("ordersRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setFixedSize(40, 40);
    connect(refresh, &QToolButton::clicked, this, [this] { refreshOrders(); });
    header->addWidget(refresh);
    auto *bell = new QToolButton;
    bell->setObjectName(QStringLiteral("ordersNotifications"));
    bell->setText(QStringLiteral("🔔"));
    bell->setToolTip(QStringLiteral("Notification settings"));
    bell->setFixedSize(40, 40);
    connect(bell, &QToolButton::clicked, this, [this] { pushPage(new NotificationSettingsScreen); });
    header->addWidget(bell);
    // The cast relies on the constructor having installed a QVBoxLayout on this widget; another
    // layout type there would make it invalid.
    static_cast<QVBoxLayout *>(layout())->addLayout(header);
}

// ---- decisions -----------------------------------------------------------------

OrdersScreen::AreaState OrdersScreen::areaState(bool bound, bool loading, bool holdsOrders, bool hasError, bool filteredEmpty)
{
    // The order of the tests decides. Loading counts only while no orders are held, so a refresh
    // keeps the present cards on view. An error comes before both the empty page and the list, so
    // it hides orders that are still held. Bound, loading, with orders held, no error and a
    // non-empty filter result gives Orders.
    if (!bound)
        return AreaState::Initializing;
    if (loading && !holdsOrders)
        return AreaState::Loading;
    if (hasError)
        return AreaState::Error;
    if (filteredEmpty)
        return AreaState::Empty;
    return AreaState::Orders;
}

QString OrdersScreen::emptyText(const QString &status)
{
    // Only the status shapes the text; an empty result caused by the type or table filter under
    // "all" reads the same as having no orders. The status "paid" gives: No orders with status
    // "paid".
    if (status == QLatin1String("all"))
        return QStringLiteral("No orders have been placed yet");
    return QStringLiteral("No orders with status \"%1\"").arg(status);
}

std::vector<Table> OrdersScreen::filterTables(const std::vector<Table> &tables)
{
    std::vector<Table> out;
    for (const Table &t : tables)
        if (!t.isOwnerTable())
            out.push_back(t);
    return out;
}

QString OrdersScreen::tableFilterText(const std::vector<Table> &tables, std::optional<int64_t> selected)
{
    // An id that is not among the given tables falls through to "All", the same as no selection. A
    // table numbered 12 gives "T12".
    if (selected)
        for (const Table &t : tables)
            if (t.id == *selected)
                return QStringLiteral("T") + t.tableNumber;
    return QStringLiteral("All");
}

// ---- filters -------------------------------------------------------------------

void OrdersScreen::updateStatusFilter()
{
    // The three filters are always passed on together from the members, so the holder never keeps
    // one from an earlier screen. Nothing is redrawn here: m_filtered is read again only in
    // onOrdersChanged.
    m_orders.setStatusFilter(m_selectedStatus);
    m_orders.setOrderTypeFilter(m_selectedOrderType);
    m_orders.setTableFilter(m_selectedTableId);
}

void OrdersScreen::selectStatus(const QString &status)
{
    m_selectedStatus = status;
    updateStatusFilter();
}

void OrdersScreen::selectOrderType(std::optional<QString> type)
{
    m_selectedOrderType = std::move(type);
    updateStatusFilter();
}

void OrdersScreen::selectTable(std::optional<int64_t> tableId)
{
    // The member is set before both calls, since the rebuilt box and the holder's filter each read
    // it.
    m_selectedTableId = tableId;
    rebuildTableFilter();
    updateStatusFilter();
}

void OrdersScreen::rebuildTableFilter()
{
    // Rebuilds the box from scratch, both when the tables change and after a selection, so the
    // dots, the current entry and the tint come from the same data.
    const std::vector<Table> tables = filterTables(m_tables.tables());
    m_tableBox->setVisible(!m_tables.isLoading() && !tables.empty());
    // Clearing and refilling moves the current index several times; the blocker keeps the combo
    // from signalling those passing states.
    const QSignalBlocker block(m_tableCombo);
    m_tableCombo->clear();
    // Open, the list names every table in full; closed, the box reads "All"
    // or "T" and the table number.
    m_tableCombo->addItem(QIcon(AppIcons::pixmap(kListGlyph, 14, AppColors::getTextSecondaryColor(), devicePixelRatioF())),
                          QStringLiteral("All Tables"));
    m_tableCombo->setItemData(0, tableFilterText(tables, std::nullopt), ShortTextComboBox::ShortTextRole);
    // The selection is found again by table id, as clear() loses the old index and a table may
    // have changed place in the list. Index 0, "All Tables", stands when nothing matches.
    int current = 0;
    for (const Table &t : tables) {
        QPixmap dot(6, 6);
        dot.fill(t.isOccupied ? OrderColors::red() : OrderColors::green());
        m_tableCombo->addItem(QIcon(dot), QStringLiteral("Table ") + t.tableNumber, QVariant::fromValue<qlonglong>(t.id));
        m_tableCombo->setItemData(m_tableCombo->count() - 1, tableFilterText(tables, t.id), ShortTextComboBox::ShortTextRole);
        if (m_selectedTableId && t.id == *m_selectedTableId)
            current = m_tableCombo->count() - 1;
    }
    m_tableCombo->setCurrentIndex(current);
    AppIcons::setGlyph(m_tableIcon, AppIcons::tableRestaurant, 16,
                       m_selectedTableId ? AppColors::primary() : AppColors::getTextSecondaryColor());
    m_tableClear->setVisible(m_selectedTableId.has_value());
    m_tableBox->setProperty("selected", m_selectedTableId.has_value());
    // HexArgb keeps the alpha of the 0.15 tint, which the default name() would leave out. The
    // rules are scoped by object name, so the border and background stay on the box and do not
    // spread to its children.
    m_tableBox->setStyleSheet(m_selectedTableId
        ? QStringLiteral("#tableFilterBox { background: %1; border: 1px solid %2; border-radius: 10px; } #tableFilterBox QComboBox { color: %2; }")
              .arg(AppColors::withOpacity(AppColors::primary(), 0.15).name(QColor::HexArgb), AppColors::primary().name())
        : QString());
}

// ---- the live list ---------------------------------------------------------------

void OrdersScreen::onOrdersChanged()
{
    // Bind the holder to the signed-in organization once; initialize records
    // the id at once, so later notifications see it bound.
    if (!m_orders.organizationId() && !m_binding && m_auth && m_auth->user() && m_auth->user()->organization) {
        // Set around the call so that a notification sent from inside initialize cannot start a
        // second one. Without a signed-in user or an organization the holder stays unbound, and
        // the area shows the initializing page.
        m_binding = true;
        m_orders.initialize(m_auth->user()->organization->id);
        m_binding = false;
    }
    // Everything below works from this one snapshot: the area state, the rectangles, the cards and
    // the lookups made when a card is pressed.
    m_filtered = m_orders.filteredOrders();
    m_state = areaState(m_orders.organizationId().has_value(), m_orders.isLoading(), !m_orders.orders().empty(),
                        m_orders.error().has_value(), m_filtered.empty());
    // The counts come from all held orders, not from m_filtered, so choosing a filter leaves the
    // numbers as they are and moves only the selection.
    m_stats->setItems(OrderStatsBar::items(m_orders.orders().size(), m_orders.allOrderCounts()), m_selectedStatus);
    for (size_t i = 0; i < m_typeButtons.size(); ++i) {
        static const std::optional<QString> values[] = {std::nullopt, QStringLiteral("pickup"), QStringLiteral("delivery")};
        m_typeButtons[i]->setChecked(values[i] == m_selectedOrderType);
    }
    switch (m_state) {
    case AreaState::Initializing: m_area->setCurrentIndex(0); break;
    case AreaState::Loading: m_area->setCurrentIndex(1); break;
    case AreaState::Error:
        m_errorText->setText(m_orders.error().value_or(QStringLiteral("Unknown error")));
        m_area->setCurrentIndex(2);
        break;
    case AreaState::Empty:
        m_emptyText->setText(emptyText(m_selectedStatus));
        // The page is given nearly the window's height so that its stretches centre the text: a
        // window 900 px high gives 700. The floor of 0 covers windows lower than 200 px.
        m_emptyScroll->widget()->setMinimumHeight(std::max(0, window()->height() - 200));
        m_area->setCurrentIndex(3);
        break;
    case AreaState::Orders: m_area->setCurrentIndex(4); break;
    }
    relayoutCards();
    // The wanted order may be missing from the first lists, so each notification asks again until
    // the controller reports it has scrolled. After that, later changes no longer pull the list
    // away from where the user left it.
    if (m_inputs.orderId && !m_scrollToOrder->hasScrolled() && !m_filtered.empty())
        requestScrollToOrder();
}

std::shared_ptr<OrderCardState> OrdersScreen::cardState(int64_t orderId)
{
    // The state is shared with the card but owned here by order id, so that what it holds, such as
    // showAll, outlasts a card deleted on scrolling away. operator[] makes an empty entry on first
    // use, filled at once.
    auto &state = m_cardStates[orderId];
    if (!state)
        state = std::make_shared<OrderCardState>();
    return state;
}

OrderCardData OrdersScreen::cardData(const Order &order) const
{
    OrderCardData d;
    d.order = order;
    d.items = m_orders.getOrderItems(order.id);
    d.totals = m_orders.calculateOrderTotals(order.id);
    d.loading = m_orders.isOrderLoading(order.id);
    // The age is worked out when the data is built, so a card's text moves on only when
    // syncVisibleCards gives it new data.
    d.age = OrderCardPresenter::ageText(order.createdOn, Clock::current().now());
    return d;
}

void OrdersScreen::relayoutCards()
{
    const int width = m_scroll->viewport()->width();
    // The column count follows the whole screen's width, while the tile widths below use the
    // viewport's, which is narrower by the scroll bar.
    m_columns = OrdersLayout::gridColumns(this->width());
    m_compact = window()->width() <= 900;
    m_entries.clear();
    m_entries.reserve(m_filtered.size());
    int bottom = OrdersLayout::kTopMargin;
    if (m_columns > 0) {
        const double tile = OrdersLayout::tileWidth(width, m_columns);
        for (size_t i = 0; i < m_filtered.size(); ++i) {
            // With a viewport of 1000 px and two columns a tile is (1000 - 32 - 12) / 2 = 478 px
            // wide. The fourth order, i = 3, is in row 1, column 1: x = 16 + 490 = 506 and y = 8 +
            // 432 = 440.
            const int row = static_cast<int>(i) / m_columns;
            const int col = static_cast<int>(i) % m_columns;
            const int x = OrdersLayout::kSideMargin + static_cast<int>(col * (tile + OrdersLayout::kGap));
            const int y = OrdersLayout::kTopMargin + row * (OrdersLayout::kTileHeight + OrdersLayout::kGap);
            m_entries.push_back({m_filtered[i].id, QRect(x, y, static_cast<int>(tile), OrdersLayout::kTileHeight)});
            bottom = y + OrdersLayout::kTileHeight;
        }
    } else {
        const int cardWidth = width - 2 * OrdersLayout::kSideMargin;
        int y = OrdersLayout::kTopMargin;
        OrderCardData measure;
        measure.totals = OrderTotals{};
        // Filled anew on each pass and then swapped in, so heights of orders no longer in the
        // filtered list drop out of the cache.
        QHash<int64_t, MeasuredHeight> heights;
        heights.reserve(static_cast<qsizetype>(m_filtered.size()));
        for (const Order &o : m_filtered) {
            // Heights are measured again only for orders whose card would
            // change: on a snapshot with one changed order, one measure.
            std::vector<OrderItem> items = m_orders.getOrderItems(o.id);
            const bool showAll = cardState(o.id)->showAll;
            int h = 0;
            const auto known = m_heights.constFind(o.id);
            // A known height is reused only when width, showAll, order and items are all the same.
            // Whatever else comes to influence the height of a list card has to join this test, or
            // old heights would be kept and cards would overlap or leave gaps.
            if (known != m_heights.cend() && known->width == cardWidth && known->showAll == showAll && known->order == o && known->items == items) {
                h = known->height;
                heights.insert(o.id, *known);
            } else {
                measure.order = o;
                measure.items = items;
                h = OrderCard::listHeight(measure, *cardState(o.id), cardWidth);
                heights.insert(o.id, MeasuredHeight{o, std::move(items), showAll, cardWidth, h});
            }
            m_entries.push_back({o.id, QRect(OrdersLayout::kSideMargin, y, cardWidth, h)});
            bottom = y + h;
            y += h + OrdersLayout::kListGap;
        }
        m_heights = std::move(heights);
    }
    // Always scrollable, also when the content is short.
    const int height = std::max(bottom + OrdersLayout::kBottomMargin, m_scroll->viewport()->height() + 1);
    // Resizing the canvas can clamp the scroll bar, whose valueChanged runs syncVisibleCards at
    // once, so m_entries must be complete by now. The direct call after it covers the case where
    // the offset stays the same.
    m_canvas->resize(width, height);
    syncVisibleCards();
}

OrderCard *OrdersScreen::makeCard(const Order &order)
{
    const int64_t id = order.id;
    OrderCard::Callbacks c;
    c.onTap = [this, id] {
        // The order is looked up by id at the moment of the press, so the page opens with the
        // present data and not with a copy from when the card was made. If the order has left the
        // filtered list, nothing happens.
        for (const Order &o : m_filtered)
            if (o.id == id)
                openDetails(o);
    };
    // A card's request can outlive the screen (the serve-all sequence goes
    // on after the tab changes): each call finds the screen again.
    QPointer<OrdersScreen> self(this);
    c.onStatusUpdate = [self, id](QString status) {
        return self ? self->updateOrderStatus(id, std::move(status)) : nothingToDo();
    };
    c.onItemStatusUpdate = [self, id](int64_t itemId, QString status, bool autoTransition) {
        return self ? self->updateItemStatus(id, itemId, std::move(status), autoTransition) : refused();
    };
    c.onPrintBill = [this](const Order &o) { printBill(o); };
    c.onPrintKot = [this](const Order &o) { printKot(o); };
    c.onAddItems = [this, id] {
        for (const Order &o : m_filtered) {
            // Without a navigation callback the press does nothing. An order without a table
            // passes nullopt along with its own id.
            if (o.id == id && m_inputs.onNavigateToMenu) {
                m_inputs.onNavigateToMenu(o.tableId ? std::optional<int>(static_cast<int>(*o.tableId)) : std::nullopt, static_cast<int>(o.id));
                return;
            }
        }
    };
    c.onShowPaymentQr = [this](const Order &o, const std::vector<OrderItem> &items) { PaymentQrDialog::open(this, o, toList(items)); };
    auto *card = new OrderCard(cardState(id), std::move(c), m_canvas);
    // Only list cards have a height of their own; grid tiles are fixed. The layout waits for the
    // next turn because the signal may come while syncVisibleCards is walking m_entries, which
    // relayoutCards clears. m_relayoutPending folds several signals of one turn into one layout.
    connect(card, &OrderCard::naturalHeightChanged, this, [this] {
        if (m_columns == 0 && !m_relayoutPending) {
            m_relayoutPending = true;
            QTimer::singleShot(0, this, [this] {
                m_relayoutPending = false;
                relayoutCards();
            });
        }
    });
    return card;
}

void OrdersScreen::syncVisibleCards()
{
    // Cards exist for what is visible and up to 800 px beyond it.
    const int top = m_scroll->verticalScrollBar()->value() - 800;
    const int bottom = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() + 800;
    QHash<int64_t, OrderCard *> keep;
    // The binary search needs the entries sorted by bottom edge. relayoutCards ensures this by
    // adding them from top to bottom, with the tiles of one grid row sharing the same bottom.
    const auto from = std::lower_bound(m_entries.begin(), m_entries.end(), top,
                                       [](const Entry &e, int y) { return e.rect.bottom() < y; });
    std::unordered_map<int64_t, const Order *> byId;
    // The pointers lead into m_filtered, so that list must not change during this pass. Each entry
    // needs its order in it too, as at() throws for an unknown id.
    for (const Order &o : m_filtered)
        byId[o.id] = &o;
    for (auto it = from; it != m_entries.end() && it->rect.top() <= bottom; ++it) {
        // take() removes each card that is used again, so what is left in m_cards after the loop
        // is just the cards that fell out of range.
        OrderCard *card = m_cards.take(it->id);
        if (!card)
            card = makeCard(*byId.at(it->id));
        card->setGridForm(m_columns > 0);
        card->setCompact(m_compact);
        if (m_columns > 0)
            card->setFixedHeight(it->rect.height());
        card->setFixedWidth(it->rect.width());
        card->move(it->rect.topLeft());
        card->setData(cardData(*byId.at(it->id)));
        // A card made in the middle of a pulse starts at its current value; the other cards have
        // any old highlight cleared.
        card->setHighlight(m_isHighlighting && m_inputs.orderId == it->id
                               ? std::optional<double>(m_highlightAnimation->currentValue().toDouble())
                               : std::nullopt);
        card->show();
        keep.insert(it->id, card);
    }
    for (OrderCard *gone : std::as_const(m_cards)) {
        gone->hide();
        // Deletion waits for the event loop, because a card can drop out while one of its own
        // handlers is still running, as when its status request changes the list.
        gone->deleteLater();
    }
    m_cards = std::move(keep);
}

std::optional<QRect> OrdersScreen::cardRect(int64_t orderId) const
{
    // The entries are computed in the other states too, but their page is hidden, so no rectangle
    // is given and a scroll has no target until the list is on view.
    if (m_state != AreaState::Orders)
        return std::nullopt;
    for (const Entry &e : m_entries)
        if (e.id == orderId)
            return e.rect;
    return std::nullopt;
}

void OrdersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutCards();
}

bool OrdersScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Events can arrive during construction, between the two filter installations, when one of the
    // scroll areas is still missing.
    if (!m_scroll || !m_emptyScroll)
        return QWidget::eventFilter(watched, event);
    // Pull to refresh: scrolling further up at the top of the list.
    if (event->type() == QEvent::Wheel && (watched == m_scroll->viewport() || watched == m_emptyScroll->viewport())) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = watched == m_scroll->viewport() ? m_scroll->verticalScrollBar() : m_emptyScroll->verticalScrollBar();
        // An ordinary wheel notch is 120, so two notches up at the top reach the threshold of 240,
        // as do eight touchpad steps of 30. Scrolling down, or up from lower in the list, starts
        // the sum again, so separate short pulls do not add up across other scrolling.
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum()) {
            m_pullDistance += wheel->angleDelta().y();
            if (m_pullDistance >= kPullThreshold) {
                m_pullDistance = 0;
                refreshOrders();
            }
        } else {
            m_pullDistance = 0;
        }
    }
    // Put off to the next turn, so the canvas is not resized while the scroll area is still
    // handling its own resize.
    if (event->type() == QEvent::Resize && watched == m_scroll->viewport())
        QTimer::singleShot(0, this, [this] { relayoutCards(); });
    return QWidget::eventFilter(watched, event);
}

// ---- highlight and scroll ----------------------------------------------------------

void OrdersScreen::startHighlight()
{
    m_isHighlighting = true;
    // With animations off there is no pulse to run, but the timer below still ends the highlighted
    // state.
    if (Animations::enabled())
        m_highlightAnimation->start();
    // Starting a running timer restarts it, so a repeated highlight lasts a full 3 s again, which
    // is three pulses of 1 s.
    m_highlightStop->start();
    syncVisibleCards();
}

void OrdersScreen::stopHighlight()
{
    m_highlightAnimation->stop();
    m_highlightStop->stop();
    m_isHighlighting = false;
    // Clears every built card, so it does not matter which one carried the highlight.
    for (OrderCard *card : std::as_const(m_cards))
        card->setHighlight(std::nullopt);
}

void OrdersScreen::requestScrollToOrder()
{
    if (m_inputs.orderId)
        m_scrollToOrder->request(*m_inputs.orderId);
}

// ---- what the cards ask for --------------------------------------------------------

void OrdersScreen::showStatusFailure(const QString &text)
{
    // Without a host for this widget the message is dropped silently.
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = text;
        bar.background = OrderColors::standardRed();
        bar.durationMs = OrderColors::snackDurationMs;
        host->show(bar);
    }
}

QCoro::Task<void> OrdersScreen::updateOrderStatus(int64_t orderId, QString status)
{
    // The screen may be deleted while the request is under way, so after the await only self tells
    // whether it may still be used. The status is taken by value because a reference could dangle
    // once the caller has returned.
    QPointer<OrdersScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await m_orders.updateOrderStatus(orderId, status);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        self->showStatusFailure(QStringLiteral("Failed to update order status: ") + failure_text::textOf(failure));
}

QCoro::Task<bool> OrdersScreen::updateItemStatus(int64_t orderId, int64_t itemId, QString status, bool autoTransition)
{
    QPointer<OrdersScreen> self(this);
    // A local pointer in the coroutine's own frame, so that reaching the holder after the await
    // does not go through the screen.
    OrderProvider *orders = &m_orders;
    const bool ok = co_await orders->updateOrderItemStatus(itemId, orderId, status, autoTransition);
    if (!ok && self) {
        self->showStatusFailure(orders->error().value_or(QStringLiteral("Failed to update item status")));
        // This failure has been shown in the snack bar. Left in the holder, the error would make
        // areaState replace the whole list with the error page at the next notification.
        orders->clearError();
    }
    // The result goes back even when the screen is gone, as the card's sequence may still be
    // waiting for it.
    co_return ok;
}

void OrdersScreen::printBill(const Order &order)
{
    // The items are read from the holder at the moment of printing and cut down to the active
    // ones, as for the kitchen ticket below.
    BillPreviewDialog::open(this, order, toList(activeOrderItems(m_orders.getOrderItems(order.id))));
}

void OrdersScreen::printKot(const Order &order)
{
    KotPreviewDialog::open(this, order, toList(activeOrderItems(m_orders.getOrderItems(order.id))));
}

void OrdersScreen::openDetails(const Order &order)
{
    pushPage(new OrderDetailsScreen(m_orders, m_tables, order));
}

QCoro::Task<void> OrdersScreen::refreshOrders()
{
    QPointer<OrdersScreen> self(this);
    // An old error is removed before the request, so that during and after the refresh the area
    // reflects this attempt only.
    m_orders.clearError();
    std::exception_ptr failure;
    try {
        co_await m_orders.refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is kept until after the try block, and shown only if the screen still exists.
    // A failure with the screen gone ends here without a message.
    if (failure && self) {
        if (SnackBarHost *host = SnackBarHost::of(self)) {
            SnackBar bar;
            bar.message = QStringLiteral("Failed to refresh orders: ") + failure_text::textOf(failure);
            bar.background = AppColors::error();
            bar.durationMs = 3000;
            host->show(bar);
        }
    }
}

}  // namespace quorvel

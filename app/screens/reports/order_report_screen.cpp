/*
 * Runs the analytics screen, whose Orders and Expenses tabs share one date range. Changing the
 * range or the tab reloads the tab in front: expenses go through their provider, orders through
 * loadReport, which fetches the shown page and, when needed, the whole range. Its results land in
 * member state, and renderOrders rebuilds the orders column from that state. Figures, chart and
 * PDF draw on the range's orders, while the rows show one page. Loads run as coroutines, so each
 * checks after waiting that the screen still exists and that no newer load has started.
 */
#include "app/screens/reports/order_report_screen.h"

#include "app/api/failure_text.h"
#include "app/api/order_service.h"
#include "app/app_scope.h"
#include "app/providers/expense_report_provider.h"
#include "app/providers/organization_provider.h"
#include "app/root_view.h"
#include "app/screens/reports/date_range_picker_dialog.h"
#include "app/screens/reports/expense_report_tab.h"
#include "app/screens/reports/order_report_row.h"
#include "app/screens/reports/report_widgets.h"
#include "app/screens/reports/revenue_chart.h"
#include "app/services/pdf_report_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"
#include "app/utils/restaurant_day.h"
#include "app/utils/format_date_range.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar_host.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <array>
#include <optional>
#include <tuple>

namespace quorvel {

namespace {
// A back end that claims more pages than this is refused rather than walked.
constexpr int kMaxReportPages = 1000;
// Widths must be above this to count as wide; 900 itself is narrow. The range bar tests the
// screen's width with it, the summary cards the space inside their box.
constexpr int kWide = 900;

// Without a current root view both providers keep the values Deps gives them; the owner flag is
// read from storage either way.
OrderReportScreen::Deps depsFromRoot()
{
    OrderReportScreen::Deps deps;
    if (RootView *root = RootView::current()) {
        deps.expenseReport = &root->scope().get<ExpenseReportProvider>();
        deps.organization = &root->scope().get<OrganizationProvider>();
    }
    deps.ownerView = StorageManager::instance().isOwner();
    return deps;
}

// Empties the column except for one widget. keep must not be null, because a stretch item also
// reports a null widget and would then be kept.
void clearLayout(QVBoxLayout *layout, QWidget *keep)
{
    // Runs from the back, so taking an item out does not shift the indexes still to be visited.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == keep)
            continue;
        item = layout->takeAt(i);
        if (QWidget *w = item->widget())
            ReportWidgets::discard(w);
        // Deleting a layout item does not delete its widget, which is why the widget is handed
        // over separately first.
        delete item;
    }
}
// Puts the four summary cards in one row while the width left for them
// inside their box is above 900, else two to a row; follows the box's size.
class FigureArrangement : public QObject {
public:
    // Being a child of the box, the object lives exactly as long as the widgets it arranges, and
    // nobody has to hold a pointer to it.
    FigureArrangement(QFrame *box, QGridLayout *grid, std::array<QFrame *, 4> cards)
        : QObject(box), m_box(box), m_grid(grid), m_cards(cards)
    {
        box->installEventFilter(this);
        arrange();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::Resize)
            arrange();
        // The resize is only observed; passing it on lets the box handle it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // Works on the width inside the margins. With 12 on each side, a box 924 wide leaves 900 and
    // gets two rows; at 925 it gets one.
    void arrange()
    {
        const QMargins m = m_grid->contentsMargins();
        const bool wide = m_box->width() - m.left() - m.right() > kWide;
        // m_wide is empty until the first call, so that call always places the cards. Later ones
        // do nothing unless the threshold was crossed.
        if (m_wide && *m_wide == wide)
            return;
        m_wide = wide;
        // When narrow, i / 2 is the row and i % 2 the column: card 3 goes to row 1, column 1.
        for (int i = 0; i < 4; ++i) {
            m_grid->removeWidget(m_cards[i]);
            if (wide)
                m_grid->addWidget(m_cards[i], 0, i);
            else
                m_grid->addWidget(m_cards[i], i / 2, i % 2);
        }
        // The grid remembers stretches of columns that have become empty, so columns 2 and 3 must
        // be set back to 0 or they would go on taking half the width.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, wide || c < 2 ? 1 : 0);
    }

    QFrame *m_box;
    QGridLayout *m_grid;
    std::array<QFrame *, 4> m_cards;
    std::optional<bool> m_wide;
};

}  // namespace

OrderReportScreen::OrderReportScreen(QWidget *parent)
    : OrderReportScreen(depsFromRoot(), parent)
{
}

// Builds the widgets once, renders them from the initial state and then starts the load for the
// first tab. The render functions use the pages, the range bar and the chart, so all of these must
// exist before the first call.
OrderReportScreen::OrderReportScreen(Deps deps, QWidget *parent)
    : QWidget(parent), m_deps(deps)
{
    setObjectName(QStringLiteral("OrderReportScreen"));
    const QDateTime now = Clock::current().nowDateTime();
    // Six days back plus today makes seven calendar days.
    m_start = now.addDays(-6);
    m_end = now;
    m_tab = m_deps.ownerView ? Tab::Orders : Tab::Expenses;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // App bar: back, title, actions; the tab bar under it.
    m_downloadButton = ReportWidgets::iconButton(ReportIcons::pdf, QStringLiteral("Download PDF Report"), QStringLiteral("downloadButton"));
    connect(m_downloadButton, &QPushButton::clicked, this, &OrderReportScreen::downloadReport);
    m_sortButton = ReportWidgets::iconButton(ReportIcons::sort, QStringLiteral("Sort Orders"), QStringLiteral("sortButton"));
    connect(m_sortButton, &QPushButton::clicked, this, &OrderReportScreen::showSortOptions);
    auto *refreshButton = ReportWidgets::iconButton(AppIcons::refresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"));
    connect(refreshButton, &QPushButton::clicked, this, &OrderReportScreen::refresh);
    col->addWidget(ReportWidgets::appBar(this, QStringLiteral("Analytics & Reports"), QStringLiteral("Back"), {},
                                         {m_downloadButton, m_sortButton, refreshButton}, QMargins(8, 8, 8, 0)));

    m_tabBar = new QTabBar;
    m_tabBar->setObjectName(QStringLiteral("reportTabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    // Without the owner view there is only one tab, so Expenses sits at index 0 instead of 1.
    if (m_deps.ownerView)
        m_tabBar->addTab(QIcon(AppIcons::pixmap(AppIcons::receipt, 18, AppColors::primary())), QStringLiteral("Orders"));
    m_tabBar->addTab(QIcon(AppIcons::pixmap(ReportIcons::wallet, 18, AppColors::primary())), QStringLiteral("Expenses"));
    // Connected after the tabs are added: the first addTab already emits currentChanged, and
    // selectTab would then reach m_pages before it exists.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        selectTab(m_deps.ownerView && index == 0 ? Tab::Orders : Tab::Expenses);
    });
    col->addWidget(m_tabBar);

    m_rangeBar = new QWidget;
    m_rangeBar->setObjectName(QStringLiteral("dateRangeBar"));
    col->addWidget(m_rangeBar);

    m_pages = new QStackedWidget;
    m_ordersScroll = new QScrollArea;
    m_ordersScroll->setObjectName(QStringLiteral("ordersScroll"));
    m_ordersScroll->setWidgetResizable(true);
    m_ordersScroll->setFrameShape(QFrame::NoFrame);
    auto *ordersPage = new QWidget;
    m_ordersColumn = new QVBoxLayout(ordersPage);
    m_ordersColumn->setContentsMargins(16, 16, 16, 16);
    m_ordersColumn->setSpacing(12);
    // The chart is created once and survives each redraw of the column; clearLayout is told to
    // keep it.
    m_chart = new RevenueChart;
    m_ordersColumn->addWidget(m_chart);
    m_ordersScroll->setWidget(ordersPage);
    m_pages->addWidget(m_ordersScroll);
    m_expenseTab = new ExpenseReportTab(m_deps.expenseReport);
    m_pages->addWidget(m_expenseTab);
    col->addWidget(m_pages, 1);

    renderHeader();
    renderRangeBar();
    renderOrders();
    if (m_tab == Tab::Orders) {
        loadReport(1, false);
    } else {
        m_expensesLoadedOnce = true;
        loadExpenseReport();
    }
}

OrderReportScreen::~OrderReportScreen() = default;

SnackBarHost *OrderReportScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

// The order of the tests matters: during a reload the previous page's orders are still held, and
// loading must win over them.
OrderReportScreen::OrdersView OrderReportScreen::ordersView() const
{
    if (m_loading)
        return OrdersView::Loading;
    if (m_error)
        return OrdersView::Error;
    return m_pageOrders.empty() ? OrdersView::Empty : OrdersView::Orders;
}

void OrderReportScreen::warn(const QString &message)
{
    SnackBar bar;
    bar.message = message;
    bar.background = AppColors::warning();
    bar.floating = true;
    bar.durationMs = 4000;
    snackBars()->show(bar);
}

// Shows the refusal to the user itself, so a caller has only to stop when it returns false.
bool OrderReportScreen::validateDateRange()
{
    if (const auto refusal = ReportRules::rangeRefusal(m_start, m_end)) {
        warn(*refusal);
        return false;
    }
    return true;
}

// Reached from the tab bar or called directly. The header is always brought into line, but only a
// real change of tab starts a load.
void OrderReportScreen::selectTab(Tab tab)
{
    if (tab == Tab::Orders && !m_deps.ownerView)
        tab = Tab::Expenses;
    const bool changed = tab != m_tab;
    m_tab = tab;
    // For owners the enum value doubles as the tab index, so the enumerators must keep the order
    // in which the tabs are added.
    const int index = m_deps.ownerView ? static_cast<int>(tab) : 0;
    if (m_tabBar->currentIndex() != index) {
        // Without the blocker, moving the bar would emit currentChanged and run selectTab a second
        // time.
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    renderHeader();
    if (!changed)
        return;
    loadCurrentTab();
}

// Loads only the tab in front. After a change of range the other tab still holds the old one, and
// catches up because selectTab loads on every switch.
void OrderReportScreen::loadCurrentTab()
{
    if (m_tab == Tab::Expenses) {
        m_expensesLoadedOnce = true;
        loadExpenseReport();
    } else {
        loadReport(1, false);
    }
}

// A key that matches no preset changes nothing and loads nothing.
void OrderReportScreen::setQuickDateRange(const QString &key)
{
    const QDate today = Clock::current().nowDateTime().date();
    for (const auto &preset : ReportRules::presets()) {
        if (preset.key != key)
            continue;
        std::tie(m_start, m_end) = ReportRules::presetRange(preset, today);
        renderRangeBar();
        loadCurrentTab();
        return;
    }
}

// Both ends become midnight of their day. A range of exactly the maximum length is accepted; a
// longer one is refused with a warning and the range in force stays.
void OrderReportScreen::applyPickedRange(const QDate &start, const QDate &end)
{
    const QDateTime s = RestaurantDay::midnight(start), e = RestaurantDay::midnight(end);
    if (ReportRules::wholeDaysBetween(s, e) > ReportRules::kMaxRangeDays) {
        warn(QStringLiteral("Date range cannot exceed 30 days"));
        return;
    }
    m_start = s;
    m_end = e;
    renderRangeBar();
    loadCurrentTab();
}

void OrderReportScreen::selectDateRange()
{
    const QDate today = Clock::current().nowDateTime().date();
    // The dialog answers later, when the screen may be gone, so the callback holds a guarded
    // pointer. An empty answer leaves the range alone.
    QPointer<OrderReportScreen> self(this);
    DateRangePickerDialog::open(this, m_start.date(), m_end.date(), QDate(2020, 1, 1), today,
                                [self](std::optional<DateRangePickerDialog::Range> range) {
                                    if (self && range)
                                        self->applyPickedRange(range->first, range->second);
                                });
}

// Stays on the current page but passes false for reuse, so all orders of the range are fetched
// again.
void OrderReportScreen::refresh()
{
    if (m_tab == Tab::Expenses)
        loadExpenseReport();
    else
        loadReport(m_currentPage, false);
}

// Passes true for reuse: as long as the range is unchanged, turning a page costs one request and
// the figures need no new fetch.
void OrderReportScreen::goToPage(int page)
{
    loadReport(page, true);
}

QCoro::Task<void> OrderReportScreen::loadExpenseReport()
{
    // The range is checked first, so a bad one is reported even when there is no provider.
    if (!validateDateRange() || !m_deps.expenseReport)
        co_return;
    QPointer<ExpenseReportProvider> provider = m_deps.expenseReport;
    // Nothing of the screen is touched after the wait, so no guard on it is needed here; the
    // expense tab redraws itself when the provider notifies.
    co_await provider->loadExpenseReport(ReportRules::dayText(m_start), ReportRules::dayText(m_end), 500);
}

// Loads one page for the rows and, unless it can be reused, the whole range for figures, chart and
// PDF. It runs at once up to the first co_await, so the loading view is up before any reply. A
// load that was not overtaken ends with ordersSettled, whether it succeeded, failed or was
// refused.
QCoro::Task<void> OrderReportScreen::loadReport(int page, bool reuseRange)
{
    if (!m_deps.ownerView)
        co_return;
    if (!validateDateRange()) {
        emit ordersSettled();
        co_return;
    }
    // Taking a new number makes every load still waiting out of date; each notices at its next
    // check and drops its reply.
    const uint64_t generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    // Set before the request, so that Retry after a failure asks for the same page again.
    m_currentPage = page;
    renderOrders();

    QPointer<OrderReportScreen> self(this);
    // Both dates are fixed as text before the first wait, so all requests ask for the same range
    // and m_rangeKey names what was really loaded, even if the user picks other dates meanwhile.
    const QString start = ReportRules::dayText(m_start), end = ReportRules::dayText(m_end);
    const QString rangeKey = start + QLatin1Char('/') + end;
    // The key is cleared after a failure, so a page turn then fetches the full range again instead
    // of reusing an empty list.
    const bool reuse = reuseRange && m_rangeKey == rangeKey;
    std::vector<Order> range = reuse ? m_rangeOrders : std::vector<Order>();
    std::optional<ReportRules::Page> shown;
    QString failure;
    // Tells the handler below whether reading a reply or something else failed; it is true only
    // around readPage.
    bool parsing = false;
    try {
        OrderService service;
        Json answer = co_await service.getOrdersReport(start, end, page);
        // self must be tested first, because superseded() reads and writes members of the screen.
        if (!self || superseded(generation))
            co_return;
        parsing = true;
        shown = ReportRules::readPage(answer);
        parsing = false;
        if (!reuse) {
            // The figures, the chart and the PDF cover every page of the range.
            if (shown->totalPages > kMaxReportPages)
                throw AppException(QStringLiteral("The report has too many pages (%1)").arg(shown->totalPages));
            // Pages are joined in ascending order, with the one already loaded put in its place.
            // For page 2 of 3 the loop fetches 1, copies 2 and fetches 3. A total of 0 is treated
            // as 1, so a first page is still taken over.
            for (int p = 1; p <= std::max(1, shown->totalPages); ++p) {
                if (p == page) {
                    // Copied, not moved, because the same orders are needed below as the rows of
                    // the page.
                    range.insert(range.end(), shown->orders.begin(), shown->orders.end());
                    continue;
                }
                Json more = co_await service.getOrdersReport(start, end, p);
                if (!self || superseded(generation))
                    co_return;
                parsing = true;
                ReportRules::Page other = ReportRules::readPage(more);
                parsing = false;
                range.insert(range.end(), std::make_move_iterator(other.orders.begin()),
                             std::make_move_iterator(other.orders.end()));
            }
        }
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
        // If any page of the range fails, the page already read is dropped too, so figures never
        // cover just part of a range.
        shown.reset();
    }
    // Checked once more because an exception jumps past the checks inside the try block, and the
    // screen may have gone in the meantime.
    if (!self || superseded(generation))
        co_return;

    // From here on there is no further wait, so page, range and key change together and no other
    // code sees a mixture.
    if (shown) {
        m_totalPages = shown->totalPages;
        m_currentPage = shown->currentPage;
        m_hasNext = shown->hasNext;
        m_hasPrevious = shown->hasPrevious;
        m_pageOrders = std::move(shown->orders);
        m_rangeOrders = std::move(range);
        m_rangeKey = rangeKey;
        applySorting();
    } else {
        // The refusal for too many pages is thrown while parsing is false, so it is reported as a
        // loading error.
        m_error = (parsing ? QStringLiteral("Error parsing order data: ") : QStringLiteral("Error loading report: "))
                  + failure;
        log::error(*m_error);
        m_pageOrders.clear();
        m_rangeOrders.clear();
        m_rangeKey.clear();
    }
    // After a failure this sums up an empty list, which replaces the figures of the previous load.
    m_summary = ReportRules::summarize(m_rangeOrders);
    // Must be cleared before drawing, since ordersView() tests it first and would go on showing
    // the loading view.
    m_loading = false;
    renderOrders();
    emit ordersSettled();
}

// Also counts the dropped reply, so it should be called once per reply and the caller must return
// when it is true.
bool OrderReportScreen::superseded(uint64_t generation)
{
    if (generation == m_loadGeneration)
        return false;
    ++m_droppedReplies;
    return true;
}

// Sorts the two lists separately: the rows are ordered within their page only and no order moves
// to another page, while the PDF and the chart receive the whole range in this order.
void OrderReportScreen::applySorting()
{
    ReportRules::sortOrders(m_pageOrders, m_sortKey, m_ascending);
    ReportRules::sortOrders(m_rangeOrders, m_sortKey, m_ascending);
}

// Choosing the current key again flips the direction; a different key starts descending. Unknown
// keys are ignored. The held orders are sorted in place, without a new request.
void OrderReportScreen::chooseSortKey(const QString &key)
{
    if (!ReportRules::sortKeys().contains(key))
        return;
    if (key == m_sortKey) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        m_ascending = false;
    }
    applySorting();  // the figures do not depend on the order
    renderOrders();
}

// Builds the sheet in two passes: the rows must be in it before it is shown, but their click
// handlers need the overlay that showing it returns.
void OrderReportScreen::showSortOptions()
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("sortSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Sort Orders"));
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    col->addWidget(title);
    ModalOverlay *overlay = nullptr;
    QList<QPushButton *> rows;
    for (const QString &key : ReportRules::sortKeys()) {
        auto *row = new QPushButton(literalButtonText(ReportRules::sortOptionName(key)));
        row->setObjectName(QStringLiteral("sort_") + key);
        row->setProperty("kind", QStringLiteral("text"));
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 8px;"));
        if (key == m_sortKey) {
            // In a right-to-left button the icon stands to the right of the text. Only the current
            // key has an arrow, pointing up for ascending.
            row->setLayoutDirection(Qt::RightToLeft);
            row->setIcon(QIcon(AppIcons::pixmap(m_ascending ? ReportIcons::arrowUpward : ReportIcons::arrowDownward, 18,
                                                AppColors::primary())));
        }
        col->addWidget(row);
        rows << row;
    }
    overlay = BottomSheet::show(this, sheet);
    QPointer<OrderReportScreen> self(this);
    for (QPushButton *row : rows) {
        // Cuts off the five characters of "sort_"; the prefix given to the object name above and
        // this number must change together.
        const QString key = row->objectName().mid(5);
        // With the overlay as context, the connection ends when the overlay is destroyed.
        connect(row, &QPushButton::clicked, overlay, [self, overlay, key] {
            if (self)
                self->chooseSortKey(key);
            overlay->close();
        });
    }
}

// Needs the orders of a loaded range. A click while a report is being made is ignored without a
// message.
void OrderReportScreen::downloadReport()
{
    if (m_rangeOrders.empty()) {
        warn(QStringLiteral("No orders to generate report"));
        return;
    }
    if (m_generating)
        return;
    generatePdf();
}

QCoro::Task<void> OrderReportScreen::generatePdf()
{
    // Set before the first wait, so a second click already finds it when control returns to the
    // event loop.
    m_generating = true;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("pdfProgress"));
    card->setProperty("card", true);
    auto *cl = new QHBoxLayout(card);
    cl->setContentsMargins(24, 20, 24, 20);
    auto *ring = new BusyIndicator(card, 28, 3);
    ring->setColor(AppColors::primary());
    cl->addWidget(ring);
    auto *label = new QLabel(QStringLiteral("Generating report..."));
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).applyTo(label);
    cl->addWidget(label);
    ModalOverlay::Options options;
    // The user cannot close the progress card; only the end of the work does.
    options.barrierDismissible = false;
    options.escapeDismissible = false;
    options.maxContentWidth = 320;
    QPointer<ModalOverlay> progress = ModalOverlay::open(this, card, options);

    QPointer<OrderReportScreen> self(this);
    QString name;
    if (m_deps.organization)
        name = m_deps.organization->organizationName();
    // A name of blanks alone counts as empty.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Restaurant");
    // The coroutine keeps its own copy, as a reload could replace m_rangeOrders, or the screen
    // could be destroyed, while the PDF is being written.
    const std::vector<Order> orders = m_rangeOrders;
    const QDate start = m_start.date(), end = m_end.date();
    std::optional<QString> path;
    QString failure;
    try {
        path = co_await PdfReportService::generateSalesReport(orders, name, start, end);
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
    }
    // The overlay has its own guarded pointer and is closed before the screen is checked, so it
    // does not depend on the screen still being there.
    if (progress)
        progress->close();
    if (!self)
        co_return;
    // Cleared after success and failure alike; otherwise each later click on the button would be
    // ignored.
    m_generating = false;
    SnackBar bar;
    bar.floating = true;
    if (path) {
        bar.message = QStringLiteral("Report generated successfully!");
        bar.background = AppColors::success();
        bar.durationMs = 4000;
        bar.actionLabel = QStringLiteral("Open");
        bar.actionColor = Qt::white;
        // The action can be clicked long after this coroutine has ended, so the handler captures
        // the path by value.
        const QString saved = *path;
        bar.onAction = [saved] { PdfReportService::openPdf(saved); };
        snackBars()->show(bar);
        emit pdfSaved(saved);
    } else {
        bar.message = QStringLiteral("Error generating report: ") + failure;
        bar.background = AppColors::error();
        snackBars()->show(bar);
        log::error(bar.message);
    }
}

void OrderReportScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares with the width class of the last render, so the rebuild happens only on crossing
    // the limit: 900 to 901 rebuilds, 901 to 1200 does not.
    if ((width() > kWide) != m_rangeBarWide) {
        renderRangeBar();
        renderOrders();
    }
}

void OrderReportScreen::renderHeader()
{
    const bool orders = m_tab == Tab::Orders;
    m_downloadButton->setVisible(orders);
    m_sortButton->setVisible(orders);
    // The stack holds both pages even without the owner view, so these indexes are fixed, unlike
    // those of the tab bar.
    m_pages->setCurrentIndex(orders ? 0 : 1);
}

void OrderReportScreen::renderRangeBar()
{
    const bool wide = width() > kWide;
    m_rangeBarWide = wide;
    // A widget can have only one layout, so the old one must go before a new one is set. Deleting
    // it leaves the widgets in place, which is why they are removed separately.
    delete m_rangeBar->layout();
    for (QWidget *child : m_rangeBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;

    // The badge appears only when the range is exactly at the limit.
    const bool max = ReportRules::wholeDaysBetween(m_start, m_end) == ReportRules::kMaxRangeDays;
    auto *rangeText = new QPushButton(formatDateRange(m_start, m_end));
    rangeText->setObjectName(QStringLiteral("rangeText"));
    rangeText->setProperty("kind", QStringLiteral("text"));
    QFont f = AppTextStyles::body().withWeight(600).font();
    f.setUnderline(true);
    rangeText->setFont(f);
    rangeText->setCursor(Qt::PointingHandCursor);
    connect(rangeText, &QPushButton::clicked, this, &OrderReportScreen::selectDateRange);
    QLabel *badge = nullptr;
    if (max) {
        badge = new QLabel(wide ? QStringLiteral("Max (30 days)") : QStringLiteral("Max"));
        badge->setObjectName(QStringLiteral("maxBadge"));
        AppTextStyles::caption().withSize(wide ? 11 : 10).withWeight(600).withColor(Qt::white).applyTo(badge);
        badge->setStyleSheet(QStringLiteral("background: #F39C12; border-radius: 6px; padding: 2px 6px;"));
    }

    auto *presets = new QHBoxLayout;
    presets->setSpacing(8);
    const QDate today = Clock::current().nowDateTime().date();
    for (const auto &preset : ReportRules::presets()) {
        auto *b = new QPushButton(literalButtonText(preset.label));
        b->setObjectName(QStringLiteral("preset_") + preset.key);
        b->setProperty("chip", true);
        b->setCheckable(true);
        // The mark is worked out from the range in force, not from the last click, so it is also
        // right after dates were picked by hand.
        b->setChecked(ReportRules::presetSelected(preset, m_start, m_end, today));
        if (!wide)
            b->setFont(AppTextStyles::caption().withSize(12).font());
        const QString key = preset.key;
        connect(b, &QPushButton::clicked, this, [this, key] { setQuickDateRange(key); });
        presets->addWidget(b);
    }

    // The widgets made above have no parent until they are placed here. Wide puts dates and
    // presets on one line; narrow gives the presets a line of their own.
    auto *outer = new QVBoxLayout(m_rangeBar);
    outer->setContentsMargins(16, 8, 16, 8);
    outer->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(ReportWidgets::iconLabel(ReportIcons::dateRange, 22, AppColors::primary()));
    if (wide) {
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *caption = new QLabel(QStringLiteral("Date Range"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(caption);
        texts->addWidget(caption);
        auto *line = new QHBoxLayout;
        line->addWidget(rangeText);
        if (badge)
            line->addWidget(badge);
        line->addStretch(1);
        texts->addLayout(line);
        row->addLayout(texts, 1);
        row->addLayout(presets);
        outer->addLayout(row);
    } else {
        row->addWidget(rangeText);
        if (badge)
            row->addWidget(badge);
        row->addStretch(1);
        outer->addLayout(row);
        presets->addStretch(1);
        outer->addLayout(presets);
    }
}

// Shows the totals of the whole range, not of the page. During a reload m_summary still holds the
// previous values, so the cards keep showing those until the load settles.
QWidget *OrderReportScreen::buildFigures()
{
    auto *box = ReportWidgets::framedBox(QStringLiteral("summaryFigures"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(8);
    std::array<QFrame *, 4> cards = {
        ReportWidgets::figureCard(ReportIcons::rupee, AppColors::success(), ReportRules::money(m_summary.revenue),
                                  QStringLiteral("Total Revenue"), QStringLiteral("figureRevenue")),
        ReportWidgets::figureCard(AppIcons::receipt, AppColors::primary(), QString::number(m_summary.orderCount),
                                  QStringLiteral("Total Orders"), QStringLiteral("figureOrders")),
        ReportWidgets::figureCard(ReportIcons::trendingUp, AppColors::info(), ReportRules::money(m_summary.averageOrderValue),
                                  QStringLiteral("Avg Order Value"), QStringLiteral("figureAverage")),
        ReportWidgets::figureCard(ReportIcons::inventory, AppColors::warning(), QString::number(m_summary.itemCount),
                                  QStringLiteral("Total Items"), QStringLiteral("figureItems")),
    };
    // Not a leak: it makes itself a child of the box, and its constructor also puts the cards into
    // the grid.
    new FigureArrangement(box, grid, cards);
    return box;
}

QWidget *OrderReportScreen::buildPageBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("pageBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 8, 0, 8);
    row->addStretch(1);
    auto *previous = ReportWidgets::iconButton(AppIcons::chevronLeft, QStringLiteral("Previous page"), QStringLiteral("previousPage"));
    // The back end's flags decide whether a button works; goToPage itself does not check the page
    // number.
    previous->setEnabled(m_hasPrevious);
    connect(previous, &QPushButton::clicked, this, [this] { goToPage(m_currentPage - 1); });
    auto *label = new QLabel(QStringLiteral("Page %1 of %2").arg(m_currentPage).arg(m_totalPages));
    label->setObjectName(QStringLiteral("pageLabel"));
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).applyTo(label);
    auto *next = ReportWidgets::iconButton(AppIcons::chevronRight, QStringLiteral("Next page"), QStringLiteral("nextPage"));
    next->setEnabled(m_hasNext);
    connect(next, &QPushButton::clicked, this, [this] { goToPage(m_currentPage + 1); });
    row->addWidget(previous);
    row->addWidget(label);
    row->addWidget(next);
    row->addStretch(1);
    return bar;
}

// Redraws the column from member state alone, so whoever changes orders, error or loading flag
// must call it afterwards. The kept chart stays first, and everything else is built anew below it.
void OrderReportScreen::renderOrders()
{
    // Read before the column is emptied, because the shrinking content could move the scroll bar.
    const int scrolled = m_ordersScroll->verticalScrollBar()->value();
    clearLayout(m_ordersColumn, m_chart);
    m_chart->setVisible(!m_rangeOrders.empty());
    if (!m_rangeOrders.empty())
        m_chart->setData(m_rangeOrders, m_start, m_end);
    m_ordersColumn->addWidget(buildFigures());

    switch (ordersView()) {
    case OrdersView::Loading: {
        QWidget *box = ReportWidgets::loadingView();
        box->setObjectName(QStringLiteral("ordersLoading"));
        box->setFixedHeight(400);
        m_ordersColumn->addWidget(box);
        break;
    }
    case OrdersView::Error: {
        // The error text is surely set here, as ordersView() gives Error only when m_error holds a
        // value. Retry loads the whole range again.
        auto *view = ReportWidgets::retryView(QStringLiteral("Error Loading Report"), *m_error, this,
                                              [this] { loadReport(m_currentPage, false); });
        view->setObjectName(QStringLiteral("ordersError"));
        m_ordersColumn->addWidget(view);
        break;
    }
    case OrdersView::Orders:
        for (const Order &order : m_pageOrders)
            m_ordersColumn->addWidget(new OrderReportRow(order));
        // A single page needs no bar.
        if (m_totalPages > 1)
            m_ordersColumn->addWidget(buildPageBar());
        break;
    case OrdersView::Empty: {
        auto *view = ReportWidgets::messageView(AppIcons::receipt, ThemeTextRole::Secondary,
                                                QStringLiteral("No Orders Found"),
                                                QStringLiteral("No orders found for the selected date range"));
        view->setObjectName(QStringLiteral("ordersEmpty"));
        m_ordersColumn->addWidget(view);
        break;
    }
    }
    // Takes up the spare height so that few rows stay at the top; clearLayout removes it on the
    // next redraw.
    m_ordersColumn->addStretch(1);
    // Qt limits the value to the bar's current range, so a position beyond shorter content ends at
    // its bottom.
    m_ordersScroll->verticalScrollBar()->setValue(scrolled);
}

}  // namespace quorvel

/*
 * Shows the expenses as a filterable list of cards under a summary of recent spending. A filter
 * setter stores its value and starts loadData, which queries ExpenseProvider and lets
 * renderContent choose the page and build the first cards. The summary runs on its own path:
 * loadOverview asks ExpenseReportProvider, whose changed signal leads to renderOverview. Loads may
 * overlap, and m_loadGeneration decides whose answer is kept. The expense form and the items
 * screen are reached through openers held in statics, and their buttons stay hidden while these
 * are empty.
 */
#include "app/screens/expenses/expenses_screen.h"

#include "app/api/failure_text.h"
#include "app/app_scope.h"
#include "app/providers/expense_provider.h"
#include "app/providers/expense_report_provider.h"
#include "app/root_view.h"
#include "app/screens/expenses/expense_ui.h"
#include "app/screens/expenses/receipt_viewer_screen.h"
#include "app/screens/reports/date_range_picker_dialog.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/clock.h"
#include "app/utils/money.h"
#include "app/utils/storage_manager.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/clickable_card.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar_host.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// The values are indexes into m_stack, so they must match the order in which the constructor adds
// the pages: loading, error, list.
enum Page { kLoading = 0, kError = 1, kList = 2 };
constexpr int kCardsPerBatch = 25;

// Holds the one opener shared by all instances of the screen. As a function-local static it is
// created empty on first use, so testing it as a bool tells whether a form has been installed.
ExpensesScreen::FormOpener &formOpener()
{
    static ExpensesScreen::FormOpener opener;
    return opener;
}
ExpensesScreen::ItemsOpener &itemsOpener()
{
    static ExpensesScreen::ItemsOpener opener;
    return opener;
}

// Without a root view both holders stay null. The screen still works then: loadData ends in its
// error page and the overview stays hidden.
ExpensesScreen::Deps depsFromRoot()
{
    ExpensesScreen::Deps deps;
    if (RootView *root = RootView::current()) {
        deps.expenses = &root->scope().get<ExpenseProvider>();
        deps.report = &root->scope().get<ExpenseReportProvider>();
    }
    deps.ownerView = StorageManager::instance().isOwner();
    return deps;
}

// A card that runs `onClick` when clicked anywhere but on its thumbnail.
class ClickableImage : public NetworkImage {
public:
    std::function<void()> onClick;

protected:
    // An accepted event is not passed on to the parent widget, so the card around the image does
    // not get this release and its own click action stays out of it. Other buttons, or an image
    // without onClick, take the base class's path.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick) {
            onClick();
            event->accept();
            return;
        }
        NetworkImage::mouseReleaseEvent(event);
    }
};
}  // namespace

void ExpensesScreen::setFormOpener(FormOpener opener)
{
    // A screen that already exists picks up a new opener at its next renderContent, which sets the
    // button's visibility again and, on the list page, rebuilds the cards.
    formOpener() = std::move(opener);
}
void ExpensesScreen::setItemsOpener(ItemsOpener opener)
{
    itemsOpener() = std::move(opener);
}

ExpensesScreen::ExpensesScreen(QWidget *parent)
    : ExpensesScreen(depsFromRoot(), parent)
{
}

// The holders in deps are borrowed, not owned, and must outlive the screen; either may be null.
// The constructor only builds widgets and draws what is already held, as loading waits for the
// first showEvent.
ExpensesScreen::ExpensesScreen(Deps deps, QWidget *parent)
    : QWidget(parent), m_deps(deps)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    // Lets the screen itself take keyboard focus by click or Tab, so that keyPressEvent gets F5
    // even when no input field is focused.
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *refreshButton = ReportWidgets::iconButton(AppIcons::refresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"));
    connect(refreshButton, &QPushButton::clicked, this, &ExpensesScreen::refresh);
    m_itemsButton = ReportWidgets::iconButton(ReportIcons::inventory, QStringLiteral("Manage Expense Items"), QStringLiteral("itemsButton"));
    m_itemsButton->setVisible(static_cast<bool>(itemsOpener()));
    connect(m_itemsButton, &QPushButton::clicked, this, [this] {
        if (itemsOpener())
            itemsOpener()(this);
    });
    m_filterToggle = ReportWidgets::iconButton(ReportIcons::filter, QString(), QStringLiteral("filterToggle"));
    m_filterToggle->setCheckable(true);
    connect(m_filterToggle, &QPushButton::clicked, this, &ExpensesScreen::toggleFilters);
    col->addWidget(ReportWidgets::appBar(this, QStringLiteral("Expenses"), QStringLiteral("Back"), {},
                                         {refreshButton, m_itemsButton, m_filterToggle}));

    // searchBox fills in m_searchField, which is null until this call, so the connection below has
    // to come after it.
    QWidget *searchRow = ReportWidgets::searchBox(QStringLiteral("Search expenses"),
                                                  QStringLiteral("Search by vendor, description, or item name"), m_searchField);
    searchRow->layout()->setSpacing(4);
    // textEdited fires for typing only, not for setText() or clear(). That lets setSearchText and
    // clearFilters write to the field without starting another load.
    connect(m_searchField, &QLineEdit::textEdited, this, &ExpensesScreen::setSearchText);
    col->addWidget(searchRow);

    m_filterPanel = ReportWidgets::framedBox(QStringLiteral("filterPanel"));
    auto *fl = new QVBoxLayout(m_filterPanel);
    fl->setContentsMargins(16, 12, 16, 12);
    fl->setSpacing(8);
    auto *fh = new QHBoxLayout;
    auto *filtersTitle = new QLabel(QStringLiteral("Filters"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(filtersTitle);
    fh->addWidget(filtersTitle, 1);
    auto *clear = new QPushButton(QStringLiteral("Clear All"));
    clear->setObjectName(QStringLiteral("clearAllButton"));
    clear->setProperty("kind", QStringLiteral("text"));
    connect(clear, &QPushButton::clicked, this, &ExpensesScreen::clearFilters);
    fh->addWidget(clear);
    fl->addLayout(fh);
    auto *combos = new QHBoxLayout;
    combos->setSpacing(8);
    // Puts a caption over a control. The returned layout has no parent yet; addLayout below takes
    // ownership of it and of placing its widgets.
    auto labelled = [](const QString &label, QWidget *w) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *l = new QLabel(label);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(l);
        box->addWidget(l);
        box->addWidget(w);
        return box;
    };
    m_itemCombo = new QComboBox;
    m_itemCombo->setObjectName(QStringLiteral("itemFilter"));
    // activated fires only when the user picks an entry, so the setCurrentIndex calls in
    // renderFilters and rebuildItemFilter don't come back here as new filters.
    connect(m_itemCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_itemCombo->itemData(index);
        // The first entry, "All Items", is added without data. Its QVariant is therefore invalid
        // and becomes nullopt, which means no item filter.
        setItemFilter(v.isValid() ? std::optional<int64_t>(v.toLongLong()) : std::nullopt);
    });
    m_modeCombo = new QComboBox;
    m_modeCombo->setObjectName(QStringLiteral("paymentModeFilter"));
    m_modeCombo->addItem(QStringLiteral("All Payment Modes"));
    for (const auto &[code, label] : ExpenseUi::paymentModes())
        m_modeCombo->addItem(label, code);
    connect(m_modeCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_modeCombo->itemData(index);
        setPaymentModeFilter(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    combos->addLayout(labelled(QStringLiteral("Expense Item"), m_itemCombo), 1);
    combos->addLayout(labelled(QStringLiteral("Payment Mode"), m_modeCombo), 1);
    fl->addLayout(combos);
    m_dateTile = new QPushButton;
    m_dateTile->setObjectName(QStringLiteral("dateRangeTile"));
    m_dateTile->setProperty("kind", QStringLiteral("outlined"));
    m_dateTile->setIcon(QIcon(AppIcons::pixmap(ReportIcons::dateRange, 18, AppColors::primary())));
    // A missing start or end is shown as today, and the picker offers nothing after today. An
    // empty result leaves the current dates alone. The QPointer covers the case where the screen
    // is destroyed while the dialog is still open.
    connect(m_dateTile, &QPushButton::clicked, this, [this] {
        const QDate today = Clock::current().nowDateTime().date();
        const QDate start = m_startDate.value_or(today), end = m_endDate.value_or(today);
        QPointer<ExpensesScreen> self(this);
        DateRangePickerDialog::open(this, start, end, QDate(2020, 1, 1), today,
                                    [self](std::optional<DateRangePickerDialog::Range> range) {
                                        if (self && range)
                                            self->setDateRange(range->first, range->second);
                                    });
    });
    fl->addWidget(m_dateTile);
    auto *panelHost = new QWidget;
    auto *ph = new QVBoxLayout(panelHost);
    ph->setContentsMargins(12, 0, 12, 4);
    ph->addWidget(m_filterPanel);
    col->addWidget(panelHost);

    // Pages are added in the order of the Page enum: this one gets index 0, the error view 1 and
    // the scroll area 2.
    m_stack = new QStackedWidget;
    m_stack->addWidget(ReportWidgets::loadingView());
    auto *error = ReportWidgets::retryView(QString(), QString(), this, [this] { loadData(true); });
    error->setObjectName(QStringLiteral("expensesError"));
    // renderContent writes to this label without a null check, so the retry view must contain a
    // QLabel named "messageText".
    m_errorText = error->findChild<QLabel *>(QStringLiteral("messageText"));
    m_stack->addWidget(error);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("expensesScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *listPage = new QWidget;
    m_listColumn = new QVBoxLayout(listPage);
    m_listColumn->setContentsMargins(16, 8, 16, 80);
    m_listColumn->setSpacing(8);
    m_overviewSlot = new QWidget;
    m_overviewSlot->setObjectName(QStringLiteral("overviewSlot"));
    // Creating the layout with the slot as parent installs it there. renderOverview fetches it
    // through layout() and casts it back to QVBoxLayout, so its type must not change.
    new QVBoxLayout(m_overviewSlot);
    m_overviewSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_listColumn->addWidget(m_overviewSlot);
    m_cardsHost = new QWidget;
    m_cardsColumn = new QVBoxLayout(m_cardsHost);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(8);
    m_listColumn->addWidget(m_cardsHost);
    m_listColumn->addStretch(1);
    m_scroll->setWidget(listPage);
    // Starts the next batch 400 pixels before the end, so cards are there before the user reaches
    // them: with a maximum of 3000, from a value of 2600 on. New cards raise the maximum, which
    // moves the threshold further down.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 400)
            buildMoreCards();
    });
    m_stack->addWidget(m_scroll);
    col->addWidget(m_stack, 1);

    m_addButton = ReportWidgets::addButton(this, QStringLiteral("Add Expense"), QStringLiteral("addExpenseButton"));
    m_addButton->setVisible(static_cast<bool>(formOpener()));
    connect(m_addButton, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    // Items arrive after the combo was first filled, so each change of the holder fills it again.
    // Both connections end by themselves when the screen or the holder is destroyed.
    if (m_deps.expenses)
        connect(m_deps.expenses, &ExpenseProvider::changed, this, &ExpensesScreen::rebuildItemFilter);
    if (m_deps.report)
        connect(m_deps.report, &ExpenseReportProvider::changed, this, &ExpensesScreen::renderOverview);
    // The item combo has to hold its entries before renderFilters selects one by index. m_loading
    // is still true at this point, so renderContent shows the loading page.
    rebuildItemFilter();
    renderFilters();
    renderOverview();
    renderContent();
}

ExpensesScreen::~ExpensesScreen() = default;

SnackBarHost *ExpensesScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

void ExpensesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the timer fires, so hiding and showing the screen again in between doesn't queue
    // a second first load.
    m_started = true;
    // After the first frame: items, the list and the overview, side by side.
    QPointer<ExpensesScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_deps.expenses)
            self->m_deps.expenses->loadExpenseItems(false);
        // The one load that doesn't force a refresh; filter changes, retry, refresh and a saved
        // form pass true.
        self->loadData(false);
        self->loadOverview();
    });
}

void ExpensesScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Loading wins over an error, in the same order as renderContent, so the reported view matches the
// page on display.
ExpensesScreen::View ExpensesScreen::view() const
{
    if (m_loading)
        return View::Loading;
    return m_error ? View::Error : View::List;
}

QString ExpensesScreen::badgeText(const Expense &expense)
{
    return ReportRules::quantityNumber(expense.quantity) + expense.itemMeasurementUnit + QStringLiteral(", ") + ReportRules::money(expense.amount);
}

// The day comes first and nothing is padded with zeros: 5 March 2025 gives "5/3/2025", not
// "05/03/2025".
QString ExpensesScreen::shortDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// The date part must read yyyy-MM-dd. Anything else parses to an invalid QDate, whose day, month
// and year are 0, so the card would show "0/0/0".
QString ExpensesScreen::shortDate(const Expense &expense)
{
    return shortDate(QDate::fromString(expense.expenseDate.datePart(), QStringLiteral("yyyy-MM-dd")));
}

// Runs on each edit of the field, so typing "ab" starts two loads, of which loadData keeps the
// second.
void ExpensesScreen::setSearchText(const QString &text)
{
    m_search = text;
    // While the user types, the field already holds this text. Setting it again would move the
    // cursor to the end, so it is written only when the call came from elsewhere with a different
    // text.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    loadData(true);
}

void ExpensesScreen::setItemFilter(std::optional<int64_t> itemId)
{
    m_itemId = itemId;
    renderFilters();
    loadData(true);
}

void ExpensesScreen::setPaymentModeFilter(std::optional<QString> code)
{
    m_paymentMode = std::move(code);
    renderFilters();
    loadData(true);
}

void ExpensesScreen::setDateRange(const QDate &start, const QDate &end)
{
    // Accepts the two dates in either order: 10 March and 3 March are stored as start 3 March and
    // end 10 March.
    m_startDate = std::min(start, end);
    m_endDate = std::max(start, end);
    renderFilters();
    loadData(true);
}

// Resets the members directly instead of calling the setters, so clearing everything costs one
// load rather than one per filter.
void ExpensesScreen::clearFilters()
{
    m_search.clear();
    m_searchField->clear();
    m_itemId.reset();
    m_paymentMode.reset();
    m_startDate.reset();
    m_endDate.reset();
    renderFilters();
    loadData(true);
}

void ExpensesScreen::toggleFilters()
{
    m_filtersShown = !m_filtersShown;
    // The click has already flipped the checkable button. renderFilters sets its state again from
    // m_filtersShown, which keeps both in step when this is called from code too.
    renderFilters();
}

void ExpensesScreen::refresh()
{
    loadData(true);
    reloadOverview();
}

void ExpensesScreen::reloadOverview()
{
    // The overview's figures change with every saved expense: the held
    // report no longer stands for them.
    if (m_deps.report)
        m_deps.report->invalidateCache();
    loadOverview();
}

// Brings the filter controls in line with the members and starts no load. It can be called at any
// time after the constructor has built the controls.
void ExpensesScreen::renderFilters()
{
    // Hides the host widget around the panel rather than the panel itself, so the host's margins
    // take up no space either.
    m_filterPanel->parentWidget()->setVisible(m_filtersShown);
    m_filterToggle->setChecked(m_filtersShown);
    // The lambda captures this, not the flag's value, so icon and colour follow m_filtersShown as
    // it stands whenever the lambda runs.
    followTheme(m_filterToggle, QStringLiteral("icon"), [=] { m_filterToggle->setIcon(QIcon(AppIcons::pixmap(m_filtersShown ? ReportIcons::filter : ReportIcons::filterOutline, 22,
                                                   m_filtersShown ? AppColors::primary() : AppColors::getTextPrimaryColor()))); });
    int itemIndex = 0;
    // findData gives -1 for an id that isn't in the combo, and max turns that into 0, the "All
    // Items" entry. m_itemId itself is kept. The value is wrapped as qlonglong because the entries
    // were stored with that type.
    if (m_itemId)
        itemIndex = std::max(0, m_itemCombo->findData(QVariant::fromValue<qlonglong>(*m_itemId)));
    m_itemCombo->setCurrentIndex(itemIndex);
    m_modeCombo->setCurrentIndex(m_paymentMode ? std::max(0, m_modeCombo->findData(*m_paymentMode)) : 0);
    // A range is shown only when both dates are set, which setDateRange and clearFilters ensure by
    // changing them together.
    m_dateTile->setText(m_startDate && m_endDate ? shortDate(*m_startDate) + QStringLiteral(" - ") + shortDate(*m_endDate)
                                                 : QStringLiteral("Select Date Range"));
}

void ExpensesScreen::rebuildItemFilter()
{
    m_itemCombo->clear();
    m_itemCombo->addItem(QStringLiteral("All Items"));
    if (m_deps.expenses)
        for (const ExpenseItem &item : m_deps.expenses->expenseItems())
            m_itemCombo->addItem(item.name + QStringLiteral(" (") + item.measurementUnit + QLatin1Char(')'),
                                 QVariant::fromValue<qlonglong>(item.id));
    // clear() has dropped the selection, so it is looked up again from m_itemId. If the list came
    // in after the filter was set, the right entry gets selected now.
    int index = 0;
    if (m_itemId)
        index = std::max(0, m_itemCombo->findData(QVariant::fromValue<qlonglong>(*m_itemId)));
    m_itemCombo->setCurrentIndex(index);
}

// Starts at once and runs up to the co_await before the caller goes on, so the loading page is set
// when the call returns. Callers ignore the returned task, and so failures are handled in here and
// don't reach them.
QCoro::Task<void> ExpensesScreen::loadData(bool forceRefresh)
{
    // Numbers this load. If load 2 starts while load 1 is waiting, load 1 resumes with generation
    // 1 against a member value of 2 and gives up without touching the screen.
    const uint64_t generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    renderContent();
    QPointer<ExpensesScreen> self(this);
    // Screen and holder can both be destroyed during the wait, so the code after it goes through
    // these QPointers, which turn null in that case.
    QPointer<ExpenseProvider> provider = m_deps.expenses;
    // A local copy of the filters lives in the coroutine's frame, so later filter changes don't
    // alter a query that is under way.
    ExpenseQuery query;
    query.itemId = m_itemId;
    query.paymentMode = m_paymentMode;
    if (m_startDate)
        query.startDate = m_startDate->toString(QStringLiteral("yyyy-MM-dd"));
    if (m_endDate)
        query.endDate = m_endDate->toString(QStringLiteral("yyyy-MM-dd"));
    if (!m_search.isEmpty())
        query.search = m_search;  // as typed: blanks are sent
    query.forceRefresh = forceRefresh;
    std::optional<QString> failure;
    try {
        // Thrown inside the try so that a missing holder takes the same path as a failed request
        // and ends in the error page with a message.
        if (!provider)
            throw AppException(QStringLiteral("The expense list is not available"));
        co_await provider->loadExpenses(query);
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
    }
    // self has to be tested first, because m_loadGeneration is a member and can't be read once the
    // screen is gone. A superseded load leaves m_loading set, as the newer load will clear it.
    if (!self || generation != m_loadGeneration)
        co_return;  // closed, or other filters were asked for since
    m_loading = false;
    // A failure leaves m_expenses and the built cards as they were; only the page changes. The
    // message goes both to the error page and to a snack bar.
    if (failure) {
        m_error = *failure;
        SnackBar bar;
        bar.message = QStringLiteral("Error loading expenses: ") + *failure;
        bar.background = AppColors::error();
        snackBars()->show(bar);
    } else if (provider) {
        m_expenses = provider->expenses();
    }
    renderContent();
    // Comes after renderContent, so listeners find view() and builtCards() already up to date.
    // Superseded loads return earlier and don't emit.
    emit listSettled();
}

// Only sends the request, with today as both start and end. The result is drawn when the holder
// emits changed and renderOverview runs.
void ExpensesScreen::loadOverview()
{
    if (!m_deps.report)
        return;
    const QString today = Clock::current().nowDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    m_deps.report->loadExpenseReport(today, today, 10);
}

void ExpensesScreen::renderOverview()
{
    // The slot itself stays in place, and its content is thrown away and built again on each
    // change of the holder. Without a report the slot is hidden, so it leaves no gap above the
    // cards.
    auto *slot = static_cast<QVBoxLayout *>(m_overviewSlot->layout());
    ReportWidgets::discardAll(slot);
    const bool held = m_deps.report && m_deps.report->report().has_value();
    m_overviewSlot->setVisible(held);
    if (!held)
        return;
    const ExpenseReport &report = *m_deps.report->report();
    auto *card = ReportWidgets::framedBox(QStringLiteral("expenseOverview"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Expense Overview"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    head->addWidget(title, 1);
    auto *full = ReportWidgets::iconButton(ReportIcons::trendingUp, QStringLiteral("View Full Report"), QStringLiteral("viewFullReport"));
    connect(full, &QPushButton::clicked, this, &ExpensesScreen::openFullReport);
    head->addWidget(full);
    col->addLayout(head);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // The last two numbers are row and column: today and yesterday share the first row, the 7 and
    // 30 day totals the second.
    grid->addWidget(ReportWidgets::periodCard(QStringLiteral("Today"), report.todayTotalExpense, report.todayExpenseCount,
                                              AppColors::primary()), 0, 0);
    grid->addWidget(ReportWidgets::periodCard(QStringLiteral("Yesterday"), report.yesterdayTotalExpense,
                                              report.yesterdayExpenseCount, AppColors::error()), 0, 1);
    grid->addWidget(ReportWidgets::periodCard(QStringLiteral("Last 7 Days"), report.last7DaysTotalExpense,
                                              report.last7DaysExpenseCount, AppColors::warning()), 1, 0);
    grid->addWidget(ReportWidgets::periodCard(QStringLiteral("Last 30 Days"), report.last30DaysTotalExpense,
                                              report.last30DaysExpenseCount, AppColors::success()), 1, 1);
    col->addLayout(grid);
    slot->addWidget(card);
}

// The report screen gets the same report holder as this one, so a load made there also replaces
// what the overview draws. That is why the overview asks for its own range again afterwards.
void ExpensesScreen::openFullReport()
{
    auto *report = new OrderReportScreen(OrderReportScreen::Deps{m_deps.report, nullptr, m_deps.ownerView});
    QPointer<ExpensesScreen> self(this);
    // The overview is loaded again when the report closes: on the next turn,
    // once the report's own widgets (which draw the same holder) are gone.
    connect(report, &QObject::destroyed, this, [self] {
        // The connection has this as its context, so it is dropped if the list screen goes first.
        // The inner check covers a screen destroyed between the report's end and the timer.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->loadOverview();
        });
    });
    ExpenseUi::push(this, report);
}

void ExpensesScreen::showReceipt(const QString &url)
{
    auto *viewer = new ReceiptViewerScreen(url);
    ExpenseUi::push(this, viewer);
}

void ExpensesScreen::openForm(std::optional<Expense> expense)
{
    if (!formOpener())
        return;
    QPointer<ExpensesScreen> self(this);
    // A form closed without saving changes nothing. After a save the held expenses are dropped
    // before loadData runs, so the new query can't be answered from a list that lacks the change.
    formOpener()(this, std::move(expense), [self](bool saved) {
        if (!self || !saved)
            return;
        if (self->m_deps.expenses)
            self->m_deps.expenses->clearExpensesCache();
        self->loadData(true);
        self->reloadOverview();
    });
}

void ExpensesScreen::renderContent()
{
    // Checked on each pass because an opener may be installed after the screen was built.
    m_addButton->setVisible(static_cast<bool>(formOpener()));
    m_itemsButton->setVisible(static_cast<bool>(itemsOpener()));
    // Returns before the cards are touched, so during a load the old ones stay in place on the
    // hidden list page.
    if (m_loading) {
        m_stack->setCurrentIndex(kLoading);
        return;
    }
    if (m_error) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentIndex(kError);
        return;
    }
    // The count must go back to 0 together with the cards, since buildMoreCards uses it as the
    // index of the next expense to add.
    ReportWidgets::discardAll(m_cardsColumn);
    m_builtCards = 0;
    if (m_expenses.isEmpty()) {
        auto *empty = ReportWidgets::messageView(AppIcons::receipt, ThemeTextRole::Secondary,
                                                 QStringLiteral("No expenses found"),
                                                 QStringLiteral("Add your first expense to get started"));
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        m_cardsColumn->addWidget(empty);
    } else {
        buildMoreCards();
    }
    m_stack->setCurrentIndex(kList);
}

void ExpensesScreen::buildMoreCards()
{
    // Cards are built a batch at a time, as the list is scrolled near its end.
    const int until = std::min<int>(m_expenses.size(), m_builtCards + kCardsPerBatch);
    // With 60 expenses, three calls bring the count to 25, 50 and 60. A further call finds until
    // equal to m_builtCards and adds nothing, so scrolling at the end does no harm.
    for (; m_builtCards < until; ++m_builtCards)
        m_cardsColumn->addWidget(buildCard(m_expenses[m_builtCards]));
}

// Builds one card: item name, optional description and amount badge on top, then a line with date,
// payment mode, optional vendor and receipt. The card has no parent until the caller adds it to
// m_cardsColumn's layout.
QWidget *ExpensesScreen::buildCard(const Expense &expense)
{
    auto *card = new ClickableCard;
    card->setObjectName(QStringLiteral("expenseCard"));
    card->setProperty("card", true);
    if (formOpener()) {
        card->setCursor(Qt::PointingHandCursor);
        QPointer<ExpensesScreen> self(this);
        // The expense is captured by value, because the reference points into m_expenses, which a
        // later load replaces while the form may still be using it.
        card->onClick = [self, expense] {
            if (self)
                self->openForm(expense);
        };
    }
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new QLabel(expense.itemName);
    name->setObjectName(QStringLiteral("itemName"));
    AppTextStyles::body().withWeight(700).withThemeColor(ThemeTextRole::Primary).applyTo(name);
    names->addWidget(name);
    // A description that is set but empty counts as missing, so no blank row appears. Vendor and
    // receipt are treated the same way below.
    if (expense.description && !expense.description->isEmpty()) {
        auto *d = new QLabel;
        d->setObjectName(QStringLiteral("description"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(d);
        d->setWordWrap(true);
        // Limits the text to two lines plus 2 pixels: a line spacing of 16 gives 34. The metrics
        // come from the label's font at this moment, so the style has to be applied first.
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        d->setText(*expense.description);
        names->addWidget(d);
    }
    top->addLayout(names, 1);
    auto *badge = new QLabel(badgeText(expense));
    badge->setObjectName(QStringLiteral("amountBadge"));
    AppTextStyles::caption().withWeight(700).withColor(AppColors::primary()).applyTo(badge);
    auto *badgeFrame = new QFrame;
    badgeFrame->setProperty("tint", true);
    auto *bl = new QHBoxLayout(badgeFrame);
    bl->setContentsMargins(8, 4, 8, 4);
    bl->addWidget(badge);
    top->addWidget(badgeFrame, 0, Qt::AlignTop);
    col->addLayout(top);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    const ThemeColor secondary = ThemeTextRole::Secondary;
    meta->addWidget(ReportWidgets::iconLabel(ReportIcons::dateRange, 14, secondary));
    auto *date = new QLabel(shortDate(expense));
    date->setObjectName(QStringLiteral("expenseDate"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(date);
    meta->addWidget(date);
    meta->addSpacing(8);
    meta->addWidget(ReportWidgets::iconLabel(ReportIcons::wallet, 14, secondary));
    auto *mode = new QLabel(expense.paymentModeDisplay);
    mode->setObjectName(QStringLiteral("paymentMode"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(mode);
    meta->addWidget(mode);
    if (expense.vendor && !expense.vendor->isEmpty()) {
        meta->addSpacing(8);
        meta->addWidget(ReportWidgets::iconLabel(ReportIcons::store, 14, secondary));
        auto *vendor = new QLabel;
        vendor->setObjectName(QStringLiteral("vendor"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(vendor);
        // Cuts the name with an ellipsis at 180 pixels, so a long vendor can't push the receipt
        // out of the row. The tooltip still has the full name.
        vendor->setText(vendor->fontMetrics().elidedText(*expense.vendor, Qt::ElideRight, 180));
        vendor->setToolTip(*expense.vendor);
        meta->addWidget(vendor);
    }
    // Takes up the spare width, which puts the thumbnail at the right edge.
    meta->addStretch(1);
    if (expense.receiptImage && !expense.receiptImage->isEmpty()) {
        auto *thumb = new ClickableImage;
        thumb->setObjectName(QStringLiteral("receiptThumbnail"));
        thumb->setFixedSize(50, 50);
        thumb->setFit(NetworkImage::Fit::Cover);
        thumb->setCornerRadius(8);
        thumb->setUrl(*expense.receiptImage);
        thumb->setCursor(Qt::PointingHandCursor);
        const QString url = *expense.receiptImage;
        QPointer<ExpensesScreen> self(this);
        // Holds its own copy of the address, so it doesn't depend on the expense still being in
        // the list when the image is clicked.
        thumb->onClick = [self, url] {
            if (self)
                self->showReceipt(url);
        };
        meta->addWidget(thumb);
    }
    col->addLayout(meta);
    return card;
}

}  // namespace quorvel

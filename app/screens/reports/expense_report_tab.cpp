/*
 * Shows an expense report as one of four stacked pages: loading, error, empty or content. The
 * constructor builds the three fixed pages and a bare scroll area, then connects render() to the
 * provider's changed signal and calls it once. render() chooses the page from the provider's
 * current state and keeps no data of its own beyond the view it chose. When there are expenses to
 * show, it has buildContent() make the whole page anew instead of updating the old labels.
 */
#include "app/screens/reports/expense_report_tab.h"

#include "app/providers/expense_report_provider.h"
#include "app/screens/reports/report_rules.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/money.h"
#include "app/screens/reports/report_icons.h"
#include "app/widgets/app_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// Indexes into m_stack. The constructor has to add the pages in exactly this order, since render()
// selects them by number.
enum Page { kLoading = 0, kError = 1, kEmpty = 2, kContent = 3 };
}  // namespace

ExpenseReportTab::ExpenseReportTab(ExpenseReportProvider *provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("expenseReportTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack);

    m_stack->addWidget(ReportWidgets::loadingView());

    auto *error = ReportWidgets::messageView(AppIcons::error, AppColors::error(),
                                             QStringLiteral("Error loading expense report"), QString());
    // render() writes the provider's error text into this label, so the name has to match the one
    // messageView() gives it.
    m_errorText = error->findChild<QLabel *>(QStringLiteral("messageText"));
    error->setObjectName(QStringLiteral("expenseErrorView"));
    m_stack->addWidget(error);

    auto *empty = ReportWidgets::messageView(ReportIcons::wallet, ThemeTextRole::Secondary,
                                             QStringLiteral("No expenses found"),
                                             QStringLiteral("No expenses found for the selected date range"));
    empty->setObjectName(QStringLiteral("expenseEmptyView"));
    m_stack->addWidget(empty);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("expenseContentScroll"));
    // Lets the page follow the viewport's width and fill its height. The area holds no page until
    // render() first reaches the content branch.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(scroll);

    // The tab also works without a provider: it then stays on the empty page.
    if (m_provider)
        connect(m_provider, &ExpenseReportProvider::changed, this, &ExpenseReportTab::render);
    // Shows what the provider already holds, without waiting for its next signal.
    render();
}

QString ExpenseReportTab::quantityText(double quantity, const QString &unit)
{
    return ReportRules::quantityNumber(quantity) + QLatin1Char(' ') + unit;
}

// Reads only the date part, so the time of day cannot move the expense to another day. The C
// locale keeps English month names on any system: "2024-03-05" becomes "Mar 05, 2024".
QString ExpenseReportTab::dateText(const Expense &expense)
{
    const QDate date = QDate::fromString(expense.expenseDate.datePart(), QStringLiteral("yyyy-MM-dd"));
    return QLocale::c().toString(date, QStringLiteral("MMM dd, yyyy"));
}

void ExpenseReportTab::render()
{
    ExpenseReportProvider *p = m_provider;
    const bool held = p && p->report().has_value();
    // The loading page is for the first load only. With a report already held this branch is
    // skipped, so a reload leaves the earlier figures on screen.
    if (p && p->isLoading() && !held) {
        m_view = View::Loading;
        m_stack->setCurrentIndex(kLoading);
    } else if (p && p->error()) {
        // An error takes precedence over a held report, so the earlier figures are hidden while it
        // is set.
        m_view = View::Error;
        m_errorText->setText(*p->error());
        m_stack->setCurrentIndex(kError);
    } else if (!held || p->expenses().isEmpty()) {
        // Reached without a provider, without a report, or with a report that has no expenses. The
        // condition tests held first, which proves the provider is there before its expenses are
        // read.
        m_view = View::Empty;
        m_stack->setCurrentIndex(kEmpty);
    } else {
        m_view = View::Content;
        // The cast relies on the constructor having added the scroll area as the page at this
        // index.
        auto *scroll = static_cast<QScrollArea *>(m_stack->widget(kContent));
        // setWidget() deletes the old page, so the scroll position is read before the exchange and
        // handed to the scroll bar after it.
        const int scrolled = scroll->verticalScrollBar() ? scroll->verticalScrollBar()->value() : 0;
        scroll->setWidget(buildContent());
        scroll->verticalScrollBar()->setValue(scrolled);
        m_stack->setCurrentIndex(kContent);
    }
}

// Needs a provider that holds a report, which render() has checked before it calls this. The page
// is returned without a parent and the scroll area takes ownership of it.
QWidget *ExpenseReportTab::buildContent()
{
    const ExpenseReport &report = *m_provider->report();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("expenseContent"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    auto *summary = ReportWidgets::framedBox(QStringLiteral("expenseSummary"));
    auto *sl = new QVBoxLayout(summary);
    sl->setContentsMargins(16, 16, 16, 16);
    sl->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("Expense Summary"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(heading);
    sl->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    struct Card {
        const char *caption;
        double total;
        int64_t count;
        QColor color;
    };
    // The period figures are fields of the report, not sums over the expenses listed below, so
    // they need not add up to that list.
    const Card cards[] = {
        {"Today", report.todayTotalExpense, report.todayExpenseCount, AppColors::primary()},
        {"Yesterday", report.yesterdayTotalExpense, report.yesterdayExpenseCount, AppColors::error()},
        {"Last 7 Days", report.last7DaysTotalExpense, report.last7DaysExpenseCount, AppColors::warning()},
        {"Last 30 Days", report.last30DaysTotalExpense, report.last30DaysExpenseCount, AppColors::success()},
    };
    // Fills two columns row by row: index 2, "Last 7 Days", goes to row 1, column 0. The bound has
    // to match the number of cards.
    for (int i = 0; i < 4; ++i) {
        const Card &c = cards[i];
        grid->addWidget(ReportWidgets::periodCard(QString::fromLatin1(c.caption), c.total, c.count, c.color), i / 2,
                        i % 2);
    }
    sl->addLayout(grid);
    auto *totalBar = new QFrame;
    totalBar->setObjectName(QStringLiteral("selectedRangeTotal"));
    totalBar->setProperty("tint", true);
    auto *tl = new QHBoxLayout(totalBar);
    tl->setContentsMargins(12, 10, 12, 10);
    auto *caption = new QLabel(QStringLiteral("Selected Range Total"));
    AppTextStyles::body().withWeight(600).withThemeColor(ThemeTextRole::Primary).applyTo(caption);
    auto *value = new QLabel(ReportRules::money(report.selectedRangeTotalExpense()));
    value->setObjectName(QStringLiteral("selectedRangeTotalValue"));
    AppTextStyles::heading4().withColor(AppColors::primary()).applyTo(value);
    // The caption takes all the spare width, which pushes the total to the right edge.
    tl->addWidget(caption, 1);
    tl->addWidget(value);
    sl->addWidget(totalBar);
    col->addWidget(summary);

    auto *listHeading = new QLabel(QStringLiteral("Expenses (%1)").arg(report.expenses.size()));
    listHeading->setObjectName(QStringLiteral("expenseListHeading"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(listHeading);
    col->addWidget(listHeading);
    // One card for each expense, in the report's order and without a limit.
    for (const Expense &e : report.expenses) {
        auto *card = ReportWidgets::framedBox(QStringLiteral("expenseCard"));
        auto *cl = new QVBoxLayout(card);
        cl->setContentsMargins(12, 12, 12, 12);
        cl->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *names = new QVBoxLayout;
        auto *name = new QLabel(e.itemName);
        name->setObjectName(QStringLiteral("expenseItemName"));
        AppTextStyles::body().withWeight(700).withThemeColor(ThemeTextRole::Primary).applyTo(name);
        auto *qty = new QLabel(quantityText(e.quantity, e.itemMeasurementUnit));
        qty->setObjectName(QStringLiteral("expenseQuantity"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(qty);
        names->addWidget(name);
        names->addWidget(qty);
        top->addLayout(names, 1);
        auto *amount = new QLabel(ReportRules::money(e.amount));
        amount->setObjectName(QStringLiteral("expenseAmount"));
        AppTextStyles::heading4().withColor(AppColors::error()).applyTo(amount);
        // Aligned to the top so that the amount stays level with the item name and not with the
        // middle of the name and quantity.
        top->addWidget(amount, 0, Qt::AlignTop);
        cl->addLayout(top);
        // A missing and an empty description are treated alike: no label is added, so the card
        // shows no blank line.
        if (e.description && !e.description->isEmpty()) {
            auto *d = new QLabel(*e.description);
            d->setObjectName(QStringLiteral("expenseDescription"));
            // A long description grows downwards instead of forcing the page wider than the
            // viewport.
            d->setWordWrap(true);
            AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(d);
            cl->addWidget(d);
        }
        auto *meta = new QHBoxLayout;
        meta->setSpacing(6);
        meta->addWidget(ReportWidgets::iconLabel(ReportIcons::dateRange, 14, ThemeTextRole::Secondary));
        auto *date = new QLabel(dateText(e));
        date->setObjectName(QStringLiteral("expenseDate"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(date);
        meta->addWidget(date);
        meta->addSpacing(12);
        meta->addWidget(ReportWidgets::iconLabel(ReportIcons::wallet, 14, ThemeTextRole::Secondary));
        auto *mode = new QLabel(e.paymentModeDisplay);
        mode->setObjectName(QStringLiteral("expensePaymentMode"));
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(mode);
        meta->addWidget(mode);
        meta->addStretch(1);
        cl->addLayout(meta);
        col->addWidget(card);
    }
    // Takes up the height left over when the list is short, so the cards stay at the top and are
    // not stretched.
    col->addStretch(1);
    return page;
}

}  // namespace quorvel

/*
 * Shows the provider's expense items as clickable cards, with a search field, a reload button and
 * a button for a new item. The provider owns the data: loads are started here, and its changed
 * signal leads back to render(), which picks one of four pages and rebuilds the cards. The search
 * text is sent with each reload and also applied locally, so the cards narrow before the answer
 * arrives. Cards and the add button open the item form, and a successful save there starts another
 * reload.
 */
#include "app/screens/expenses/expense_items_screen.h"

#include "app/api/failure_text.h"
#include "app/app_scope.h"
#include "app/providers/expense_provider.h"
#include "app/root_view.h"
#include "app/screens/expenses/expense_item_form_screen.h"
#include "app/screens/expenses/expense_ui.h"
#include "app/screens/reports/report_icons.h"
#include "app/screens/reports/report_widgets.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/snack_bar_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kRulerGlyph = 0xe41c;     // straighten
constexpr char16_t kCategoryGlyph = 0xe574;  // category
// Page numbers in the stack. They must follow the order in which the constructor adds the widgets:
// loading, error, list, empty.
enum Page { kLoading = 0, kError = 1, kList = 2, kEmpty = 3 };
}  // namespace

ExpenseItemsScreen::ExpenseItemsScreen(ExpenseProvider *expenses, QWidget *parent)
    : QWidget(parent), m_expenses(expenses)
{
    setObjectName(QStringLiteral("ExpenseItemsScreen"));
    // Lets the screen take keyboard focus, which the F5 handling in keyPressEvent() depends on.
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *refresh = ReportWidgets::iconButton(AppIcons::refresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"));
    connect(refresh, &QPushButton::clicked, this, &ExpenseItemsScreen::reload);
    col->addWidget(ReportWidgets::appBar(this, QStringLiteral("Expense Items"), QStringLiteral("Back"), {}, {refresh}));

    // searchBox() fills in m_searchField, so the connection below can only be made after this
    // call.
    col->addWidget(ReportWidgets::searchBox(QStringLiteral("Search expense items"), QStringLiteral("Search by name"), m_searchField));
    connect(m_searchField, &QLineEdit::textEdited, this, &ExpenseItemsScreen::setSearchText);

    m_stack = new QStackedWidget;
    m_stack->addWidget(ReportWidgets::loadingView());
    // The texts start empty because render() writes the provider's error into the label found by
    // name on the next line. That label must exist in the view, as render() uses the pointer
    // without a check.
    auto *error = ReportWidgets::retryView(QString(), QString(), this, [this] { reload(); });
    m_errorText = error->findChild<QLabel *>(QStringLiteral("messageText"));
    m_stack->addWidget(error);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *outer = new QVBoxLayout(list);
    outer->setContentsMargins(16, 8, 16, 80);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    outer->addLayout(m_cards);
    outer->addStretch(1);
    scroll->setWidget(list);
    m_stack->addWidget(scroll);
    auto *empty = ReportWidgets::messageView(ReportIcons::inventory, ThemeTextRole::Secondary,
                                             QStringLiteral("No expense items found"),
                                             QStringLiteral("Add your first expense item to get started"));
    empty->setObjectName(QStringLiteral("itemsEmpty"));
    m_stack->addWidget(empty);
    col->addWidget(m_stack, 1);

    auto *add = ReportWidgets::addButton(this, QStringLiteral("Add Expense Item"), QStringLiteral("addItemButton"));
    // -1 is outside the list, so openForm() passes no item and the form creates one.
    connect(add, &QPushButton::clicked, this, [this] { openForm(-1); });

    if (m_expenses)
        connect(m_expenses, &ExpenseProvider::changed, this, &ExpenseItemsScreen::render);
    // Draws the current state at once, since the provider may already hold items and send no
    // signal. It must stay last, as it uses the stack, the error label and the card layout built
    // above.
    render();
}

ExpenseItemsScreen::~ExpenseItemsScreen() = default;

// Without a root view the provider stays null. The screen still opens, but shows the empty page
// and loads nothing.
void ExpenseItemsScreen::open(QWidget *from)
{
    ExpenseProvider *expenses = nullptr;
    if (RootView *root = RootView::current())
        expenses = &root->scope().get<ExpenseProvider>();
    auto *screen = new ExpenseItemsScreen(expenses);
    ExpenseUi::push(from, screen);
}

SnackBarHost *ExpenseItemsScreen::snackBars()
{
    return SnackBarHost::ofOrOwn(this, m_ownSnackBars);
}

// A widget can be shown many times, for instance when it is uncovered again; m_started limits the
// initial load to the first time. The zero timer puts the load off until control is back in the
// event loop, after the show event has been handled.
void ExpenseItemsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<ExpenseItemsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_expenses)
            self->m_expenses->loadExpenseItems();
    });
}

void ExpenseItemsScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Matches any part of the name without regard to case, and blanks in the search count: "oil" finds
// "Olive Oil" and "Oil", but " oil" finds only the first. render() repeats this test for its
// cards, so the two must change together; otherwise the list page could come up with no cards.
QStringList ExpenseItemsScreen::shownNames() const
{
    QStringList names;
    if (!m_expenses)
        return names;
    const QString needle = m_search.toLower();
    for (const ExpenseItem &item : m_expenses->expenseItems())
        if (needle.isEmpty() || item.name.toLower().contains(needle))
            names << item.name;
    return names;
}

void ExpenseItemsScreen::setSearchText(const QString &text)
{
    m_search = text;
    // Keeps the field in step when the text is set from code. setText() doesn't emit textEdited,
    // so this cannot call back into setSearchText().
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    // Filters the items already held right away; the reload then asks the back end with the new
    // text.
    render();
    reload();
}

void ExpenseItemsScreen::reload()
{
    loadData();
}

QCoro::Task<void> ExpenseItemsScreen::loadData()
{
    // The screen or the provider may be destroyed during the wait, so both are held through
    // guarded pointers that live in the coroutine's frame.
    QPointer<ExpenseItemsScreen> self(this);
    QPointer<ExpenseProvider> expenses = m_expenses;
    if (!expenses)
        co_return;
    try {
        // Nothing follows on success, because the redraw comes through the provider's changed
        // signal.
        co_await expenses->loadExpenseItems(true, m_search);
    } catch (...) {
        // reload() drops the task, so a failure has to be reported here or it would go unnoticed.
        // A screen that is gone gets no message.
        if (self) {
            SnackBar bar;
            bar.message = QStringLiteral("Error loading expense items: ") + failure_text::textOf(std::current_exception());
            bar.background = AppColors::error();
            self->snackBars()->show(bar);
        }
    }
}

// Chooses the page in a fixed order: loading, error, empty, list. The first two apply only while
// the provider holds no items at all, so a reload or a failed one keeps existing cards in view.
// The empty page also covers a search with no match and a null provider.
void ExpenseItemsScreen::render()
{
    const bool empty = !m_expenses || m_expenses->expenseItems().isEmpty();
    const QStringList names = shownNames();
    if (m_expenses && m_expenses->isLoadingItems() && empty) {
        m_view = View::Loading;
        m_stack->setCurrentIndex(kLoading);
        return;
    }
    if (m_expenses && m_expenses->itemsError() && empty) {
        m_view = View::Error;
        m_errorText->setText(*m_expenses->itemsError());
        m_stack->setCurrentIndex(kError);
        return;
    }
    if (names.isEmpty()) {
        m_view = View::Empty;
        m_stack->setCurrentIndex(kEmpty);
        return;
    }
    m_view = View::List;
    // Old cards are cleared first, or every redraw would add a second set. m_expenses cannot be
    // null from here on, since a null provider gives no names and has already returned.
    ReportWidgets::discardAll(m_cards);
    const auto &items = m_expenses->expenseItems();
    const QString needle = m_search.toLower();
    // The index counts the unfiltered list, because openForm() looks the item up there. With Oil,
    // Salt and Soil and the search "oil", the two cards carry 0 and 2, not 0 and 1.
    for (int i = 0; i < items.size(); ++i) {
        const ExpenseItem &item = items[i];
        if (!needle.isEmpty() && !item.name.toLower().contains(needle))
            continue;
        auto *card = new QPushButton;
        card->setObjectName(QStringLiteral("itemCard"));
        card->setProperty("dashboardCard", true);
        card->setMinimumHeight(64);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        auto *square = new QLabel;
        square->setFixedSize(40, 40);
        square->setAlignment(Qt::AlignCenter);
        square->setPixmap(AppIcons::pixmap(ReportIcons::inventory, 22, AppColors::primary()));
        square->setProperty("tint", true);
        square->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(square);
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(item.name);
        name->setObjectName(QStringLiteral("itemName"));
        AppTextStyles::body().withWeight(700).withThemeColor(ThemeTextRole::Primary).applyTo(name);
        // The unit with a ruler, and the category, when there is one, with its symbol.
        auto *details = new QHBoxLayout;
        details->setSpacing(4);
        auto detail = [&](char16_t glyph, const QString &text, const QString &objectName) {
            QLabel *icon = ReportWidgets::iconLabel(glyph, 14, ThemeTextRole::Secondary);
            auto *label = new QLabel(text);
            label->setObjectName(objectName);
            AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(label);
            for (QLabel *l : {icon, label}) {
                // The labels lie on top of the button, so they let mouse events through and a
                // click on the text still presses the card.
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
                details->addWidget(l);
            }
        };
        detail(kRulerGlyph, item.measurementUnit, QStringLiteral("itemUnit"));
        if (item.categoryName && !item.categoryName->isEmpty()) {
            details->addSpacing(8);
            detail(kCategoryGlyph, *item.categoryName, QStringLiteral("itemCategory"));
        }
        details->addStretch(1);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        texts->addLayout(details);
        row->addLayout(texts, 1);
        row->addWidget(ReportWidgets::iconLabel(AppIcons::chevronRight, 20, ThemeTextRole::Secondary));
        connect(card, &QPushButton::clicked, this, [this, i] { openForm(i); });
        m_cards->addWidget(card);
    }
    m_stack->setCurrentIndex(kList);
}

// Any index outside the current list, not just -1, opens the form for a new item. The item is
// copied out of the list, so a later reload doesn't alter what the form was given.
void ExpenseItemsScreen::openForm(int index)
{
    std::optional<ExpenseItem> item;
    if (m_expenses && index >= 0 && index < m_expenses->expenseItems().size())
        item = m_expenses->expenseItems()[index];
    auto *form = new ExpenseItemFormScreen(m_expenses, item);
    QPointer<ExpenseItemsScreen> self(this);
    // Only a successful save triggers a reload; leaving the form without saving keeps the list as
    // it is.
    connect(form, &ExpenseItemFormScreen::finished, this, [self](bool saved) {
        if (self && saved)
            self->reload();
    });
    ExpenseUi::push(this, form);
    emit formOpened(form);
}

}  // namespace quorvel

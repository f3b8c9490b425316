#pragma once

#include "app/models/expense.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class ExpenseProvider;
class ExpenseReportProvider;
class SnackBarHost;

// The expense book: search, filters (item, payment mode, dates), an overview
// of recent spending and the expenses as cards built as they scroll into
// view. Only the latest load is shown: answers of superseded filters are
// dropped, and the held list of the holder is reused only for equal filters.
class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        ExpenseProvider *expenses = nullptr;
        ExpenseReportProvider *report = nullptr;
        bool ownerView = true;  // passed on to the full report
    };
    enum class View { Loading, Error, List };

    // Opens the expense form (none: a new expense) and calls back with true
    // after a save. The form is installed by the expenses area's install();
    // without it the add button and the cards' edit action are hidden.
    using FormOpener = std::function<void(QWidget *from, std::optional<Expense> expense,
                                          std::function<void(bool saved)> onClosed)>;
    // Opens the expense items screen; without it its action is hidden.
    using ItemsOpener = std::function<void(QWidget *from)>;
    static void setFormOpener(FormOpener opener);
    static void setItemsOpener(ItemsOpener opener);

    // Reaches the holders through the root view.
    explicit ExpensesScreen(QWidget *parent = nullptr);
    ExpensesScreen(Deps deps, QWidget *parent = nullptr);
    ~ExpensesScreen() override;

    View view() const;
    const QList<Expense> &shownExpenses() const { return m_expenses; }
    int builtCards() const { return m_builtCards; }
    bool filterPanelShown() const { return m_filtersShown; }
    SnackBarHost *snackBars();

    // The controls' actions (the tests call them as the widgets do).
    void setSearchText(const QString &text);
    void setItemFilter(std::optional<int64_t> itemId);
    void setPaymentModeFilter(std::optional<QString> code);
    void setDateRange(const QDate &start, const QDate &end);
    void clearFilters();
    void toggleFilters();
    void refresh();  // the desktop's pull-to-refresh: reloads the list only
    void openFullReport();
    void openForm(std::optional<Expense> expense);
    // Opens the receipt picture full-screen.
    void showReceipt(const QString &url);

    // "2.5kg, ₹150.00"
    static QString badgeText(const Expense &expense);
    // "5/3/2025"
    static QString shortDate(const QDate &date);
    static QString shortDate(const Expense &expense);

signals:
    // A list load ended (applied, or failed).
    void listSettled();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> loadData(bool forceRefresh);
    void loadOverview();
    // Loads the overview again, not from the held report.
    void reloadOverview();
    void rebuildItemFilter();
    void renderFilters();
    void renderContent();
    void renderOverview();
    void buildMoreCards();
    QWidget *buildCard(const Expense &expense);

    Deps m_deps;
    bool m_started = false;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<Expense> m_expenses;
    uint64_t m_loadGeneration = 0;

    QString m_search;
    std::optional<int64_t> m_itemId;
    std::optional<QString> m_paymentMode;
    std::optional<QDate> m_startDate;
    std::optional<QDate> m_endDate;
    bool m_filtersShown = false;

    QLineEdit *m_searchField = nullptr;
    QPushButton *m_filterToggle = nullptr;
    QPushButton *m_itemsButton = nullptr;
    QFrame *m_filterPanel = nullptr;
    QComboBox *m_itemCombo = nullptr;
    QComboBox *m_modeCombo = nullptr;
    QPushButton *m_dateTile = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_errorText = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_overviewSlot = nullptr;
    QWidget *m_cardsHost = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    int m_builtCards = 0;
    QPushButton *m_addButton = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel

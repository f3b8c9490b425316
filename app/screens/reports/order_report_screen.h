#pragma once

#include "app/models/order.h"
#include "app/screens/reports/report_rules.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace quorvel {

class ExpenseReportProvider;
class ExpenseReportTab;
class OrganizationProvider;
class RevenueChart;
class SnackBarHost;

// Analytics & Reports: one date range of at most 30 whole days over two tabs.
// "Orders" shows the orders report of the range (placed orders left out): the
// figures and the daily revenue chart over every order of the range (all pages
// are fetched for them), and the list page by page as the back end pages it.
// "Expenses" shows the expense report of the same range. Only the latest load
// is applied: a reply of a superseded load is dropped. A user who is not the
// owner sees the Expenses tab only.
class OrderReportScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        ExpenseReportProvider *expenseReport = nullptr;
        OrganizationProvider *organization = nullptr;  // the name on the PDF; none: "Restaurant"
        bool ownerView = true;
    };

    enum class Tab { Orders = 0, Expenses = 1 };
    enum class OrdersView { Loading, Error, Orders, Empty };

    // Reaches the holders through the root view; the owner view follows the
    // stored role.
    explicit OrderReportScreen(QWidget *parent = nullptr);
    OrderReportScreen(Deps deps, QWidget *parent = nullptr);
    ~OrderReportScreen() override;

    // State, for tests and screenshots.
    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    Tab currentTab() const { return m_tab; }
    bool ordersTabAvailable() const { return m_deps.ownerView; }
    OrdersView ordersView() const;
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    const std::vector<Order> &pageOrders() const { return m_pageOrders; }
    const std::vector<Order> &rangeOrders() const { return m_rangeOrders; }
    ReportRules::Summary summary() const { return m_summary; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    bool hasNext() const { return m_hasNext; }
    bool hasPrevious() const { return m_hasPrevious; }
    QString sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    RevenueChart *chart() const { return m_chart; }
    ExpenseReportTab *expenseTab() const { return m_expenseTab; }
    SnackBarHost *snackBars();
    // Replies of superseded loads that arrived and were dropped.
    int droppedReplies() const { return m_droppedReplies; }

    // The actions of the screen's controls.
    void selectTab(Tab tab);
    void setQuickDateRange(const QString &key);
    // A range picked in the date picker (00:00 of both days).
    void applyPickedRange(const QDate &start, const QDate &end);
    void selectDateRange();
    void refresh();
    void goToPage(int page);
    void chooseSortKey(const QString &key);
    void showSortOptions();
    void downloadReport();

signals:
    // A load of the Orders tab ended (applied, failed or refused).
    void ordersSettled();
    void pdfSaved(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool validateDateRange();
    QCoro::Task<void> loadReport(int page, bool reuseRange);
    QCoro::Task<void> loadExpenseReport();
    QCoro::Task<void> generatePdf();
    void loadCurrentTab();
    // True (counting the reply as dropped) when a newer load started after
    // the one numbered `generation`.
    bool superseded(uint64_t generation);
    void applySorting();
    void warn(const QString &message);
    void renderHeader();
    void renderRangeBar();
    void renderOrders();
    QWidget *buildFigures();
    QWidget *buildPageBar();

    Deps m_deps;
    QDateTime m_start;
    QDateTime m_end;
    Tab m_tab = Tab::Orders;
    QString m_sortKey = QStringLiteral("created_at");
    bool m_ascending = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::vector<Order> m_pageOrders;
    std::vector<Order> m_rangeOrders;
    QString m_rangeKey;  // "start/end" of m_rangeOrders; empty when none is held
    ReportRules::Summary m_summary;
    int m_currentPage = 1;
    int m_totalPages = 1;
    bool m_hasNext = false;
    bool m_hasPrevious = false;
    uint64_t m_loadGeneration = 0;
    int m_droppedReplies = 0;
    bool m_expensesLoadedOnce = false;
    bool m_generating = false;

    QTabBar *m_tabBar = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_sortButton = nullptr;
    QWidget *m_rangeBar = nullptr;
    bool m_rangeBarWide = false;
    QStackedWidget *m_pages = nullptr;
    QScrollArea *m_ordersScroll = nullptr;
    QVBoxLayout *m_ordersColumn = nullptr;
    RevenueChart *m_chart = nullptr;
    QWidget *m_ordersBody = nullptr;
    ExpenseReportTab *m_expenseTab = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel

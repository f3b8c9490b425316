#pragma once

#include "app/models/expense.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;
class QLabel;

namespace quorvel {

class ExpenseReportProvider;

// The "Expenses" tab of the analytics screen: the expense report of the
// screen's range, as ExpenseReportProvider holds it, redrawn whenever the
// holder notifies. Loading is the screen's business.
class ExpenseReportTab : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, Content };

    explicit ExpenseReportTab(ExpenseReportProvider *provider, QWidget *parent = nullptr);

    View view() const { return m_view; }

    // "2.0 kg": at least one decimal, a blank, the unit.
    static QString quantityText(double quantity, const QString &unit);
    // "Mar 05, 2025"
    static QString dateText(const Expense &expense);

private:
    void render();
    QWidget *buildContent();

    QPointer<ExpenseReportProvider> m_provider;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_content = nullptr;
    View m_view = View::Empty;
};

}  // namespace quorvel

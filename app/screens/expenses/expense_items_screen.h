#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QLabel;

namespace quorvel {

class ExpenseProvider;
class SnackBarHost;

// The restaurant's expense items: searched on the back end at every change of
// the search text (only the latest answer is kept) and filtered here by name;
// a card opens the item's form, the add button a new one.
class ExpenseItemsScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, List, Empty };

    explicit ExpenseItemsScreen(ExpenseProvider *expenses, QWidget *parent = nullptr);
    ~ExpenseItemsScreen() override;

    // Pushes the screen over `from`'s navigator with the root view's holder.
    static void open(QWidget *from);

    View view() const { return m_view; }
    QStringList shownNames() const;
    void setSearchText(const QString &text);
    void openForm(int index);  // -1: a new item
    void reload();
    SnackBarHost *snackBars();

signals:
    void formOpened(QWidget *form);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> loadData();
    void render();

    QPointer<ExpenseProvider> m_expenses;
    QString m_search;
    bool m_started = false;
    View m_view = View::Loading;
    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_errorText = nullptr;
    QVBoxLayout *m_cards = nullptr;
    SnackBarHost *m_ownSnackBars = nullptr;
};

}  // namespace quorvel

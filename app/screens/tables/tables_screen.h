#pragma once

#include "app/models/table.h"
#include "app/screens/main_screen.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace quorvel {

class OrderProvider;
class TableCard;
class TableProvider;

// The Tables tab: counts of the tables by state and a grid with one card per
// table (the owner table left out), leading to the table's order on the
// Orders tab or to a bill on the Menu tab; owners add and edit tables here.
// Everything shown is derived from the table holder each time it changes.
class TablesScreen : public QWidget {
    Q_OBJECT
public:
    // `isOwner` and `organizationSlug` are read at each build (the stored
    // preferences when none are given).
    struct Context {
        TableProvider *tables = nullptr;
        OrderProvider *orders = nullptr;
        std::function<bool()> isOwner;
        std::function<std::optional<QString>()> organizationSlug;
    };

    TablesScreen(Context context, TabArgs args, QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_addButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *retryButton() const { return m_retryButton; }
    const std::vector<TableCard *> &cards() const { return m_cards; }
    // "Total", "Available", "Occupied", "Reserved" counts as shown.
    QStringList statTexts() const;
    bool isShowingLoading() const;
    bool isShowingError() const;
    bool isShowingEmpty() const;
    QString errorText() const;
    int columns() const { return m_columns; }

    QCoro::Task<void> refreshTables();
    void showAddTableDialog();
    void showUpdateTableDialog(const Table &table);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void layoutGrid();

    Context m_context;
    TabArgs m_args;
    bool m_started = false;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retryButton = nullptr;
    QWidget *m_contentView = nullptr;
    std::vector<QLabel *> m_statCounts;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_emptyView = nullptr;
    std::vector<TableCard *> m_cards;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    int m_columns = 2;
};

}  // namespace quorvel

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
    // The cards built now, in the grid's order: only those of tables within
    // kBuildMargin of the visible part of the grid are.
    const std::vector<TableCard *> &cards() const { return m_cards; }
    // The tables the grid lists (built or not).
    int listedCount() const { return static_cast<int>(m_listed.size()); }
    // How far beyond the visible part of the grid cards are built and kept.
    static constexpr int kBuildMargin = 800;
    // "Total", "Available", "Occupied", "Reserved" counts as shown.
    QStringList statTexts() const;
    bool isShowingLoading() const;
    bool isShowingError() const;
    bool isShowingEmpty() const;
    QString errorText() const;
    int columns() const { return m_columns; }
    QScrollArea *scrollArea() const { return m_scroll; }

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
    // Builds the cards of the tables within kBuildMargin of the view and
    // releases those farther away.
    void buildCardsInView();
    // Releases every built card (they are built anew as they come within
    // reach of the view).
    void releaseCards();
    static void releaseCard(TableCard *card);
    QRect tileRect(int index) const;
    TableCard *makeCard(const Table &table);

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
    std::vector<Table> m_listed;
    std::vector<TableCard *> m_slots;  // one per listed table; null while not built
    std::vector<TableCard *> m_cards;  // the built ones, in order
    // What every card was built with; a change of these builds them anew.
    bool m_builtOwner = false;
    std::optional<QString> m_builtSlug;
    bool m_builtNarrow = false;
    int m_tileHeight = 0;
    double m_tileWidth = 0;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    int m_columns = 2;
};

}  // namespace quorvel

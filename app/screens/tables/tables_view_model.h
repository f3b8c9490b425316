#pragma once

#include "app/models/table.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// What the Tables tab shows and where its cards lead, decided from the table
// holder's state and the signed-in role. The widgets only draw the answers.
class TablesViewModel {
public:
    TablesViewModel() = delete;

    enum class Content { Loading, Error, Grid };
    // Loading with no tables yet wins, then a stored error, then the grid.
    static Content contentFor(bool isLoading, bool hasTables, bool hasError);

    // Columns by the width the grid is given: 6 from 1600, 5 from 1300, 4
    // above 900, else 2.
    static int columnsFor(int gridWidth);
    static int tileHeightFor(int gridWidth);
    static double tileWidthFor(int gridWidth, int columns);

    // The tables shown as cards: all but the owner table, in the holder's order.
    static std::vector<Table> listedTables(const std::vector<Table> &tables);
    // A count of the holder's stats (0 when missing).
    static int64_t stat(const std::map<QString, int64_t> &stats, const QString &key);

    // One navigation through the main screen: a tab switch (Orders) or the
    // Menu hand-off, with the ids it passes.
    struct Intent {
        enum class Kind { Tab, Menu } kind = Kind::Tab;
        int tab = 0;
        std::optional<int> tableId;
        std::optional<int> orderId;
        bool operator==(const Intent &) const = default;
    };
    // What each gesture of a card leads to; none where the card offers no such
    // action.
    struct CardWiring {
        std::optional<Intent> onOrderTap;
        std::optional<Intent> onNavigateToMenuWithOrder;
        std::optional<Intent> onPrintOrder;
        std::optional<Intent> onNavigateToMenu;
        bool longPressEdits = false;
    };
    static CardWiring wiringFor(const Table &table, bool isOwner);
};

}  // namespace quorvel

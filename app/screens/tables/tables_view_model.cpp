/*
 * Pure decisions for the Tables tab, computed from plain arguments with no stored state. The
 * column count feeds the tile width, so both must come from the same grid width; each listed
 * table's id and active order then decide where its card leads.
 */
#include "app/screens/tables/tables_view_model.h"

namespace quorvel {

TablesViewModel::Content TablesViewModel::contentFor(bool isLoading, bool hasTables, bool hasError)
{
    // A reload with tables already present skips the loading view, so the grid stays up unless an
    // error is stored.
    if (isLoading && !hasTables)
        return Content::Loading;
    if (hasError)
        return Content::Error;
    return Content::Grid;
}

int TablesViewModel::columnsFor(int gridWidth)
{
    if (gridWidth >= 1600)
        return 6;
    if (gridWidth >= 1300)
        return 5;
    if (gridWidth > 900)
        return 4;
    return 2;
}

int TablesViewModel::tileHeightFor(int gridWidth)
{
    return gridWidth >= 750 ? 270 : 180;
}

double TablesViewModel::tileWidthFor(int gridWidth, int columns)
{
    // Takes off a fixed 32 and 12 per gap between columns: 1300 wide with 5 columns gives (1300 -
    // 32 - 48) / 5 = 244.
    return (gridWidth - 32.0 - (columns - 1) * 12.0) / columns;
}

std::vector<Table> TablesViewModel::listedTables(const std::vector<Table> &tables)
{
    std::vector<Table> out;
    for (const Table &t : tables) {
        if (!t.isOwnerTable())
            out.push_back(t);
    }
    return out;
}

int64_t TablesViewModel::stat(const std::map<QString, int64_t> &stats, const QString &key)
{
    const auto it = stats.find(key);
    return it == stats.end() ? 0 : it->second;
}

TablesViewModel::CardWiring TablesViewModel::wiringFor(const Table &table, bool isOwner)
{
    CardWiring w;
    const int tableId = static_cast<int>(table.id);
    const std::optional<int> orderId = table.activeOrderId ? std::optional<int>(static_cast<int>(*table.activeOrderId))
                                                           : std::nullopt;
    // Orders tab filtered to the table with the order highlighted.
    w.onOrderTap = Intent{Intent::Kind::Tab, 2, tableId, orderId};
    w.longPressEdits = isOwner;
    // Exactly one menu intent is set: with the active order's id, or with the table alone.
    if (orderId) {
        w.onNavigateToMenuWithOrder = Intent{Intent::Kind::Menu, 1, tableId, orderId};
        // Printing happens from the order's card: Orders tab, no table filter.
        w.onPrintOrder = Intent{Intent::Kind::Tab, 2, std::nullopt, orderId};
    } else {
        w.onNavigateToMenu = Intent{Intent::Kind::Menu, 1, tableId, std::nullopt};
    }
    return w;
}

}  // namespace quorvel

// The decisions of the Tables tab: layout by width, what each card offers and
// where it leads, card texts, and the add/edit form's rules.
#include "app/screens/tables/table_card_presenter.h"
#include "app/screens/tables/table_form.h"
#include "app/screens/tables/tables_view_model.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Intent = TablesViewModel::Intent;

namespace {
// Builds a table with four seats. The reserved flag adds one default reservation, which is enough
// to make the list non-empty.
Table table(int64_t id, const QString &number, bool occupied = false, std::optional<int64_t> order = std::nullopt,
            bool reserved = false)
{
    Table t;
    t.id = id;
    t.tableNumber = number;
    t.capacity = 4;
    t.isOccupied = occupied;
    t.activeOrderId = order;
    if (reserved)
        t.upcomingReservations.push_back(TableReservation{});
    return t;
}
}  // namespace

TEST(TablesViewModelTest, ColumnsAndTileHeightFollowTheGridWidth)
{
    struct Case { int width; int columns; int height; };
    // The widths sit on both sides of each step. Columns change at 901, 1300 and 1600, while the
    // height changes separately at 750, so widths from 750 to 900 have tall tiles in two columns.
    for (const Case &c : {Case{600, 2, 180}, Case{749, 2, 180}, Case{750, 2, 270}, Case{900, 2, 270}, Case{901, 4, 270},
                          Case{1299, 4, 270}, Case{1300, 5, 270}, Case{1599, 5, 270}, Case{1600, 6, 270}}) {
        EXPECT_EQ(TablesViewModel::columnsFor(c.width), c.columns) << c.width;
        EXPECT_EQ(TablesViewModel::tileHeightFor(c.width), c.height) << c.width;
    }
    // 1000 - 32 - 36 leaves 932, so each of the four tiles is 233 wide.
    EXPECT_DOUBLE_EQ(TablesViewModel::tileWidthFor(1000, 4), (1000 - 32 - 36) / 4.0);
}

TEST(TablesViewModelTest, LoadingWinsOnlyWithoutTablesThenTheErrorThenTheGrid)
{
    using C = TablesViewModel::Content;
    struct Case { bool loading, hasTables, hasError; C expected; };
    // With tables already there, loading keeps the grid on screen, but an error replaces it. With
    // no tables, loading hides even an error. An empty list that is neither loading nor failed
    // still gives the grid.
    for (const Case &c : {Case{true, false, false, C::Loading}, Case{true, false, true, C::Loading},
                          Case{true, true, false, C::Grid}, Case{true, true, true, C::Error},
                          Case{false, false, true, C::Error}, Case{false, false, false, C::Grid}}) {
        EXPECT_EQ(TablesViewModel::contentFor(c.loading, c.hasTables, c.hasError), c.expected)
            << c.loading << c.hasTables << c.hasError;
    }
}

TEST(TablesViewModelTest, TheOwnerTableIsHiddenInAnyLetterCase)
{
    // "owners" must stay listed, which shows that the whole name is compared and not just its
    // beginning. The tables that remain keep their order.
    const auto listed = TablesViewModel::listedTables({table(1, "OWNER"), table(2, "01"), table(3, "owner"), table(4, "Owner"),
                                                       table(5, "owners")});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, 2);
    EXPECT_EQ(listed[1].id, 5);
}

TEST(TablesViewModelTest, CardsLeadToTheOrderOrToANewBillWithExactIds)
{
    // The last two values of each expected Intent are the table id and the order id. Using 7 and
    // 42 makes a swap of the two fail the test. Printing needs the order alone, so its table id is
    // empty.
    const auto busy = TablesViewModel::wiringFor(table(7, "07", true, 42), true);
    EXPECT_EQ(busy.onOrderTap, (Intent{Intent::Kind::Tab, 2, 7, 42}));
    EXPECT_EQ(busy.onPrintOrder, (Intent{Intent::Kind::Tab, 2, std::nullopt, 42}));
    EXPECT_EQ(busy.onNavigateToMenuWithOrder, (Intent{Intent::Kind::Menu, 1, 7, 42}));
    EXPECT_FALSE(busy.onNavigateToMenu);
    EXPECT_TRUE(busy.longPressEdits);

    // Without an active order the card leads to the menu with the table id only, and there is
    // nothing to print or edit. The second argument decides longPressEdits, true above and false
    // here.
    const auto free = TablesViewModel::wiringFor(table(8, "08"), false);
    EXPECT_EQ(free.onNavigateToMenu, (Intent{Intent::Kind::Menu, 1, 8, std::nullopt}));
    EXPECT_FALSE(free.onPrintOrder);
    EXPECT_FALSE(free.onNavigateToMenuWithOrder);
    EXPECT_FALSE(free.longPressEdits);
}

TEST(TableCardPresenterTest, TheBadgeFollowsOccupancyAndReservationsOnly)
{
    struct Case { Table t; const char *text; QRgb color; };
    // The first case is both occupied and reserved, and occupied wins.
    for (const Case &c : {Case{table(1, "1", true, std::nullopt, true), "OCCUPIED", 0xFFF44336},
                          Case{table(1, "1", true), "OCCUPIED", 0xFFF44336},
                          Case{table(1, "1", false, std::nullopt, true), "RESERVED", 0xFFFF9800},
                          // An active order alone does not change the badge.
                          Case{table(1, "1", false, 5), "AVAILABLE", 0xFF4CAF50}}) {
        EXPECT_EQ(TableCardPresenter::statusText(c.t), QString::fromLatin1(c.text));
        EXPECT_EQ(TableCardPresenter::statusColor(c.t).rgba(), c.color) << c.text;
    }
    EXPECT_EQ(TableCardPresenter::title(table(1, "05")), "Table - 05");
    EXPECT_EQ(TableCardPresenter::seatsText(table(1, "05")), "4 seats");
    Table single = table(2, "06");
    single.capacity = 1;
    EXPECT_EQ(TableCardPresenter::seatsText(single), "1 seat");
}

TEST(TableCardPresenterTest, ThePanelCountsActiveItemsAndShowsWholeRupees)
{
    // Only the status is set, since that is what decides whether the panel counts an item.
    auto item = [](const char *status) {
        OrderItem i;
        i.status = QString::fromLatin1(status);
        return i;
    };
    Order order;
    order.id = 9;
    order.orderNumber = 1042;
    struct Case { std::vector<OrderItem> items; double amount; const char *itemsText; const char *amountText; };
    // Cancelled items are left out in any letter case, so "placed" with "Cancelled" makes 1 item,
    // and the singular word is used. The amount is passed in apart from the items: 249.5 is shown
    // as ₹250. 1e19 is more than a signed 64-bit integer can hold (about 9.2e18), so a dash
    // replaces the figure, as it does for -1e300.
    for (const Case &c : {Case{{}, 0, "0 items", "₹0"},
                          Case{{item("cancelled"), item("CANCELLED")}, 0, "0 items", "₹0"},
                          Case{{item("placed"), item("Cancelled")}, 249.5, "1 item", "₹250"},
                          Case{{item("placed"), item("served")}, 120, "2 items", "₹120"},
                          // An amount from a document beyond any bill: no figure.
                          Case{{item("placed")}, 1e19, "1 item", "₹—"},
                          Case{{item("placed")}, -1e300, "1 item", "₹—"}}) {
        const auto p = TableCardPresenter::panelFor(order, c.items, c.amount);
        EXPECT_EQ(p.orderNumber, "1042");
        EXPECT_EQ(p.itemsText, QString::fromUtf8(c.itemsText));
        EXPECT_EQ(p.amountText, QString::fromUtf8(c.amountText));
    }
    // Not in the cache (no holder): progress, not a made-up panel.
    EXPECT_FALSE(TableCardPresenter::orderPanel(table(1, "1", false, 9), nullptr));
}

TEST(TableFormTest, TheNumberRulePadsOnlyASingleNonZeroDigit)
{
    struct Case { const char *in; const char *out; };
    // Spaces are trimmed first, so " 7 " becomes "7" and then "07". "0" is a single digit but
    // stays as it is, "a" is a single character but no digit, and longer texts are not padded.
    for (const Case &c : {Case{"5", "05"}, Case{"0", "0"}, Case{"05", "05"}, Case{"12", "12"}, Case{"123", "123"},
                          Case{" 7 ", "07"}, Case{"a", "a"}, Case{"A1", "A1"}}) {
        EXPECT_EQ(TableForm::normalizeTableNumber(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(TableFormTest, FieldChecksGiveTheFirstMessageThatApplies)
{
    EXPECT_EQ(TableForm::validateTableNumber(""), QString("Table number is required"));
    EXPECT_EQ(TableForm::validateTableNumber("   "), QString("Table number is required"));
    EXPECT_EQ(TableForm::validateTableNumber("1"), std::nullopt);
    struct Case { const char *in; std::optional<QString> message; };
    const QString range = "Capacity must be between 1 and 50";
    // Texts are trimmed first, so "  " counts as missing while " 4 " passes. 0 and 51 lie just
    // outside the range, 1 and 50 on its ends. The long row of nines overflows a 64-bit integer
    // but is still a whole number, so it gets the range message and not the one for invalid
    // numbers.
    for (const Case &c : {Case{"", "Capacity is required"}, Case{"  ", "Capacity is required"},
                          Case{"abc", "Please enter a valid number"}, Case{"4.5", "Please enter a valid number"},
                          Case{"0", range}, Case{"51", range}, Case{"-3", range}, Case{"99999999999999999999", range},
                          Case{"1", std::nullopt}, Case{"50", std::nullopt}, Case{" 4 ", std::nullopt}, Case{"+4", std::nullopt}}) {
        EXPECT_EQ(TableForm::validateCapacity(QString::fromLatin1(c.in)), c.message) << c.in;
    }
    // With no table to edit, the form starts with a capacity of 4.
    EXPECT_EQ(TableForm::entriesFor(std::nullopt).capacity, "4");
}

TEST(TableFormTest, NoChangeComparesTheTypedNumberAndTreatsMissingAsEmpty)
{
    Table t = table(3, "05");
    t.capacity = 6;
    auto entries = TableForm::entriesFor(t);
    EXPECT_TRUE(TableForm::isUnchanged(t, entries));  // info none vs "", image none vs none
    entries.tableNumber = "5";  // becomes "05" when sent, but the text differs
    EXPECT_FALSE(TableForm::isUnchanged(t, entries));
    entries = TableForm::entriesFor(t);
    // Capacity and info are compared without outer spaces, so " 6 " equals 6 and blank info equals
    // info that was never set.
    entries.capacity = " 6 ";
    entries.tableInfo = "  ";
    EXPECT_TRUE(TableForm::isUnchanged(t, entries));
    // The other fields still match the table, so the new image alone makes the difference.
    entries.tableImage = QString("http://img/1.png");
    EXPECT_FALSE(TableForm::isUnchanged(t, entries));
}

TEST(TableFormTest, AnUpdateClearsWhatTheUserEmptiedAndLeavesOutWhatWasNeverSet)
{
    Table withBoth = table(3, "05");
    withBoth.tableInfo = QString("Window");
    withBoth.tableImage = QString("http://img/1.png");
    auto e = TableForm::entriesFor(withBoth);
    e.tableInfo.clear();
    e.tableImage.reset();
    e.tableNumber = "5";
    // Info and image had values, so emptying them sends empty strings, which differ from nullopt:
    // that would leave the fields out of the update. The typed "5" goes out padded as "05",
    // although isUnchanged compares it as typed.
    EXPECT_EQ(TableForm::updateFor(withBoth, e), (TableForm::Update{"05", 4, QString(""), QString("")}));

    const Table bare = table(4, "06");
    auto f = TableForm::entriesFor(bare);
    f.capacity = "8";
    // Info and image were never set and are still empty, so both stay nullopt. The number is sent
    // although only the capacity changed.
    EXPECT_EQ(TableForm::updateFor(bare, f), (TableForm::Update{"06", 8, std::nullopt, std::nullopt}));
    // Info typed for the first time is sent, trimmed to "Patio".
    f.tableInfo = "  Patio  ";
    EXPECT_EQ(TableForm::updateFor(bare, f).tableInfo, QString("Patio"));
}

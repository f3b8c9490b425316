// The Tables tab of a restaurant with many tables, in the signed-in main
// window at narrow and wide sizes, light and dark: the grid builds the cards
// of the tables within 800 px of what it shows (more as it scrolls, releasing
// those left far behind), drawn for the window's size class, and a change of
// one table renews that table's card alone.
#include "tests/tour/tour_session.h"

#include "app/screens/main_screen.h"
#include "app/screens/tables/table_card.h"
#include "app/screens/tables/tables_screen.h"

#include "app/models/table.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <map>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct WindowSize {
    int width;
    int height;
    bool dark;
};

void PrintTo(const WindowSize &c, std::ostream *out)
{
    *out << c.width << "x" << c.height << (c.dark ? " dark" : " light");
}

constexpr int kAddedTables = 60;

class TablesWindow : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override
    {
        const QString name = QStringLiteral("tables-window-%1x%2-%3")
                                 .arg(GetParam().width)
                                 .arg(GetParam().height)
                                 .arg(GetParam().dark ? QStringLiteral("dark") : QStringLiteral("light"));
        session = std::make_unique<TourSession>(QSize(GetParam().width, GetParam().height), GetParam().dark, name);
        ASSERT_TRUE(session->start()) << session->why().toStdString();
        const HttpResult listed = session->backend().call("GET", QStringLiteral("tables/"), nullptr, session->token());
        ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
        const TestJson existing = listed.json();
        int shown = 0;
        for (const auto &t : existing["results"])
            if (!Table::isOwnerTableNumber(QString::fromStdString(t["table_number"].get<std::string>())))
                ++shown;
        for (int i = 1; i <= kAddedTables; ++i) {
            const HttpResult made = session->backend().call(
                "POST", QStringLiteral("tables/"),
                TestJson{{"table_number", QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()}, {"capacity", 4}},
                session->token());
            ASSERT_EQ(made.status, 201) << made.body.toStdString();
            ids.push_back(made.json()["table"]["id"].get<int64_t>());
        }
        // The cashier opens the Tables tab once the Dashboard's table
        // overview counts every table: the table holder the Dashboard
        // started holds them all before the tab is built.
        shown += kAddedTables;
        ASSERT_TRUE(TourSession::waitFor([&] { return dashboardTotal() == QString::number(shown); }, 30000))
            << "the Dashboard counts " << dashboardTotal().toStdString() << " tables, not " << shown;
        QWidget *item = nullptr;
        for (QWidget *w : session->mainScreen()->findChildren<QWidget *>(QStringLiteral("navItem_Tables")))
            if (w->isVisible())
                item = w;
        ASSERT_NE(item, nullptr);
        session->click(item);
        ASSERT_TRUE(TourSession::waitFor([&] {
            screen = qobject_cast<TablesScreen *>(session->mainScreen()->currentTabScreen());
            return screen && screen->listedCount() >= kAddedTables;
        }, 30000)) << "the tables did not arrive";
        TourSession::settle();
    }
    void TearDown() override { session.reset(); }

    // The "Total" count of the Dashboard's table overview.
    QString dashboardTotal() const
    {
        QWidget *overview = session->mainScreen()->findChild<QWidget *>(QStringLiteral("tableOverview"));
        QWidget *total = overview ? overview->findChild<QWidget *>(QStringLiteral("tableStat")) : nullptr;
        QLabel *count = total ? total->findChild<QLabel *>() : nullptr;
        return count ? count->text() : QString();
    }

    // Every built card is drawn for the window's size class: the QR button
    // is 24 px across in a narrow window, 32 in a wide one.
    void expectCardsDrawnFor(int windowWidth, const char *where)
    {
        SCOPED_TRACE(where);
        const int qrSize = windowWidth <= 900 ? 24 : 32;
        ASSERT_FALSE(screen->cards().empty());
        QStringList drawnOtherwise;
        for (TableCard *card : screen->cards()) {
            ASSERT_NE(card->qrButton(), nullptr);
            if (card->qrButton()->width() != qrSize)
                drawnOtherwise << QStringLiteral("%1 (QR %2 px)").arg(card->table().tableNumber).arg(card->qrButton()->width());
        }
        EXPECT_TRUE(drawnOtherwise.isEmpty()) << "in a window " << windowWidth << " px wide, cards drawn for the other size class: "
                                              << drawnOtherwise.join(QStringLiteral(", ")).toStdString();
    }

    std::map<int64_t, QPointer<TableCard>> builtCards() const
    {
        std::map<int64_t, QPointer<TableCard>> out;
        for (TableCard *c : screen->cards())
            out[c->table().id] = c;
        return out;
    }

    // Changes the capacity of one table at the back end and waits for its
    // card to show it: every other card built before stays as it was.
    void expectOnlyThatCardRenewed(int64_t changed, int capacity)
    {
        const std::map<int64_t, QPointer<TableCard>> before = builtCards();
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(before.count(changed)) << "the table to change has no card";
        const HttpResult patched = session->backend().call("PATCH", QStringLiteral("tables/%1/").arg(changed),
                                                          TestJson{{"capacity", capacity}}, session->token());
        ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
        ASSERT_TRUE(TourSession::waitFor([&] { return cardOf(changed) && cardOf(changed)->table().capacity == capacity; }, 30000))
            << "the change did not reach the card";
        TourSession::settle();
        QStringList lost, renewed;
        for (const auto &[id, card] : before) {
            if (id == changed)
                continue;
            if (card.isNull())
                lost << QString::number(id);
            else if (cardOf(id) != card.data())
                renewed << QString::number(id);
        }
        EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << before.size() - 1
                                    << " other tables lost their cards: " << lost.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(renewed.isEmpty()) << renewed.size() << " other tables got a new card for another table's change: "
                                       << renewed.join(QLatin1Char(' ')).toStdString();
    }

    QScrollBar *bar() const { return screen->scrollArea()->verticalScrollBar(); }
    QWidget *viewport() const { return screen->scrollArea()->viewport(); }

    // Every built card lies within 800 px of the view, every tile that does
    // has its card, and no more are built than that.
    void expectBuiltWithinReach(const char *where)
    {
        SCOPED_TRACE(where);
        const int reachTop = -TablesScreen::kBuildMargin;
        const int reachBottom = viewport()->height() + TablesScreen::kBuildMargin;
        int inReach = 0;
        for (TableCard *card : screen->cards()) {
            const QRect r(card->mapTo(viewport(), QPoint(0, 0)), card->size());
            EXPECT_TRUE(r.bottom() >= reachTop && r.top() <= reachBottom)
                << card->table().tableNumber.toStdString() << " is built " << r.top() << " px from the view's top";
            ++inReach;
        }
        // The tiles within reach, from the grid's rows.
        const int rowStep = screen->cards().size() > size_t(screen->columns())
                                ? screen->cards()[size_t(screen->columns())]->y() - screen->cards()[0]->y()
                                : 0;
        ASSERT_GT(rowStep, 0);
        EXPECT_LE(int(screen->cards().size()), screen->columns() * ((reachBottom - reachTop) / rowStep + 2));
        EXPECT_LT(int(screen->cards().size()), screen->listedCount()) << "every card is built";
        EXPECT_GT(inReach, 0);
    }

    TableCard *cardOf(int64_t id) const
    {
        for (TableCard *c : screen->cards())
            if (c->table().id == id)
                return c;
        return nullptr;
    }

    void wheelToEnd()
    {
        const QPointF at(viewport()->width() / 2.0, viewport()->height() / 2.0);
        for (int i = 0; i < 400 && bar()->value() < bar()->maximum(); ++i) {
            QWheelEvent wheel(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport(), &wheel);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<TourSession> session;
    TablesScreen *screen = nullptr;
    std::vector<int64_t> ids;
};

}  // namespace

TEST_P(TablesWindow, CardsAreBuiltWithin800PxOfTheViewAsItScrolls)
{
    expectBuiltWithinReach("at the top");
    EXPECT_NE(cardOf(ids.front()), nullptr) << "the first table shows no card";
    EXPECT_EQ(cardOf(ids.back()), nullptr) << "the last table's card is built far below the view";
    session->grab(QStringLiteral("tables-top"));

    wheelToEnd();
    ASSERT_EQ(bar()->value(), bar()->maximum());
    TourSession::settle();
    expectBuiltWithinReach("at the end");
    TableCard *last = cardOf(ids.back());
    ASSERT_NE(last, nullptr) << "the last table has no card at the end of the grid";
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(viewport()->rect().intersects(QRect(last->mapTo(viewport(), QPoint(0, 0)), last->size())));
    EXPECT_EQ(cardOf(ids.front()), nullptr) << "the first table's card is kept far above the view";
    session->grab(QStringLiteral("tables-end"));
}

// The tab is opened when the table holder already holds every table, so the
// first build of the grid is also its last until a table changes.
TEST_P(TablesWindow, AChangeOfOneTableRenewsThatCardAlone)
{
    expectCardsDrawnFor(GetParam().width, "as the tab opens");
    ASSERT_NO_FATAL_FAILURE(expectOnlyThatCardRenewed(ids.front(), 7));
    expectCardsDrawnFor(GetParam().width, "after the change");
    session->grab(QStringLiteral("tables-one-changed"));
}

// The window is resized across the narrow limit with the tab open: the cards
// are drawn anew for the new size, and a later change of one table again
// renews that card alone.
TEST_P(TablesWindow, CardsFollowTheWindowAcrossTheNarrowLimit)
{
    const QSize other = GetParam().width <= 900 ? QSize(1366, 768) : QSize(800, 700);
    session->window()->resize(other);
    ASSERT_TRUE(TourSession::waitFor([&] { return session->window()->size() == other; }));
    TourSession::settle();
    expectCardsDrawnFor(other.width(), "after the resize");
    session->grab(QStringLiteral("tables-resized"));
    ASSERT_NO_FATAL_FAILURE(expectOnlyThatCardRenewed(ids.front(), 5));
    expectCardsDrawnFor(other.width(), "after a change");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TablesWindow,
                         ::testing::Values(WindowSize{800, 700, false}, WindowSize{800, 700, true}, WindowSize{1366, 768, false},
                                           WindowSize{1366, 768, true}));

// The Menu tab's search and cards in the signed-in main window against the
// local back end, as a cashier meets them: each keystroke in the search field
// shows exactly the products whose name or description holds the text, also
// after the catalogue changed between keystrokes; and a card drawn before
// shows its record as it is now (name, price, availability, category, a photo
// that arrives later) and the theme chosen now.
#include "app/providers/menu_provider.h"
#include "app/providers/theme_provider.h"
#include "app/root_view.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "tests/pos/menu_window.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class MenuSearch : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        signInOwnerOfDemoWithStore(QStringLiteral("menu-search"));
        sharedBackend().clearFaults();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(root, GetParam().width, GetParam().dark));
        ASSERT_NO_FATAL_FAILURE(openMenuTab(*root, screen));
        // The narrow layout shows the field after a tap on the search button.
        field = screen->findChild<QLineEdit *>(QStringLiteral("menuSearchField"));
        ASSERT_NE(field, nullptr);
        if (!field->isVisible()) {
            auto *toggle = screen->findChild<QToolButton *>(QStringLiteral("appBarSearchButton"));
            ASSERT_NE(toggle, nullptr);
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
        field->setFocus();
    }

    void TearDown() override
    {
        if (root) {
            for (ModalOverlay *o : ModalOverlay::openOverlays(root->navigator()->top()))
                o->close();
            await(root->scope().get<ThemeProvider>().setThemeMode(ThemeMode::Light));
        }
        root.reset();
    }

    MenuContentArea *area() const { return screen->contentArea(); }
    MenuProvider &menu() { return root->scope().get<MenuProvider>(); }

    Product productNamed(const QString &name)
    {
        for (const Product &p : menu().products()) {
            if (p.productName == name)
                return p;
        }
        ADD_FAILURE() << "no product " << name.toStdString();
        return Product();
    }

    // The products shown, in every section.
    std::set<int64_t> shownIds() const
    {
        std::set<int64_t> out;
        for (const QString &section : area()->sectionNames()) {
            for (int64_t id : area()->productIdsIn(section))
                out.insert(id);
        }
        return out;
    }

    // What the search must show for `text`: read from the records as they
    // are now, one by one.
    std::set<int64_t> expectedIds(const QString &text)
    {
        std::set<int64_t> out;
        for (const Product &p : menu().products()) {
            if (p.productName.contains(text, Qt::CaseInsensitive) || p.description.contains(text, Qt::CaseInsensitive))
                out.insert(p.id);
        }
        return out;
    }

    // The inside of a product's card as the window draws it now (its edge,
    // which a pointer over the card colours, left out).
    QImage cardInside(int64_t id)
    {
        area()->ensureLaidOut();
        const QRect tile = area()->tileRect(id);
        if (tile.isNull())
            return QImage();
        return area()->viewport()->grab(tile.adjusted(12, 12, -12, -12)).toImage();
    }

    // The pointer over a product's card (-1: over no card).
    void pointAt(int64_t id)
    {
        QWidget *viewport = area()->viewport();
        const QPoint at = id < 0 ? QPoint(1, 1) : area()->tileRect(id).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // The card as a pointer over it has it drawn afresh, inside.
    QImage cardInsideDrawnAfresh(int64_t id)
    {
        pointAt(id);
        QImage fresh = cardInside(id);
        pointAt(-1);
        return fresh;
    }

    std::unique_ptr<RootView> root;
    MenuScreen *screen = nullptr;
    QLineEdit *field = nullptr;
};

// Letters typed and deleted one at a time, the catalogue changing in between:
// after every keystroke the cards are those of the text in the field, read
// from the records as they are at that moment.
TEST_P(MenuSearch, EveryKeystrokeShowsTheMatchesOfTheTextInTheField)
{
    const Product naan = productNamed(QStringLiteral("Butter Naan"));
    const Product chai = productNamed(QStringLiteral("Masala Chai"));
    struct Step {
        const char *what;
        std::function<void()> act;
        QString field;  // the text the field holds afterwards
    };
    auto type = [&](const char *keys) { return [this, keys] { QTest::keyClicks(field, QString::fromLatin1(keys)); }; };
    auto erase = [&](int n) {
        return [this, n] {
            for (int i = 0; i < n; ++i)
                QTest::keyClick(field, Qt::Key_Backspace);
        };
    };
    auto update = [&](Product p, const char *name, const char *description) {
        return [this, p, name, description]() mutable {
            p.productName = QString::fromUtf8(name);
            p.description = QString::fromUtf8(description);
            menu().updateProduct(p);
        };
    };
    const Step steps[] = {
        {"b", type("b"), "b"},
        {"bu", type("u"), "bu"},
        {"but", type("t"), "but"},
        {"back to bu", erase(1), "bu"},
        {"back to b", erase(1), "b"},
        {"bu again", type("u"), "bu"},
        // The naan loses its "bu" while "bu" is in the field, then the field
        // goes back and forth over texts it held before the change.
        {"naan renamed", update(naan, "Garlic Naan", ""), "bu"},
        {"but after the rename", type("t"), "but"},
        {"back to b after the rename", erase(2), "b"},
        {"bu after the rename", type("u"), "bu"},
        // A description that gains the text counts as well.
        {"chai described", update(chai, "Masala Chai", "Brewed with BUFFALO milk"), "bu"},
        {"buf", type("f"), "buf"},
        {"empty", erase(3), ""},
        {"B in capitals", type("B"), "B"},
        {"Bu", type("u"), "Bu"},
        {"cleared", erase(2), ""},
        {"nothing matches", type("zq"), "zq"},
        {"back to z", erase(1), "z"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        QCoreApplication::processEvents();
        ASSERT_EQ(field->text(), s.field);
        const std::set<int64_t> expected = expectedIds(s.field);
        if (expected.empty()) {
            EXPECT_EQ(area()->state(), MenuContentArea::State::NoMatch);
            continue;
        }
        EXPECT_EQ(area()->state(), MenuContentArea::State::Grouped);
        EXPECT_EQ(shownIds(), expected);
    }
}

// A card drawn before a change shows the change, exactly as a card drawn
// afresh: the cards the window keeps to copy follow their records, the
// theme and the photos.
TEST_P(MenuSearch, ACardDrawnBeforeAChangeShowsIt)
{
    const Product tikka = productNamed(QStringLiteral("Paneer Tikka"));
    // A photo the back end serves, of one plain colour.
    const QColor photoColour(0xC0, 0x20, 0xA0);
    QImage photo(300, 300, QImage::Format_RGB32);
    photo.fill(photoColour);
    ASSERT_TRUE(photo.save(sharedBackend().dataDir() + QStringLiteral("/media/menu-search-card.png")));
    const QString photoUrl =
        QUrl(sharedBackend().baseUrl()).resolved(QUrl(QStringLiteral("/media/menu-search-card.png"))).toString();

    auto changed = [this, &tikka](const std::function<void(Product &)> &edit) {
        return [this, id = tikka.id, edit] {
            for (Product p : menu().products()) {
                if (p.id != id)
                    continue;
                edit(p);
                menu().updateProduct(p);
                return;
            }
        };
    };
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"renamed", changed([](Product &p) { p.productName = QStringLiteral("Paneer Tikka Special"); })},
        {"new price", changed([](Product &p) { p.variants.front()["price"] = 455; })},
        {"not available", changed([](Product &p) { p.isAvailable = false; })},
        {"available again", changed([](Product &p) { p.isAvailable = true; })},
        {"theme switched",
         [this] {
             await(root->scope().get<ThemeProvider>().setThemeMode(GetParam().dark ? ThemeMode::Light : ThemeMode::Dark));
         }},
        {"theme back",
         [this] {
             await(root->scope().get<ThemeProvider>().setThemeMode(GetParam().dark ? ThemeMode::Dark : ThemeMode::Light));
         }},
        {"photo given", changed([&photoUrl](Product &p) { p.images = {Json{{"id", 1}, {"url", toStdString(photoUrl)}, {"order", 0}}}; })},
    };
    // The first layout shows the scroll bar, which narrows the cards once:
    // the cards compared are those of the settled layout.
    QRect settled;
    int unchanged = 0;
    ASSERT_TRUE(waitUntil([&] {
        cardInside(tikka.id);
        const QRect tile = area()->tileRect(tikka.id);
        unchanged = tile == settled ? unchanged + 1 : 0;
        settled = tile;
        return unchanged >= 3;
    }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage before = cardInside(tikka.id);
        ASSERT_EQ(area()->tileRect(tikka.id), settled);
        ASSERT_FALSE(before.isNull());
        c.change();
        QCoreApplication::processEvents();
        if (QString::fromLatin1(c.what) == QLatin1String("photo given")) {
            // The photo loads after the change: the card shows it once here.
            const QRect tile = area()->tileRect(tikka.id);
            const QPoint middle = QRect(tile.x(), tile.y(), tile.width(), tile.height() * 2 / 3).center() - tile.topLeft()
                                  - QPoint(12, 12);
            EXPECT_TRUE(waitUntil([&] { return cardInside(tikka.id).pixelColor(middle) == photoColour; }, 15000))
                << "the photo never showed on the card";
        }
        const QImage now = cardInside(tikka.id);
        EXPECT_NE(now, before) << "the card did not change";
        EXPECT_EQ(now, cardInsideDrawnAfresh(tikka.id)) << "the card differs from one drawn afresh";
    }
    menu().updateProduct(tikka);
}

// A product moved to another category shows under it, searched or not.
TEST_P(MenuSearch, AProductMovedToAnotherCategoryShowsUnderIt)
{
    Product chai = productNamed(QStringLiteral("Masala Chai"));
    const Product original = chai;
    const Json breads = Json{{"id", productNamed(QStringLiteral("Butter Naan")).categories.front()["id"]},
                             {"category_name", "Breads"}};
    QTest::keyClicks(field, QStringLiteral("a"));
    ASSERT_TRUE(area()->productIdsIn(QStringLiteral("Beverages")).contains(chai.id));
    chai.categories = {breads};
    menu().updateProduct(chai);
    for (const char *text : {"a", "ai", "a", ""}) {
        SCOPED_TRACE(text);
        while (field->text().size() > int(strlen(text)))
            QTest::keyClick(field, Qt::Key_Backspace);
        if (field->text() != QString::fromLatin1(text))
            QTest::keyClicks(field, QString::fromLatin1(text).mid(field->text().size()));
        EXPECT_TRUE(area()->productIdsIn(QStringLiteral("Breads")).contains(chai.id));
        EXPECT_FALSE(area()->productIdsIn(QStringLiteral("Beverages")).contains(chai.id));
    }
    menu().updateProduct(original);
    EXPECT_TRUE(area()->productIdsIn(QStringLiteral("Beverages")).contains(chai.id));
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuSearch, ::testing::Values(WindowCase{800, false}, WindowCase{1300, true}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
                         });

}  // namespace

// A search typed while the catalogue is scrolled down shows its matches from
// the top: the first match is on screen whole, not cut off above it by the
// offset of the list scrolled before.
class MenuSearchScrolled : public MenuSearch {};

TEST_P(MenuSearchScrolled, ASearchShowsItsFirstMatchFromTheTop)
{
    QScrollBar *bar = area()->verticalScrollBar();
    for (const char *text : {"a", "an"}) {
        SCOPED_TRACE(text);
        field->clear();
        QCoreApplication::processEvents();
        area()->ensureLaidOut();
        ASSERT_GT(bar->maximum(), 200) << "the whole catalogue fits the window: nothing to scroll";
        // Down to the end with the wheel, as a cashier scrolls.
        QWidget *viewport = area()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_EQ(bar->value(), bar->maximum());
        QTest::keyClicks(field, QString::fromLatin1(text));
        QCoreApplication::processEvents();
        area()->ensureLaidOut();
        ASSERT_EQ(area()->state(), MenuContentArea::State::Grouped);
        std::optional<int64_t> first;
        for (const QString &section : area()->sectionNames()) {
            const QList<int64_t> ids = area()->productIdsIn(section);
            if (!ids.isEmpty()) {
                first = ids.front();
                break;
            }
        }
        ASSERT_TRUE(first.has_value());
        const QRect tile = area()->tileRect(*first);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_GE(tile.top(), 0) << "the first match is cut off at the top";
        EXPECT_LE(tile.bottom(), viewport->height()) << "the first match is below the view";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuSearchScrolled,
                         ::testing::Values(WindowCase{800, false}, WindowCase{800, true}, WindowCase{1366, false}, WindowCase{1366, true}),
                         [](const ::testing::TestParamInfo<WindowCase> &info) {
                             return std::to_string(info.param.width) + (info.param.dark ? "_dark" : "_light");
                         });

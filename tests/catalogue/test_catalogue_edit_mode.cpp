// The menu screen's edit mode against the local back end over HTTP: drag
// reordering within a category by long press (saved once per moved category
// when edit mode ends, read back after the reload), a failed save putting the
// category back, the safety end of a drag, and deletion from the card.
#include "app/api/api_client.h"
#include "app/providers/menu_provider.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The tests drive a real MenuScreen, shown in a Navigator and already in edit mode, and compare
// what it displays with the requests recorded by the shared back end. SetUp brings the screen to
// that state, and the helpers turn product ids into mouse events on the content area's viewport.
// drag() plays a whole gesture; tests that look at the middle of a drag send the events
// themselves. New orders stay on the screen until setEditMode(false), which starts the saving, so
// its results are waited for and not read at once.
class EditModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone; the wrapper makes a
        // failed sign-in end SetUp too.
        ASSERT_NO_FATAL_FAILURE(signInOwnerWithStore(QStringLiteral("edit-store")));
        sharedBackend().clearFaults();
        // The back end is shared, so requests recorded earlier, the sign-in's included, would
        // upset the exact counts the tests make.
        sharedBackend().clearRequests();
        menu = std::make_unique<MenuProvider>();
        nav = std::make_unique<Navigator>();
        // The screen is given a plain pointer to menu, so the provider has to outlive the page.
        screen = new MenuScreen(MenuScreen::Deps{menu.get(), nullptr, nullptr, nullptr}, std::nullopt, std::nullopt);
        nav->push(screen);
        nav->resize(1300, 900);
        nav->show();
        // The tests ask for products by category, so the grouped view has to be up before edit
        // mode is switched on.
        ASSERT_TRUE(waitUntil([&] { return area()->state() == MenuContentArea::State::Grouped; }));
        screen->setEditMode(true);
        ASSERT_TRUE(screen->isEditMode());
        // Tile and button rectangles serve as mouse targets, so the layout must be current before
        // a test reads them.
        area()->ensureLaidOut();
    }

    // Dialogs left open by a failed test are closed first and pending events run while their
    // navigator still exists. The navigator then goes before the provider its page points to.
    void TearDown() override
    {
        for (ModalOverlay *o : ModalOverlay::openOverlays(nav.get()))
            o->close();
        QCoreApplication::processEvents();
        nav.reset();
        menu.reset();
        // A test that stops early may leave its fault unused, and the next test would meet it.
        sharedBackend().clearFaults();
    }

    MenuContentArea *area() const { return screen->contentArea(); }

    // `pos` is in viewport coordinates, and `buttons` is what is held after the event: left for a
    // press or move, none for a release. sendEvent delivers directly, so the handler has run when
    // this returns.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QWidget *vp = area()->viewport();
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }

    QPoint bodyOf(int64_t id)
    {
        // Inside the tile, clear of the buttons: the left of the name line.
        const QRect r = area()->tileRect(id);
        // The rectangle is looked up at the time of the call. A tile with its left edge at 100 and
        // its centre at 249 gives the point (110, 259).
        return QPoint(r.x() + 10, r.center().y() + 10);
    }

    // Long press on `from`, hover over each of `over`, release at `release`.
    void drag(int64_t from, const QList<int64_t> &over, QPoint release)
    {
        // An earlier drag may have changed the order, so the layout is brought up to date before
        // the tile is located.
        area()->ensureLaidOut();
        send(QEvent::MouseButtonPress, bodyOf(from), Qt::LeftButton);
        // The press becomes a drag after the long-press time; moves sent before that would not
        // count as hovering.
        ASSERT_TRUE(waitUntil([&] { return area()->isDragging(); }));
        for (int64_t id : over)
            send(QEvent::MouseMove, bodyOf(id), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, release, Qt::NoButton);
    }

    // A point near the viewport's corner, used as a place with no tile under it. Releasing here
    // shows that the order comes from the last tile hovered, not from the release point.
    QPoint emptySpace() const { return QPoint(2, 2); }

    TestJson reorders() { return requestsTo(QStringLiteral("menu/bulk-reorder/"), "POST"); }

    // Declared before nav, so it is destroyed after nav even where the members are left to their
    // destructors.
    std::unique_ptr<MenuProvider> menu;
    std::unique_ptr<Navigator> nav;
    // Pushed on nav and not deleted here; it must not be used once nav has been reset.
    MenuScreen *screen = nullptr;
};

Json productsBody(const TestJson &request)
{
    // The recorded body is a TestJson and the expected arrays are Json, so the value passes
    // through text to become comparable.
    return Json::parse(request["json"].dump())["products"];
}

}  // namespace

TEST_F(EditModeTest, DragsInTwoCategoriesAreSavedOnceEachAndReadBack)
{
    const QList<int64_t> starters = area()->productIdsIn(QStringLiteral("Starters"));
    const QList<int64_t> mains = area()->productIdsIn(QStringLiteral("Main Course"));
    ASSERT_EQ(starters.size(), 3);
    ASSERT_EQ(mains.size(), 3);

    // The third starter over the first, released over empty space.
    drag(starters[2], {starters[0]}, emptySpace());
    EXPECT_FALSE(area()->isDragging());
    // The dragged tile takes the place of the hovered one and the others move along: A, B, C with
    // C over A becomes C, A, B.
    const QList<int64_t> newStarters{starters[2], starters[0], starters[1]};
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Starters")), newStarters);
    // The second main course over the third.
    drag(mains[1], {mains[2]}, emptySpace());
    // Dragging forwards puts the tile after the hovered one: A, B, C with B over C becomes A, C,
    // B.
    const QList<int64_t> newMains{mains[0], mains[2], mains[1]};
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Main Course")), newMains);
    EXPECT_TRUE(reorders().empty()) << "nothing is sent before edit mode ends";

    screen->setEditMode(false);
    // One request is expected for each of the two categories moved, however many tiles changed
    // place in them.
    ASSERT_TRUE(waitUntil([&] { return reorders().size() == 2; }));
    const TestJson sent = reorders();
    Json expectStarters = Json::array();
    // The saved orders count from one in steps of ten, so the three products get 10, 20 and 30.
    for (int i = 0; i < 3; ++i)
        expectStarters.push_back(Json{{"id", newStarters[i]}, {"order", (i + 1) * 10}});
    Json expectMains = Json::array();
    for (int i = 0; i < 3; ++i)
        expectMains.push_back(Json{{"id", newMains[i]}, {"order", (i + 1) * 10}});
    // The requests are compared by arrival, so Starters has to be saved before Main Course.
    EXPECT_EQ(productsBody(sent[0]), expectStarters);
    EXPECT_EQ(productsBody(sent[1]), expectMains);

    // The reloaded catalogue shows the saved order; leaving edit mode again
    // sends nothing more.
    ASSERT_TRUE(waitUntil([&] {
        return area()->productIdsIn(QStringLiteral("Starters")) == newStarters
               && area()->productIdsIn(QStringLiteral("Main Course")) == newMains;
    }));
    // A second provider has none of the screen's state, so what it loads shows what the back end
    // stored.
    MenuProvider fresh;
    await(fresh.loadProducts(true));
    QList<int64_t> readBack;
    for (const Product &p : fresh.products())
        if (newStarters.contains(p.id))
            readBack << p.id;
    // The order of the loaded list is not relied on: the three ids are sorted by the order value
    // that came with them.
    std::sort(readBack.begin(), readBack.end(), [&](int64_t a, int64_t b) {
        auto orderOf = [&](int64_t id) {
            for (const Product &p : fresh.products())
                if (p.id == id)
                    return p.order;
            // Not reached, since the ids come from this same list. The int64_t keeps the lambda's
            // two return types equal, as deduction requires.
            return int64_t(0);
        };
        return orderOf(a) < orderOf(b);
    });
    EXPECT_EQ(readBack, newStarters);
    screen->setEditMode(true);
    screen->setEditMode(false);
    // A save sent by mistake would need time to appear, so loading and pending events finish
    // before the count. The expected two are the requests from the first save.
    ASSERT_TRUE(waitUntil([&] { return !menu->isLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reorders().size(), 2u);
}

TEST_F(EditModeTest, APressShorterThanTheLongPressStartsNoDragAndOtherCategoriesRefuseTheDrop)
{
    const QList<int64_t> starters = area()->productIdsIn(QStringLiteral("Starters"));
    const QList<int64_t> breads = area()->productIdsIn(QStringLiteral("Breads"));
    // Press and release follow each other without the event loop running between them, so the
    // long-press time cannot pass.
    send(QEvent::MouseButtonPress, bodyOf(starters[0]), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, bodyOf(starters[0]), Qt::NoButton);
    EXPECT_FALSE(area()->isDragging());

    // Hovering a tile of another category moves nothing beyond the last
    // place hovered in the drag's own category.
    drag(starters[0], {starters[1], breads[0]}, bodyOf(breads[0]));
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Breads")), breads);
    // The hover over the second starter turns A, B, C into B, A, C; the bread tile, hovered and
    // then released on, leaves that as it is.
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Starters")), QList<int64_t>({starters[1], starters[0], starters[2]}));
}

TEST_F(EditModeTest, TheSafetyEndReleasesTheGrabAtTheHoverPlace)
{
    const QList<int64_t> starters = area()->productIdsIn(QStringLiteral("Starters"));
    send(QEvent::MouseButtonPress, bodyOf(starters[0]), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return area()->isDragging(); }));
    // The viewport holds the mouse grab during a drag. A grab left behind would keep sending it
    // the mouse events meant for other widgets, hence the check after the end.
    EXPECT_EQ(QWidget::mouseGrabber(), area()->viewport());
    send(QEvent::MouseMove, bodyOf(starters[2]), Qt::LeftButton);
    // The end of the drag is never reported: the safety end completes it.
    area()->forceDragEnd();
    EXPECT_FALSE(area()->isDragging());
    EXPECT_NE(QWidget::mouseGrabber(), area()->viewport());
    // The hover over the third tile had already made A, B, C into B, C, A, and ending the drag
    // this way keeps that order.
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Starters")), QList<int64_t>({starters[1], starters[2], starters[0]}));
    // A late release changes nothing more.
    send(QEvent::MouseButtonRelease, emptySpace(), Qt::NoButton);
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Starters")), QList<int64_t>({starters[1], starters[2], starters[0]}));
}

TEST_F(EditModeTest, AFailedSaveShowsWhyAndPutsTheCategoryBack)
{
    const QList<int64_t> beverages = area()->productIdsIn(QStringLiteral("Beverages"));
    ASSERT_EQ(beverages.size(), 2);
    drag(beverages[1], {beverages[0]}, emptySpace());
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Beverages")), QList<int64_t>({beverages[1], beverages[0]}));
    // The fault has to be in place before edit mode ends, because that is what sends the save. It
    // applies once.
    sharedBackend().addFault(TestJson{{"path", "menu/bulk-reorder/"}, {"status", 500}, {"times", 1}});
    screen->setEditMode(false);
    ASSERT_TRUE(waitUntil([&] {
        auto bar = nav->snackBars()->current();
        return bar && bar->message.startsWith(QStringLiteral("Failed to reorder items: "));
    }));
    EXPECT_EQ(nav->snackBars()->current()->durationMs, 3000);
    // The message can appear while the menu is still loading, so the restored order is read after
    // that ends.
    ASSERT_TRUE(waitUntil([&] { return !menu->isLoading(); }));
    EXPECT_EQ(area()->productIdsIn(QStringLiteral("Beverages")), beverages);
    EXPECT_TRUE(area()->movedIn(QStringLiteral("Beverages")).isEmpty());
}

TEST_F(EditModeTest, DeleteFromTheCardAfterConfirmation)
{
    // The categories button shows its "&" (a button's text doubles it).
    auto *categories = screen->findChild<QPushButton *>(QStringLiteral("editCategoriesButton"));
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->text(), QStringLiteral("Edit && Add Categories"));

    const QList<int64_t> breads = area()->productIdsIn(QStringLiteral("Breads"));
    const int64_t id = breads[0];
    // On the bill first: its lines go with it.
    send(QEvent::MouseButtonPress, area()->addButtonRect(id).center(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, area()->addButtonRect(id).center(), Qt::NoButton);
    // The quantity of one is the starting point for the check after the deletion, where it must
    // have dropped to zero.
    ASSERT_EQ(screen->bill().quantityOfProduct(id), 1);

    // The cases share one product and run in this order: the two that keep it come first, because
    // the last one removes its card.
    const struct {
        const char *name;
        const char *answer;  // nullptr: dismissed
        bool deleted;
    } cases[] = {{"cancel", "Cancel", false}, {"dismissed", nullptr, false}, {"delete", "Delete", true}};
    for (const auto &c : cases) {
        // Cleared for each case, so the single request expected after "Delete" belongs to that
        // case.
        sharedBackend().clearRequests();
        area()->ensureLaidOut();
        send(QEvent::MouseButtonPress, area()->deleteButtonRect(id).center(), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, area()->deleteButtonRect(id).center(), Qt::NoButton);
        // The confirmation is open as soon as the release has been handled. Finding exactly one
        // also shows that the previous case's dialog is gone.
        QList<ModalOverlay *> open = ModalOverlay::openOverlays(nav.get());
        ASSERT_EQ(open.size(), 1) << c.name;
        if (c.answer) {
            for (QPushButton *b : open[0]->findChildren<QPushButton *>())
                if (b->text() == QString::fromLatin1(c.answer))
                    b->click();
        } else {
            open[0]->close();
        }
        if (c.deleted) {
            ASSERT_TRUE(waitUntil([&] { return !area()->productIdsIn(QStringLiteral("Breads")).contains(id); })) << c.name;
            const TestJson sent = requestsTo(QStringLiteral("menu/bulk-update/"), "POST");
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(Json::parse(sent[0]["json"].dump()), Json::parse(QStringLiteral(R"({"products":[{"action":"delete","id":%1}]})").arg(id).toStdString()));
            EXPECT_EQ(screen->bill().quantityOfProduct(id), 0);
            EXPECT_EQ(nav->snackBars()->current()->message, QStringLiteral("Product deleted successfully"));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(requestsTo(QStringLiteral("menu/bulk-update/")).empty()) << c.name;
        }
    }
}

TEST_F(EditModeTest, Screenshots)
{
    // The environment variable chooses where the pictures are kept; without it they go to a
    // scratch directory. The test checks that they can be saved, not how they look.
    QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = makeScratchDir(QStringLiteral("edit-mode-screens"));
    std::printf("screenshots: %s\n", qPrintable(dir));
    const QList<int64_t> starters = area()->productIdsIn(QStringLiteral("Starters"));
    // Resizing moves the tiles, so the layout is redone for each width. The drag below works on
    // the last one, 1300.
    for (int width : {800, 1300}) {
        nav->resize(width, 800);
        QCoreApplication::processEvents();
        area()->ensureLaidOut();
        EXPECT_TRUE(nav->grab().save(QStringLiteral("%1/edit_mode_%2.png").arg(dir).arg(width)));
    }
    send(QEvent::MouseButtonPress, bodyOf(starters[2]), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return area()->isDragging(); }));
    send(QEvent::MouseMove, bodyOf(starters[0]) + QPoint(20, 10), Qt::LeftButton);
    // Taken before the release, so that the picture shows the drag in progress.
    EXPECT_TRUE(nav->grab().save(QStringLiteral("%1/edit_mode_dragging.png").arg(dir)));
    send(QEvent::MouseButtonRelease, emptySpace(), Qt::NoButton);
    EXPECT_FALSE(area()->isDragging());
}

// A tour of the signed-in program, as its users meet it: the real start-up
// and root view in a window of 800x700, 1280x720 or 1920x1080, light or dark,
// against the local back end and the Cloud Firestore emulator. Every tab,
// page, dialog and sheet is reached by clicking what a user clicks, and each
// is judged on the drawn window: readable texts, reachable controls, entries
// shown whole, dialogs at their sizes, QR codes that scan.
#include "tests/printing/document_reading.h"
#include "tests/tour/tour_session.h"
#include "tests/tour/window_checks.h"

#include "app/screens/expenses/receipt_viewer_screen.h"
#include "app/screens/main_screen.h"
#include "app/screens/orders/order_card.h"
#include "app/screens/orders/orders_screen.h"
#include "app/screens/pos/menu_content_area.h"
#include "app/screens/pos/menu_screen.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One window of the tour. The three values are also the whole of the case's name, so two equal
// entries in a suite's list would give two tests of the same name, which GoogleTest refuses.
struct TourCase {
    int width;
    int height;
    bool dark;
};

// Width, height and theme as one word: {1280, 720, true} gives "1280x720_dark". It is used as a
// test name suffix, so it must keep to letters, digits and underscores, and it also goes into the
// session's name.
std::string caseName(const TourCase &c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.dark ? "_dark" : "_light");
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TourCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TourCase &c, std::ostream *out)
{
    *out << caseName(c);
}

// Each test gets a session of its own, so what one test accepts, adds or seeds is not carried over
// by the fixture. The helpers use ASSERT macros, and those leave only the helper or lambda they
// stand in: the calling test goes on after a failed helper, with the failure recorded.
class Tour : public ::testing::TestWithParam<TourCase> {
protected:
    // When the start fails, the ASSERT here makes GoogleTest skip the test's body but still run
    // TearDown, so the tests may take a started session for granted.
    void SetUp() override
    {
        // The name of a parameterised test holds a slash, "DashboardAndMenu/800x700_light", which
        // is why slashes are replaced below. The session is then called
        // "800x700_light_DashboardAndMenu_800x700_light", different for every test and window.
        const std::string name = caseName(GetParam()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session = std::make_unique<TourSession>(QSize(GetParam().width, GetParam().height), GetParam().dark,
                                                QString::fromStdString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
        ASSERT_TRUE(session->start()) << session->why().toStdString();
    }
    void TearDown() override { session.reset(); }

    // Judges what the window shows now; every breach is a failure naming
    // the place. Returns the grab.
    QImage check(const QString &place)
    {
        // The grab comes first and the checks are built on it at once, so that the widgets they
        // look at are the ones in the picture. Breaches are added as failures that do not stop the
        // test, so one run lists them for all the places it reaches.
        const QImage image = session->grab(place);
        const WindowChecks checks(session->window(), session->layer(), image);
        for (const QString &breach : checks.all())
            ADD_FAILURE() << place.toStdString() << ": " << breach.toStdString();
        return image;
    }

    // A dialog or sheet opened by the click before: judged, sized by its
    // rule (when it has one), then closed with Esc.
    void checkOverlay(const QString &place, const SizeRule &rule = {}, bool closeIt = true)
    {
        // The pointer is set inside the condition, so the wait ends with the overlay it has just
        // seen. If none opens, only this helper ends and the calling test carries on with its next
        // step.
        ModalOverlay *overlay = nullptr;
        ASSERT_TRUE(TourSession::waitFor([&] { return (overlay = session->topOverlay()) != nullptr; }))
            << place.toStdString() << " did not open";
        check(place);
        // A default SizeRule tests false, which is how a place without a rule skips the measuring.
        // The overlay's content is measured, not the overlay itself.
        if (rule)
            for (const QString &breach : dialogSize(session->window(), overlay->content(), rule))
                ADD_FAILURE() << place.toStdString() << ": " << breach.toStdString();
        // With closeIt false the overlay stays open for the caller, who then clicks something
        // inside it, such as the variant sheet's add button or the staff dialog's submit button.
        if (closeIt)
            closeTop();
    }

    void closeTop()
    {
        // With nothing open this does nothing, so it can also be called when an overlay may
        // already have gone.
        ModalOverlay *overlay = session->topOverlay();
        if (!overlay)
            return;
        // Closing may delete the overlay while the wait below still asks about it. The QPointer
        // turns null at that moment, so either a deleted or a closed overlay ends the wait and no
        // dangling pointer is followed.
        QPointer<ModalOverlay> guard(overlay);
        session->key(Qt::Key_Escape);
        // After a failed wait the guard is still set, so the overlay still exists and can be
        // closed by code. That keeps an overlay that ignores Esc from covering everything the rest
        // of the tour wants to click.
        if (!TourSession::waitFor([&] { return guard.isNull() || guard->isClosed(); }, 5000)) {
            ADD_FAILURE() << "Esc did not close " << describe(overlay->content()).toStdString();
            overlay->close();
        }
        TourSession::settle();
    }

    // The side bar's or the bottom bar's item, whichever the width shows.
    void openTab(const QString &label) { openTabWithin(label, 20000); }

    // A tab switch is the click's own doing: `timeoutMs` 0 asks for it to
    // have happened once the click has been handled.
    void openTabWithin(const QString &label, int timeoutMs)
    {
        // More than one item may bear the name, for instance "navItem_Menu"; only a visible one
        // can be clicked, and if several are visible the last one found is taken.
        QWidget *item = nullptr;
        for (QWidget *w : session->mainScreen()->findChildren<QWidget *>(QStringLiteral("navItem_") + label))
            if (w->isVisible())
                item = w;
        ASSERT_NE(item, nullptr) << "no visible item " << label.toStdString();
        session->click(item);
        // The index is looked up by label in the main screen's own list, so the tour does not
        // depend on the order of the tabs. A label missing from that list leaves -1.
        int index = -1;
        for (const NavigationItem &i : MainScreen::navigationItems())
            if (i.label == label)
                index = i.index;
        // This compares straight after the click, with no wait in between. A click that was
        // swallowed, say by an overlay still on its way out, fails here instead of being hidden by
        // a later change of tab.
        if (timeoutMs == 0) {
            ASSERT_EQ(session->mainScreen()->selectedIndex(), index) << "the click on " << label.toStdString() << " was not taken";
        }
        ASSERT_TRUE(TourSession::waitFor([&] { return session->mainScreen()->selectedIndex() == index; }, timeoutMs))
            << label.toStdString() << " did not open";
        TourSession::settle();
    }

    // Opens a pushed page with `opener`, judges it and goes back.
    void visitPage(const QString &place, QWidget *opener, const std::function<void()> &onPage = {})
    {
        // Callers pass the result of a lookup directly; a null opener is reported here with the
        // name of the page it should have opened.
        ASSERT_NE(opener, nullptr) << "nothing opens " << place.toStdString();
        Navigator *nav = session->navigator();
        // The page below is remembered and must be on top again at the end. This lets visits nest:
        // the receipt viewer is visited from within the visit to the expenses, and each level
        // returns to its own page.
        QWidget *before = nav->top();
        session->click(opener);
        ASSERT_TRUE(TourSession::waitFor([&] { return nav->top() != before; })) << place.toStdString() << " did not open";
        QWidget *page = nav->top();
        TourSession::waitFor([&] { return page->isVisible(); });
        TourSession::settle();
        check(place);
        // onPage has to close whatever it opens. An overlay it leaves behind would be taken below
        // for the question a form asks before it is left.
        if (onPage)
            onPage();
        // The page's own back button (pages below may still hold theirs).
        QWidget *back = nullptr;
        // Pages name their back button differently, so three names are tried in this order and the
        // first visible match is kept.
        for (const char *name : {"backButton", "back", "detailsBack"})
            for (QWidget *w : page->findChildren<QWidget *>(QString::fromLatin1(name)))
                if (!back && w->isVisible())
                    back = w;
        if (back)
            session->click(back);
        else
            ADD_FAILURE() << place.toStdString() << ": no back button";
        // A form may ask before it is left: judged, then "Discard".
        if (session->topOverlay()) {
            // The question is kept open because it has to be answered: Esc would only close it,
            // and the page would stay. Closing it with Esc is the fallback when no "Discard" is
            // found.
            checkOverlay(place + QStringLiteral("-leave-question"), {}, false);
            if (QWidget *discard = session->findText(QStringLiteral("Discard")))
                session->click(discard);
            else
                closeTop();
        }
        // A page that is not left within five seconds is grabbed, reported and then popped by
        // code, so that the pages after it can still be visited. The same happens when no back
        // button was found.
        if (!TourSession::waitFor([&] { return nav->top() == before; }, 5000)) {
            session->grab(place + QStringLiteral("-not-left"));
            ADD_FAILURE() << place.toStdString() << ": its back button did not lead back";
            nav->pop();
        }
        TourSession::settle();
    }

    void expectQr(const QString &place, const QString &prefix)
    {
        // The code is read from the picture of the whole window, not from the widget's data, so it
        // must be drawn large enough, with enough contrast and uncovered. Call this while the
        // dialog is open, before checkOverlay closes it.
        const QImage whole = session->grab(place + QStringLiteral("-qr"));
        const std::optional<DecodedQr> qr = decodeQr(whole);
        ASSERT_TRUE(qr.has_value()) << place.toStdString() << ": no QR code decodes from the window";
        EXPECT_TRUE(qr->text.startsWith(prefix)) << place.toStdString() << ": " << qr->text.toStdString();
    }

    // The first shown widget of these names (the wide toolbar's or the
    // narrow app bar's copy of a control).
    QWidget *anyOf(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            if (QWidget *w = session->find<QWidget>(QString::fromLatin1(name)))
                return w;
        // Null when none of the names is shown, for example when edit mode offers no button for
        // the categories; that test reports it as a failure.
        return nullptr;
    }

    // Clicks an action drawn by an order card (by its value).
    void clickCardAction(OrderCard *card, const QString &value)
    {
        // The card draws its actions itself, so there is no child widget to click. The rectangle
        // is in the card's coordinates and empty when the action is not offered. With the card at
        // (300, 120) and an action of 100x40 at (20, 200), the centre is (69, 219) and the click
        // lands at (369, 339) in the window.
        const QRect r = card->actionRect(value);
        ASSERT_FALSE(r.isEmpty()) << "the card has no action " << value.toStdString();
        session->clickAt(card->mapTo(session->window(), r.center()));
    }

    OrderCard *waitForOrderCard(OrdersScreen *orders)
    {
        // The card is looked up afresh on each poll, so one that is replaced while the list fills
        // is not held on to. A card can be there before its dishes are, hence the test for items;
        // the orders come from the back end, hence the long wait.
        OrderCard *card = nullptr;
        TourSession::waitFor([&] {
            const auto cards = orders->findChildren<OrderCard *>();
            card = cards.isEmpty() ? nullptr : cards.first();
            return card && card->isVisible() && !card->data().items.empty();
        }, 30000);
        return card;
    }

    // Switches the theme with `place` open, judges it in the other theme, then
    // switches back and judges it again: what is open follows the theme
    // without being built anew.
    void themeRound(const QString &place)
    {
        // The page, the tab's widget and the number of tab builds are noted before the first
        // switch, to be compared after each one.
        Navigator *nav = session->navigator();
        QWidget *top = nav->top();
        MainScreen *main = session->mainScreen();
        QWidget *tab = main ? main->currentTabScreen() : nullptr;
        const int builds = main ? main->tabBuildCount() : 0;
        // Two switches, so the round ends in the theme it began with: a dark case goes to light
        // and back to dark, and the steps after it run in the case's own theme.
        for (const char *step : {"-theme-switched", "-theme-back"}) {
            ASSERT_TRUE(session->switchTheme()) << place.toStdString() << ": the theme did not switch";
            check(place + QString::fromLatin1(step));
            // This one stops the round, since a replaced page leaves nothing sensible to compare.
            // A rebuilt tab is only noted below, and by two signs: a new widget could by chance
            // get the old one's address, but the build count would still have risen.
            ASSERT_EQ(nav->top(), top) << place.toStdString() << ": the theme change replaced the page";
            if (main) {
                EXPECT_EQ(main->currentTabScreen(), tab) << place.toStdString() << ": the theme change rebuilt the tab";
                EXPECT_EQ(main->tabBuildCount(), builds) << place.toStdString() << ": the theme change rebuilt the tab";
            }
        }
    }

    // An expense whose receipt photo the back end serves.
    bool seedExpenseWithReceipt()
    {
        // The picture is written into the back end's media folder before the expense that points
        // to it is made. If it cannot be saved, nothing is posted and the caller's ASSERT_TRUE
        // ends the test.
        QImage photo(360, 480, QImage::Format_RGB32);
        photo.fill(QColor(0xF4, 0xEE, 0xE0));
        const QString name = QStringLiteral("tour-receipt.png");
        if (!photo.save(session->backend().dataDir() + QStringLiteral("/media/") + name))
            return false;
        // The base address may or may not end in a slash; one is put in only when it is missing,
        // so the photo's address gets exactly one before "media/".
        const QString base = session->backend().baseUrl();
        const HttpResult made = session->backend().call(
            "POST", QStringLiteral("expense/expenses/"),
            TestJson{{"item", 1}, {"quantity", "2"}, {"amount", "180"}, {"expense_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                     {"vendor", "Sabzi Mandi"}, {"payment_mode", "cash"},
                     {"receipt_image", (base + (base.endsWith(QLatin1Char('/')) ? "" : "/") + QStringLiteral("media/") + name).toStdString()}},
            session->token());
        // EXPECT records the back end's answer but does not stop anything; the returned value is
        // what lets the test stop.
        EXPECT_EQ(made.status, 201) << made.body.toStdString();
        return made.status == 201;
    }

    std::unique_ptr<TourSession> session;
};

// Makes a rule of a fixed share of the width and a range of heights, rounded down to whole pixels.
// With 0.9, 0.85 and 200, a window of 1280x720 asks for 1152 px of width and a height from 200 to
// 612. The lambda copies its numbers because it is called later, inside checkOverlay, when these
// parameters are gone.
SizeRule fractionOfWidth(double width, double maxHeight, int minHeight = 0)
{
    return [=](QSize w) { return ExpectedSize{int(w.width() * width), minHeight, int(w.height() * maxHeight)}; };
}

// The steps build on each other: a dish has to be on the bill before its payment QR and its
// details can be opened.
TEST_P(Tour, DashboardAndMenu)
{
    QWidget *dashboard = nullptr;
    ASSERT_TRUE(TourSession::waitFor([&] { return (dashboard = session->find<QWidget>(QStringLiteral("dashboardScreen"))) != nullptr; }));
    // The restaurant's name is the sign that the Dashboard has its data. The result of the wait is
    // not tested: if the name never comes, the page is judged as it stands.
    TourSession::waitFor([&] { return session->findText(QStringLiteral("Quorvel Demo Kitchen")) != nullptr; });
    check(QStringLiteral("dashboard"));

    openTab(QStringLiteral("Menu"));
    auto *menu = qobject_cast<MenuScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(menu, nullptr);
    MenuContentArea *area = menu->contentArea();
    ASSERT_TRUE(TourSession::waitFor([&] { return area->state() == MenuContentArea::State::Grouped; }, 30000));
    // The rectangles of the dishes and their buttons come from the layout, so it is brought up to
    // date before they are asked for below.
    area->ensureLaidOut();
    check(QStringLiteral("menu"));

    // A dish with one variant goes straight on the bill; one with several
    // opens the variant sheet first.
    int64_t single = 0;
    int64_t several = 0;
    for (const QString &section : area->sectionNames())
        for (int64_t id : area->productIdsIn(section)) {
            // A button that is not laid out, or lies partly outside the viewport, could not be hit
            // by a click at its centre, so its dish is passed over.
            const QRect r = area->addButtonRect(id);
            if (r.isEmpty() || !area->viewport()->rect().contains(r))
                continue;
            if (!single)
                single = id;
            else if (!several)
                several = id;
        }
    ASSERT_NE(single, 0) << "no dish on screen";
    // The button's rectangle is in the viewport's coordinates, while clickAt wants the window's.
    // It is asked for at the moment of the click, so a layout that has changed since is taken into
    // account.
    const auto addButtonAt = [&](int64_t id) { return area->viewport()->mapTo(session->window(), area->addButtonRect(id).center()); };
    session->clickAt(addButtonAt(single));
    // The dish was picked by its place on the screen, not by its number of variants, so both ways
    // are handled: with a sheet it is added from there, without one the click has already put it
    // on the bill.
    if (session->topOverlay()) {
        checkOverlay(QStringLiteral("variant-sheet"), {}, false);
        QWidget *add = session->find<QWidget>(QStringLiteral("addItemButton"));
        ASSERT_NE(add, nullptr);
        session->click(add);
        TourSession::waitFor([&] { return session->topOverlay() == nullptr; });
    }
    TourSession::settle();
    check(QStringLiteral("menu-with-bill"));

    // The bill's payment QR, read from the whole window.
    QPushButton *qrButton = nullptr;
    // A short wait, because not finding the button is a normal outcome here: it is how the narrow
    // layout is told from the wide one.
    if (!TourSession::waitFor([&] { return (qrButton = session->find<QPushButton>(QStringLiteral("paymentQrButton"))) != nullptr; }, 3000)) {
        // The narrow layout keeps the bill minimised: open its card first.
        QWidget *bar = session->find<QWidget>(QStringLiteral("quickBillBar"));
        ASSERT_NE(bar, nullptr) << "neither the bill card nor its bar shows";
        session->click(bar);
        ASSERT_TRUE(TourSession::waitFor([&] { return (qrButton = session->find<QPushButton>(QStringLiteral("paymentQrButton"))) != nullptr; }));
        check(QStringLiteral("bill-card"));
    }
    session->click(qrButton);
    ASSERT_TRUE(TourSession::waitFor([&] { return session->topOverlay() != nullptr; }));
    // The code is read before checkOverlay, which ends by closing the dialog.
    expectQr(QStringLiteral("payment-qr-bill"), QStringLiteral("upi://pay"));
    checkOverlay(QStringLiteral("payment-qr-bill"), fractionOfWidth(0.9, 0.85));
    check(QStringLiteral("menu-after-qr"));

    // The bill's details: 60 % of the window from 1400 px, 70 % from 900,
    // else 95 %; 80 % of its height.
    session->click(session->find<QWidget>(QStringLiteral("orderDetailsButton")));
    // Worked out for the three windows: 800x700 asks for 760 px of width and 524 to 560 of height,
    // 1280x720 for 896 and 540 to 576, 1920x1080 for 1152 and 828 to 864. The height may fall
    // short of its 80 % by up to 36 px.
    checkOverlay(QStringLiteral("bill-details"), [](QSize w) {
        const double share = w.width() >= 1400 ? 0.6 : w.width() >= 900 ? 0.7 : 0.95;
        return ExpectedSize{int(w.width() * share), int(w.height() * 0.8) - 36, int(w.height() * 0.8)};
    });
}

// One order is followed all the way, so the sequence matters: it is accepted before its payment QR
// is asked for, and it must stay unpaid for the kitchen ticket and for "Edit Order" at the end.
TEST_P(Tour, OrdersAndTables)
{
    openTab(QStringLiteral("Orders"));
    auto *orders = qobject_cast<OrdersScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(orders, nullptr);
    OrderCard *card = waitForOrderCard(orders);
    ASSERT_NE(card, nullptr) << "the seeded order does not show";
    TourSession::settle();
    check(QStringLiteral("orders"));

    // A placed order is accepted first; an accepted one shows its payment QR.
    if (!card->actionRect(QStringLiteral("accepted")).isEmpty()) {
        // The id is kept, not the card: accepting may replace the card's widget, so it is looked
        // up again by id both while waiting and afterwards.
        const int64_t id = card->data().order.id;
        clickCardAction(card, QStringLiteral("accepted"));
        ASSERT_TRUE(TourSession::waitFor([&] {
            // Accepted, and no longer busy (a busy card ignores taps).
            return orders->cardFor(id) && orders->cardFor(id)->data().order.status == QLatin1String("accepted")
                   && !orders->cardFor(id)->data().loading;
        }, 30000)) << "Accept Order did not take";
        card = orders->cardFor(id);
        TourSession::settle();
        check(QStringLiteral("orders-accepted"));
    }
    // Like the actions, the QR button is drawn by the card, so it is reached through its
    // rectangle, mapped to the window.
    const QRect qr = card->qrButtonRect();
    ASSERT_FALSE(qr.isEmpty()) << "the accepted order shows no payment QR button";
    session->clickAt(card->mapTo(session->window(), qr.center()));
    ASSERT_TRUE(TourSession::waitFor([&] { return session->topOverlay() != nullptr; })) << "the order's payment QR did not open";
    expectQr(QStringLiteral("payment-qr-order"), QStringLiteral("upi://pay"));
    checkOverlay(QStringLiteral("payment-qr-order"), fractionOfWidth(0.9, 0.85));

    // Kept for the same reason: after the order's page has been opened and left, the card is
    // looked up again by this id.
    const int64_t orderId = card->data().order.id;
    // "Mark as Paid" asks first (serve the rest and pay): at most 80 % high.
    clickCardAction(card, QStringLiteral("paid"));
    // Only the height has a limit here, 576 px in a window of 1280x720. The question is closed
    // with Esc and not confirmed, since the steps below go on with the same order.
    checkOverlay(QStringLiteral("mark-paid"), [](QSize w) { return ExpectedSize{0, 0, int(w.height() * 0.8)}; });

    // The card opens the order's page.
    session->clickAt(card->mapTo(session->window(), QPoint(card->width() / 2, 12)));
    Navigator *nav = session->navigator();
    // A page counts as opened only when something other than a main screen lies on top of at least
    // one other route. The cast also rules out a new main screen put in the old one's place.
    if (TourSession::waitFor([&] { return nav->top() != session->mainScreen() && nav->routeCount() > 1 && !qobject_cast<MainScreen *>(nav->top()); }, 5000)) {
        TourSession::settle();
        check(QStringLiteral("order-details"));
        if (QWidget *back = session->find<QWidget>(QStringLiteral("detailsBack")))
            session->click(back);
        ASSERT_TRUE(TourSession::waitFor([&] { return qobject_cast<MainScreen *>(nav->top()) != nullptr; }, 5000));
    } else {
        ADD_FAILURE() << "a click on the order card did not open its page";
    }

    // The kitchen ticket's preview: half the window (400 to 600) from 900 px,
    // else 90 %; 300 px high at least, 90 % of the window at most. Closed
    // with Esc, the very next click on a tab must be taken.
    card = orders->cardFor(orderId);
    ASSERT_NE(card, nullptr);
    clickCardAction(card, QStringLiteral("print_kot"));
    // In numbers: 800 px gives a width of 720; 1280 gives 640, cut to 600; 1920 gives 960, also
    // cut to 600. At 1280x720 the height may run from 300 to 648.
    checkOverlay(QStringLiteral("kot-preview"), [](QSize w) {
        return ExpectedSize{w.width() >= 900 ? std::clamp(w.width() / 2, 400, 600) : int(w.width() * 0.9), 300,
                            int(w.height() * 0.9)};
    });
    openTabWithin(QStringLiteral("Tables"), 0);

    QPushButton *tableQr = nullptr;
    ASSERT_TRUE(TourSession::waitFor([&] { return (tableQr = session->find<QPushButton>(QStringLiteral("tableQrButton"))) != nullptr; }, 30000));
    TourSession::settle();
    check(QStringLiteral("tables"));
    session->click(tableQr);
    ASSERT_TRUE(TourSession::waitFor([&] { return session->topOverlay() != nullptr; })) << "the table QR did not open";
    expectQr(QStringLiteral("table-qr"), QStringLiteral("http"));
    checkOverlay(QStringLiteral("table-qr"));

    session->click(session->find<QWidget>(QStringLiteral("addTableButton")));
    checkOverlay(QStringLiteral("add-table"), fractionOfWidth(0.9, 0.85, 200));
    check(QStringLiteral("tables-after-dialogs"));

    // The occupied table's "Edit Order" continues the order on the Menu tab.
    QWidget *edit = session->findText(QStringLiteral("Edit Order"));
    ASSERT_NE(edit, nullptr) << "the occupied table shows no \"Edit Order\"";
    session->click(edit);
    // Here the program changes the tab, not a click on the navigation, so the index is written
    // out: 1 has to remain the Menu's index in MainScreen::navigationItems.
    ASSERT_TRUE(TourSession::waitFor([&] { return session->mainScreen()->selectedIndex() == 1; })) << "Edit Order did not open the Menu tab";
    auto *menu = qobject_cast<MenuScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(menu, nullptr);
    TourSession::waitFor([&] { return menu->contentArea()->state() == MenuContentArea::State::Grouped; }, 30000);
    // The button for cancelling the order is taken as the sign that the order has reached the Menu
    // tab. As with the wait before it, running out of time is no failure of its own; the check
    // that follows judges what is there.
    TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("cancelOrderButton")) != nullptr; }, 10000);
    check(QStringLiteral("menu-continued-order"));
}

TEST_P(Tour, Profile)
{
    openTab(QStringLiteral("Profile"));
    QWidget *screen = session->mainScreen()->currentTabScreen();
    ASSERT_TRUE(TourSession::waitFor([&] { return !screen->findChildren<QPushButton *>(QStringLiteral("menuEntry")).isEmpty(); }));
    check(QStringLiteral("profile"));
    // All entries share one object name and are told apart by their "menuTitle" property. They are
    // looked up anew for every use, and a missing one gives null, which visitPage reports by the
    // page's name.
    const auto entry = [&](const QString &title) -> QWidget * {
        for (QPushButton *b : session->mainScreen()->findChildren<QPushButton *>(QStringLiteral("menuEntry")))
            if (b->property("menuTitle").toString() == title)
                return b;
        return nullptr;
    };

    visitPage(QStringLiteral("edit-profile"), entry(QStringLiteral("Edit Profile")));
    visitPage(QStringLiteral("organization-settings"), entry(QStringLiteral("Organization Settings")), [&] {
        // The form, as "Edit" shows it: its first rows (the logo's upload
        // button) whole; rows further down may lie below the view.
        session->click(session->find<QWidget>(QStringLiteral("editButton")));
        ASSERT_TRUE(TourSession::waitFor([&] { return session->findText(QStringLiteral("Add Logo")) != nullptr; }))
            << "the organization form did not open";
        TourSession::settle();
        const QImage form = check(QStringLiteral("organization-edit"));
        // Run apart from check(), with false so that rows below the view are let pass. The staff
        // dialog further down passes true, as there every entry has to be whole.
        for (const QString &breach : WindowChecks(session->window(), session->layer(), form).cutEntries(false))
            ADD_FAILURE() << "organization-edit: " << breach.toStdString();
        // Saved without a name: the message that stays until dismissed
        // leaves Save and Cancel free, and a click dismisses it.
        auto *name = session->find<QWidget>(QStringLiteral("organization_nameField"));
        ASSERT_NE(name, nullptr);
        auto *nameEdit = name->findChild<QLineEdit *>(QStringLiteral("fieldEdit"));
        ASSERT_NE(nameEdit, nullptr);
        // The field is emptied with real key strokes, as a user would do it: QLineEdit emits
        // textEdited for those but not for setText. The form is left with this change unsaved, and
        // visitPage answers the question that may bring.
        session->click(nameEdit);
        nameEdit->selectAll();
        QTest::keyClick(nameEdit, Qt::Key_Backspace);
        ASSERT_TRUE(nameEdit->text().isEmpty());
        session->click(session->find<QWidget>(QStringLiteral("saveButton")));
        SnackBarHost *bars = session->navigator()->snackBars();
        ASSERT_TRUE(TourSession::waitFor([&] {
            return bars->current() && bars->current()->message == QStringLiteral("Organization name is required");
        })) << "a save without a name said nothing";
        TourSession::settle();
        // The message waits to be dismissed, so it may lie over the fields
        // of a form that fills the window; never over a button.
        const QImage refused = session->grab(QStringLiteral("organization-name-required"));
        // Three checks are picked instead of all(), because the message may rightly cover fields
        // here; messagesClear holds the rule about the buttons.
        const WindowChecks onRefusal(session->window(), session->layer(), refused);
        for (const QString &breach : onRefusal.readability() + onRefusal.wholeEntries() + onRefusal.messagesClear())
            ADD_FAILURE() << "organization-name-required: " << breach.toStdString();
        session->click(bars->currentWidget());
        // Asked straight after the click with no wait, so the message has to be gone once the
        // click has been handled.
        EXPECT_FALSE(bars->isShowing()) << "a click did not dismiss the message";
    });
    visitPage(QStringLiteral("staff-management"), entry(QStringLiteral("Staff Management")), [&] {
        session->click(session->find<QWidget>(QStringLiteral("addStaffButton")));
        // Left open, because the next step sends this same dialog empty.
        checkOverlay(QStringLiteral("add-staff"), fractionOfWidth(0.9, 0.85, 200), false);
        // Sent empty, the dialog shows an error under each required field
        // and grows to keep every entry whole.
        session->click(session->find<QWidget>(QStringLiteral("submitButton")));
        ASSERT_TRUE(TourSession::waitFor([&] { return session->findText(QStringLiteral("Phone number is required")) != nullptr; }))
            << "sent empty, the staff dialog showed no error";
        TourSession::settle();
        const QImage errors = check(QStringLiteral("add-staff-errors"));
        QStringList breaches = WindowChecks(session->window(), session->layer(), errors).cutEntries(true);
        // The dialog has grown by its error lines, so it is measured a second time against the
        // same rule: at 1280x720 it must still be 1152 px wide and no higher than 612.
        breaches += dialogSize(session->window(), session->topOverlay()->content(), fractionOfWidth(0.9, 0.85, 200));
        for (const QString &breach : breaches)
            ADD_FAILURE() << "add-staff-errors: " << breach.toStdString();
        closeTop();
        QWidget *more = nullptr;
        if (TourSession::waitFor([&] { return (more = session->find<QWidget>(QStringLiteral("moreButton"))) != nullptr; })) {
            session->click(more);
            checkOverlay(QStringLiteral("staff-actions"));
        } else {
            ADD_FAILURE() << "the staff list shows no member";
        }
    });
    // visitPage has already judged the page as it first appeared, which may be before its settings
    // were read; it is judged again once they are shown.
    visitPage(QStringLiteral("notification-settings"), entry(QStringLiteral("Notifications")), [&] {
        // Once the stored settings are read the page shows the language (and,
        // with no Hindi voice here, the warning under it).
        if (TourSession::waitFor([&] { return session->findText(QStringLiteral("Hindi (India) - Default")) != nullptr; }, 10000))
            check(QStringLiteral("notification-settings-loaded"));
        else
            ADD_FAILURE() << "the notification settings did not finish loading";
    });
    visitPage(QStringLiteral("printer-settings"), entry(QStringLiteral("Printer Settings")));

    // These entries open a dialog and not a page, so they go through checkOverlay, and there is no
    // back button to look for.
    session->click(entry(QStringLiteral("Auto Update")));
    checkOverlay(QStringLiteral("auto-update"));
    session->click(entry(QStringLiteral("Help & Support")));
    checkOverlay(QStringLiteral("help-support"));
    // The question is closed with Esc, not confirmed, so the user is still signed in when the
    // Profile tab is judged once more.
    session->click(session->find<QWidget>(QStringLiteral("logoutButton")));
    checkOverlay(QStringLiteral("sign-out-question"));
    check(QStringLiteral("profile-after-dialogs"));
}

TEST_P(Tour, MenuTools)
{
    openTab(QStringLiteral("Menu"));
    auto *menu = qobject_cast<MenuScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(menu, nullptr);
    MenuContentArea *area = menu->contentArea();
    ASSERT_TRUE(TourSession::waitFor([&] { return area->state() == MenuContentArea::State::Grouped; }, 30000));

    // The wide and the narrow layout name their copies of a button differently; anyOf takes the
    // one this window shows, so the test needs no case for the width.
    session->click(anyOf({"toolbarSortButton", "appBarSortButton"}));
    checkOverlay(QStringLiteral("sort-sheet"));
    session->click(anyOf({"toolbarPrinterButton", "appBarPrinterButton"}));
    checkOverlay(QStringLiteral("printer-sheet"));

    // Edit mode: the catalogue's categories and one dish's dialog.
    session->click(anyOf({"toolbarEditButton", "appBarEditButton"}));
    ASSERT_TRUE(TourSession::waitFor([&] { return area->isEditMode(); }));
    area->ensureLaidOut();
    check(QStringLiteral("menu-edit-mode"));
    if (QWidget *categories = anyOf({"editCategoriesButton", "filterEditCategoriesButton"})) {
        session->click(categories);
        checkOverlay(QStringLiteral("category-management"));
    } else {
        ADD_FAILURE() << "edit mode shows no button for the categories";
    }
    // Closing the category dialog reloads the catalogue; its tiles are placed
    // again at the next layout, which may not have run yet on a busy machine.
    QRect tile;
    // The value() calls make an empty catalogue harmless: no section gives an empty name, no dish
    // gives the id -1, and the wait simply polls again until a tile has a place.
    ASSERT_TRUE(TourSession::waitFor([&] {
        area->ensureLaidOut();
        const QString first = area->sectionNames().value(0);
        tile = area->tileRect(area->productIdsIn(first).value(0, -1));
        return !tile.isEmpty();
    })) << "the catalogue shows no dish after the category dialog";
    // The click goes to the middle of the tile's width, 20 px below its top edge, so it still hits
    // a tile whose lower part is cut off by the view. A tile 200 px wide at (10, 100) is clicked
    // at (109, 120).
    session->clickAt(area->viewport()->mapTo(session->window(), QPoint(tile.center().x(), tile.top() + 20)));
    // The dish's dialog: at most 1000 px wide and 85 % high from 1200 px,
    // else 95 % wide and 90 % high.
    checkOverlay(QStringLiteral("product-dialog"), [](QSize w) {
        // For the three windows: 800x700 gives a width of 760 and at most 630 of height, 1280x720
        // gives 1000 and 612, 1920x1080 gives 1000 and 918.
        return w.width() >= 1200 ? ExpectedSize{std::min(1000, w.width()), 0, int(w.height() * 0.85)}
                                 : ExpectedSize{int(w.width() * 0.95), 0, int(w.height() * 0.9)};
    });
    // The same button switches edit mode off again, and the menu is judged a last time to see that
    // nothing of that mode stays behind.
    session->click(anyOf({"toolbarEditButton", "appBarEditButton"}));
    TourSession::waitFor([&] { return !area->isEditMode(); });
    check(QStringLiteral("menu-after-edit-mode"));
}

TEST_P(Tour, ReportsAndExpenses)
{
    ASSERT_TRUE(TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("analyticsAction")) != nullptr; }));
    visitPage(QStringLiteral("analytics"), session->find<QWidget>(QStringLiteral("analyticsAction")), [&] {
        // Waits for the loading sign to go away. The page is judged afterwards in either case, so
        // a load that never ends shows up in that grab.
        TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("ordersLoading")) == nullptr; }, 15000);
        check(QStringLiteral("analytics-loaded"));
        // The range's own text opens the date-range dialog.
        session->click(session->find<QWidget>(QStringLiteral("rangeText")));
        checkOverlay(QStringLiteral("date-range"));
    });
    // A bought item with a photo of its receipt: its thumbnail opens the
    // receipt viewer.
    ASSERT_TRUE(seedExpenseWithReceipt());
    // The expense was put into the back end before this page opens. The pages visited inside the
    // callback lie on top of the expenses, and each has to lead back to them before the next is
    // opened.
    visitPage(QStringLiteral("expenses"), session->find<QWidget>(QStringLiteral("expensesCard")), [&] {
        QWidget *thumb = nullptr;
        if (TourSession::waitFor([&] { return (thumb = session->find<QWidget>(QStringLiteral("receiptThumbnail"))) != nullptr; }, 15000))
            visitPage(QStringLiteral("receipt-viewer"), thumb, [&] {
                auto *viewer = qobject_cast<ReceiptViewerScreen *>(session->navigator()->top());
                ASSERT_NE(viewer, nullptr);
                // Either outcome ends the wait, so a photo that fails to load is reported at once
                // and not after the full fifteen seconds.
                ASSERT_TRUE(TourSession::waitFor([&] { return viewer->imageShown() || viewer->imageFailed(); }, 15000));
                EXPECT_TRUE(viewer->imageShown()) << "the receipt's photo did not load";
                TourSession::settle();
                check(QStringLiteral("receipt-viewer-loaded"));
            });
        else
            ADD_FAILURE() << "the expense with a receipt shows no thumbnail";
        visitPage(QStringLiteral("expense-form"), session->find<QWidget>(QStringLiteral("addExpenseButton")), [&] {
            // A progress ring stands in for the form until the expense items
            // have loaded; the receipt panel is there to click only then.
            QWidget *receipt = nullptr;
            ASSERT_TRUE(TourSession::waitFor([&] { return (receipt = session->find<QWidget>(QStringLiteral("receiptPanel"))) != nullptr; }))
                << "the expense form did not finish loading";
            check(QStringLiteral("expense-form-loaded"));
            session->click(receipt);
            checkOverlay(QStringLiteral("image-source-sheet"));
        });
        visitPage(QStringLiteral("expense-items"), session->find<QWidget>(QStringLiteral("itemsButton")));
    });
    // The menu-photo upload, from the Dashboard's card.
    visitPage(QStringLiteral("ai-menu-upload"), session->find<QWidget>(QStringLiteral("aiMenuUploadAction")));
}

// The theme changes while a screen is open (the desktop's setting, or the
// Dashboard's own button): every tab and page follows at once.
TEST_P(Tour, ThemeChangeOnOpenScreens)
{
    // The first switch should meet a Dashboard that already has its data, as it is the open,
    // filled screen that has to follow the theme.
    TourSession::waitFor([&] { return session->findText(QStringLiteral("Quorvel Demo Kitchen")) != nullptr; });
    {
        // The Dashboard's button, twice.
        const bool wasDark = session->dark();
        // Clicked twice, so the Dashboard is judged in both themes and ends in the one it started
        // with, which the ASSERT after the loop confirms. The button is looked up again for each
        // click.
        for (const char *step : {"dashboard-theme-button", "dashboard-theme-button-back"}) {
            QPushButton *button = session->find<QPushButton>(QStringLiteral("themeButton"));
            ASSERT_NE(button, nullptr);
            const bool before = session->dark();
            session->click(button);
            ASSERT_TRUE(TourSession::waitFor([&] { return session->dark() != before; }, 5000)) << "the theme button did nothing";
            TourSession::settle();
            check(QString::fromLatin1(step));
        }
        ASSERT_EQ(session->dark(), wasDark);
    }
    visitPage(QStringLiteral("analytics"), session->find<QWidget>(QStringLiteral("analyticsAction")), [&] {
        TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("ordersLoading")) == nullptr; }, 15000);
        themeRound(QStringLiteral("analytics"));
    });
    visitPage(QStringLiteral("expenses"), session->find<QWidget>(QStringLiteral("expensesCard")), [&] {
        themeRound(QStringLiteral("expenses"));
        // The form lies on the expenses page, which lies on the main screen. themeRound compares
        // both the top page and the tab at the bottom, so a switch that rebuilt either of them is
        // noticed.
        visitPage(QStringLiteral("expense-form"), session->find<QWidget>(QStringLiteral("addExpenseButton")),
                  [&] { themeRound(QStringLiteral("expense-form")); });
        visitPage(QStringLiteral("expense-items"), session->find<QWidget>(QStringLiteral("itemsButton")),
                  [&] { themeRound(QStringLiteral("expense-items")); });
    });

    openTab(QStringLiteral("Menu"));
    auto *menu = qobject_cast<MenuScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(TourSession::waitFor([&] { return menu->contentArea()->state() == MenuContentArea::State::Grouped; }, 30000));
    // The tiles are placed before the theme changes, so the round begins with a menu that is fully
    // laid out.
    menu->contentArea()->ensureLaidOut();
    themeRound(QStringLiteral("menu"));

    openTab(QStringLiteral("Orders"));
    auto *orders = qobject_cast<OrdersScreen *>(session->mainScreen()->currentTabScreen());
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(waitForOrderCard(orders), nullptr) << "the seeded order does not show";
    TourSession::settle();
    themeRound(QStringLiteral("orders"));

    openTab(QStringLiteral("Tables"));
    ASSERT_TRUE(TourSession::waitFor([&] { return session->find<QPushButton>(QStringLiteral("tableQrButton")) != nullptr; }, 30000));
    TourSession::settle();
    themeRound(QStringLiteral("tables"));

    openTab(QStringLiteral("Profile"));
    QWidget *profile = session->mainScreen()->currentTabScreen();
    ASSERT_TRUE(TourSession::waitFor([&] { return !profile->findChildren<QPushButton *>(QStringLiteral("menuEntry")).isEmpty(); }));
    themeRound(QStringLiteral("profile"));
    const auto entry = [&](const QString &title) -> QWidget * {
        for (QPushButton *b : session->mainScreen()->findChildren<QPushButton *>(QStringLiteral("menuEntry")))
            if (b->property("menuTitle").toString() == title)
                return b;
        return nullptr;
    };
    // Five pages get the same round. The place is made from the title, so "Staff Management" is
    // grabbed as "staff-management-theme-switched" and "staff-management-theme-back".
    for (const QString &title : {QStringLiteral("Edit Profile"), QStringLiteral("Organization Settings"), QStringLiteral("Staff Management"),
                                 QStringLiteral("Notifications"), QStringLiteral("Printer Settings")}) {
        const QString place = title.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        visitPage(place, entry(title), [&] {
            // Two of the pages fill in after they open, so the theme is switched once their
            // contents have come. These waits report nothing themselves; the Profile test is the
            // one that fails when the contents stay away.
            if (title == QLatin1String("Notifications"))
                TourSession::waitFor([&] { return session->findText(QStringLiteral("Hindi (India) - Default")) != nullptr; }, 10000);
            if (title == QLatin1String("Staff Management"))
                TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("moreButton")) != nullptr; });
            themeRound(place);
        });
    }
}

// A number the back end does not know: the sign-up's pages, as a new
// restaurant's owner meets them.
class SignUpTour : public ::testing::TestWithParam<TourCase> {
protected:
    // The last argument, true, is what sets this session apart from the tour's: it begins at the
    // sign-up. The name holds only the window's case, which is enough as long as this fixture has
    // a single test.
    void SetUp() override
    {
        const std::string name = caseName(GetParam()) + "_SignUp";
        session = std::make_unique<TourSession>(QSize(GetParam().width, GetParam().height), GetParam().dark,
                                                QString::fromStdString(name), true);
        ASSERT_TRUE(session->start()) << session->why().toStdString();
    }
    void TearDown() override { session.reset(); }

    void check(const QString &place)
    {
        const QImage image = session->grab(place);
        const WindowChecks checks(session->window(), session->layer(), image);
        for (const QString &breach : checks.all())
            ADD_FAILURE() << place.toStdString() << ": " << breach.toStdString();
    }

    // The click gives the field the focus, then the keys are sent one by one, so the field handles
    // them as it handles typing. Nothing is cleared first: the text is added to what the field
    // already holds.
    void type(const char *field, const QString &text)
    {
        auto *edit = session->find<QWidget>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << "no field " << field;
        session->click(edit);
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<TourSession> session;
};

TEST_P(SignUpTour, NewRestaurantSetUp)
{
    // The button is looked up once and then clicked on two pages, so the sign-up must keep this
    // one widget through its steps.
    QWidget *next = session->find<QWidget>(QStringLiteral("primaryButton"));
    ASSERT_NE(next, nullptr);
    check(QStringLiteral("sign-up-you"));
    type("firstNameField", QStringLiteral("Asha"));
    type("lastNameField", QStringLiteral("Verma"));
    session->click(next);
    // A field of the next page is the sign that the step was taken; the same is done for the tax
    // page and for the way back.
    ASSERT_TRUE(TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("restaurantNameField")) != nullptr; }))
        << "NEXT did not lead to the restaurant's page";
    TourSession::settle();
    check(QStringLiteral("sign-up-restaurant"));
    type("restaurantNameField", QStringLiteral("Asha's Dhaba & Grill"));
    type("addressField", QStringLiteral("12 MG Road, Indiranagar"));
    type("stateField", QStringLiteral("Karnataka"));
    type("pincodeField", QStringLiteral("560038"));
    session->click(next);
    ASSERT_TRUE(TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("gstNumberField")) != nullptr; }))
        << "NEXT did not lead to the tax page";
    TourSession::settle();
    check(QStringLiteral("sign-up-tax"));
    // The step back must show the restaurant's page again, and that page is judged a second time,
    // now with the typed texts in it.
    session->click(session->find<QWidget>(QStringLiteral("backStepButton")));
    ASSERT_TRUE(TourSession::waitFor([&] { return session->find<QWidget>(QStringLiteral("restaurantNameField")) != nullptr; }));
    TourSession::settle();
    check(QStringLiteral("sign-up-back"));
}

INSTANTIATE_TEST_SUITE_P(Windows, SignUpTour,
                         ::testing::Values(TourCase{800, 700, false}, TourCase{800, 700, true}, TourCase{1280, 720, false},
                                           TourCase{1280, 720, true}, TourCase{1920, 1080, false}, TourCase{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<TourCase> &info) { return caseName(info.param); });

// The widths fall on either side of the limits in the size rules: 800 is below 900, 1280 lies
// between 900 and 1400, and 1920 is above 1400, so each branch is taken in both themes. A new
// limit outside these gaps needs a window of its own here.
INSTANTIATE_TEST_SUITE_P(Windows, Tour,
                         ::testing::Values(TourCase{800, 700, false}, TourCase{800, 700, true}, TourCase{1280, 720, false},
                                           TourCase{1280, 720, true}, TourCase{1920, 1080, false}, TourCase{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<TourCase> &info) { return caseName(info.param); });

}  // namespace

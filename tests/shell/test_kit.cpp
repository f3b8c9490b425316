/*
 * Drives the UI widgets as a user would, with simulated clicks, keys and mouse moves, and checks
 * the state and geometry that result. The KitTest fixture gives each test a fresh 800 by 600
 * window filled by a Navigator; routes are pushed onto it, and snack bars, dialogs and sheets
 * appear over it. Results that need the event loop are awaited with waitUntil or spin before they
 * are checked. The image tests run a small HTTP server in the same process and point the shared
 * image loader at a scratch cache directory first.
 */
#include "app/widgets/animations.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/long_press_detector.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/network_image.h"
#include "app/widgets/network_image_loader.h"
#include "app/widgets/profile_avatar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/swipe_detector.h"
#include "app/widgets/themed_form_field.h"
#include "app/widgets/toggle_switch.h"
#include "app/utils/form_validators.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QNetworkDiskCache>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

// Fixture for the tests of this file. The window is a member and the parent of the navigator, so
// the raw nav pointer stays valid for the whole test and the navigator goes with the window.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With animations off, tests can read final positions straight after a call, such as a
        // toggle's knob at 1.0 or a sheet on the bottom edge.
        Animations::setEnabled(false);
        window.resize(800, 600);
        nav = new Navigator(&window);
        window.setCentralWidget(nav);
        window.show();
    }
    // Minimal top-level window that keeps one child as large as itself, so that nav->width() and
    // nav->height() are the window's own size.
    struct Window : QWidget {
        void setCentralWidget(QWidget *w)
        {
            central = w;
            w->setGeometry(rect());
        }
        void resizeEvent(QResizeEvent *) override
        {
            // The pointer is null until setCentralWidget() has run, so a resize event before that
            // has nothing to lay out.
            if (central)
                central->setGeometry(rect());
        }
        QWidget *central = nullptr;
    } window;
    Navigator *nav = nullptr;
};

// Makes a page without a parent for the navigator to take over. The name is also set as object
// name, which is how tests tell through nav->top() which page is showing.
QWidget *route(const QString &name)
{
    auto *w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

TEST_F(KitTest, RouteStackPushReplacePopRemoveAll)
{
    // The spy is attached before the first push, so the count at the end covers every change of
    // the stack.
    QSignalSpy topChanged(nav, &Navigator::topRouteChanged);
    nav->push(route(QStringLiteral("a")));
    nav->push(route(QStringLiteral("b")));
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("b"));
    EXPECT_EQ(nav->routeCount(), 2);

    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> b = nav->top();
    nav->replace(route(QStringLiteral("c")));
    EXPECT_EQ(nav->routeCount(), 2);
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("c"));
    EXPECT_TRUE(waitUntil([&] { return b.isNull(); }));  // replaced routes are deleted

    EXPECT_TRUE(nav->pop());
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("a"));
    EXPECT_TRUE(nav->top()->isVisible());
    EXPECT_FALSE(nav->pop());  // the last route stays
    EXPECT_EQ(nav->routeCount(), 1);

    nav->push(route(QStringLiteral("d")));
    nav->push(route(QStringLiteral("e")));
    nav->pushAndRemoveAll(route(QStringLiteral("login")));
    EXPECT_EQ(nav->routeCount(), 1);
    EXPECT_EQ(nav->top()->objectName(), QStringLiteral("login"));
    // Seven changes: push a, push b, replace with c, one pop, push d, push e and the final removal
    // of all. The refused pop changes nothing and must not be reported.
    EXPECT_EQ(topChanged.count(), 7);
    EXPECT_EQ(Navigator::of(nav->top()), nav);
}

TEST_F(KitTest, SnackBarsQueueOneAtATime)
{
    SnackBarHost *host = nav->snackBars();
    QSignalSpy shown(host, &SnackBarHost::shown);
    SnackBar first;
    first.message = QStringLiteral("first");
    // Short enough to run out during the wait below, while the second bar's 60000 ms keep it up
    // during its geometry checks.
    first.durationMs = 150;
    SnackBar second;
    second.message = QStringLiteral("second");
    second.floating = true;
    second.durationMs = 60000;
    host->show(first);
    host->show(second);
    EXPECT_EQ(host->current()->message, QStringLiteral("first"));
    EXPECT_EQ(host->queuedCount(), 1);
    // One style for every bar: inset by its margin, on the bottom edge.
    EXPECT_EQ(host->currentWidget()->geometry().width(), nav->width() - 32);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: with a height of
    // 600 and a margin of 16 the bar ends at row 583.
    EXPECT_EQ(host->currentWidget()->geometry().bottom(), nav->height() - 1 - 16);

    ASSERT_TRUE(waitUntil([&] { return host->current() && host->current()->message == QStringLiteral("second"); }));
    // Floating: inset by its margin.
    EXPECT_EQ(host->currentWidget()->geometry().left(), 16);
    EXPECT_EQ(host->currentWidget()->geometry().width(), nav->width() - 32);
    EXPECT_EQ(host->currentWidget()->geometry().bottom(), nav->height() - 1 - 16);
    EXPECT_EQ(shown.count(), 2);
    // Nothing is queued behind the second bar, so hiding it leaves the host empty.
    host->hideCurrent();
    EXPECT_FALSE(host->isShowing());
}

// A bar never covers a button a user could press: not a page's Save and
// Cancel at the bottom edge, not the buttons of an open dialog that fills
// most of the window. Asked for twice, the same news shows once.
TEST_F(KitTest, SnackBarsKeepClearOfButtonsAndShowTheSameNewsOnce)
{
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->addWidget(new QLineEdit(page));
    col->addStretch(1);
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), page);
    auto *save = new QPushButton(QStringLiteral("Save"), page);
    row->addWidget(cancel);
    row->addWidget(save);
    col->addLayout(row);
    nav->push(page);
    // The layout has to place the buttons first; the bar's position depends on where they are.
    spin(50);
    SnackBarHost *host = nav->snackBars();
    // Gives a widget's rectangle in navigator coordinates, the same system as the bar's geometry,
    // so the two can be intersected.
    auto mapped = [&](QWidget *w) { return QRect(w->mapTo(nav, QPoint(0, 0)), w->size()); };

    SnackBar bar;
    bar.message = QStringLiteral("Organization name is required");
    bar.durationMs = 24 * 60 * 60 * 1000;
    host->show(bar);
    const QRect placed = host->currentWidget()->geometry();
    EXPECT_FALSE(placed.intersects(mapped(save)));
    EXPECT_FALSE(placed.intersects(mapped(cancel)));
    // Avoiding the buttons is not enough: the bar has to stand above their row, not below or
    // beside it.
    EXPECT_LT(placed.bottom(), mapped(save).top());

    SnackBar refusal;
    refusal.message = QStringLiteral("An amount cannot be more than ₹10000000");
    // Starts from an empty host, so the first refusal shows at once and the four repeats must be
    // dropped rather than queued.
    host->clear();
    for (int i = 0; i < 5; ++i)
        host->show(refusal);
    EXPECT_EQ(host->current()->message, refusal.message);
    EXPECT_EQ(host->queuedCount(), 0);

    // A dialog almost as tall as the window, its buttons at its foot.
    auto *panel = new QWidget;
    auto *panelCol = new QVBoxLayout(panel);
    auto *text = new QLabel(QStringLiteral("Product"), panel);
    // 440 of the window's 600 pixels, which leaves little free room above or below the dialog for
    // a message.
    text->setMinimumHeight(440);
    panelCol->addWidget(text);
    auto *dialogSave = new QPushButton(QStringLiteral("Create Product"), panel);
    panelCol->addWidget(dialogSave);
    ModalOverlay::open(page, panel, ModalOverlay::Options{});
    spin(50);
    host->show(bar);
    host->hideCurrent();  // the refusal goes; the dialog's message shows
    spin(50);
    ASSERT_TRUE(host->isShowing());
    EXPECT_FALSE(host->currentWidget()->geometry().intersects(mapped(dialogSave)));
    host->clear();
}

TEST_F(KitTest, SnackBarActionRunsOnceAndHides)
{
    SnackBarHost *host = nav->snackBars();
    int ran = 0;
    SnackBar bar;
    bar.message = QStringLiteral("Session expired");
    bar.actionLabel = QStringLiteral("Login Now");
    bar.onAction = [&] { ++ran; };
    host->show(bar);
    auto *button = host->currentWidget()->findChild<QPushButton *>(QStringLiteral("snackBarAction"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Login Now"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(host->isShowing());
    // With no bar showing there is no action to run: the call returns false and the counter stays
    // at 1.
    EXPECT_FALSE(host->triggerAction());
    EXPECT_EQ(ran, 1);
}

TEST_F(KitTest, SnackBarsClearDropsTheQueue)
{
    SnackBarHost *host = nav->snackBars();
    for (int i = 0; i < 3; ++i) {
        SnackBar bar;
        // The texts differ because equal messages are merged; three distinct ones leave one bar
        // showing and two in the queue for clear() to drop.
        bar.message = QStringLiteral("m%1").arg(i);
        host->show(bar);
    }
    host->clear();
    EXPECT_FALSE(host->isShowing());
    EXPECT_EQ(host->queuedCount(), 0);
}

// Which of the two ways out without an answer a dialog allows: a click on the scrim around the
// card, or the Escape key.
struct DismissCase {
    bool barrier;
    bool escape;
};

class DialogDismissTest : public KitTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(DialogDismissTest, OutsideClickAndEscFollowTheRules)
{
    nav->push(route(QStringLiteral("home")));
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Exit App");
    spec.text = QStringLiteral("Are you sure?");
    // The second string of each button is the value handed to the result callback when that button
    // is clicked; the first is its label.
    spec.buttons = {{QStringLiteral("Cancel"), QStringLiteral("cancel"), std::nullopt, false},
                    {QStringLiteral("Exit"), QStringLiteral("exit"), std::nullopt, false}};
    spec.barrierDismissible = GetParam().barrier;
    spec.escapeDismissible = GetParam().escape;
    std::vector<QVariant> results;
    // Closing may delete the overlay at a later point, so it is held by a QPointer, and the checks
    // below ask for null before isClosed().
    QPointer<ModalOverlay> overlay = AppDialog::show(nav->top(), spec, [&](const QVariant &r) { results.push_back(r); });
    ASSERT_TRUE(overlay);
    EXPECT_EQ(ModalOverlay::openOverlays(nav).size(), 1);

    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_EQ(overlay.isNull() || overlay->isClosed(), GetParam().escape);
    if (!GetParam().escape) {
        // Outside the card: the top-left corner of the scrim.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(overlay->isClosed(), GetParam().barrier);
    }
    if (overlay && !overlay->isClosed()) {
        // A press on the card itself never closes it.
        QWidget *card = overlay->content();
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(overlay->isClosed());
        auto buttons = card->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 2);
        // The buttons come in the order of the spec, so index 1 is Exit and the callback receives
        // its value, exit.
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].toString(), QStringLiteral("exit"));
    } else {
        // A dismissal calls the callback too, exactly once and with a null value, so the caller
        // can tell it from an answer.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].isNull());  // closed without an answer
    }
}

// Each case takes another path: the first dialog ends at Escape, the second survives that and ends
// at the outside click, and the third survives both and is answered with its Exit button.
INSTANTIATE_TEST_SUITE_P(Rules, DialogDismissTest,
                         ::testing::Values(DismissCase{true, true}, DismissCase{true, false}, DismissCase{false, false}));

TEST_F(KitTest, BottomSheetSitsOnTheBottomEdgeAndClosesWithoutResult)
{
    nav->push(route(QStringLiteral("home")));
    auto *content = new QLabel(QStringLiteral("Choose"));
    content->setMinimumHeight(120);
    // A starting value that is not null separates a callback that has not run from one that ran
    // with an empty result.
    QVariant result = QStringLiteral("unset");
    QPointer<ModalOverlay> sheet = BottomSheet::show(nav->top(), content, [&](const QVariant &r) { result = r; });
    ASSERT_TRUE(sheet);
    const QRect g = sheet->content()->geometry();
    EXPECT_EQ(g.bottom(), nav->height() - 1);
    EXPECT_EQ(g.width(), nav->width());
    // A press on a row of the sheet that does not take presses itself (a
    // label, a list row handled on release) bubbles up but must not dismiss.
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(sheet->isClosed());
    EXPECT_EQ(result.toString(), QStringLiteral("unset"));
    // The point lies far above the sheet, on the scrim, so this click dismisses it with a null
    // result.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(result.isNull());
}

TEST_F(KitTest, ToggleFlowLongPressAndSwipe)
{
    ToggleSwitch toggle;
    // No layout sizes this widget, so it takes its hint before the click, which lands on its
    // centre.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);

    QWidget flow;
    auto *layout = new FlowLayout(&flow, 10, 10);
    for (int i = 0; i < 5; ++i) {
        auto *w = new QWidget;
        w->setFixedSize(100, 30);
        layout->addWidget(w);
    }
    // Three items need 3 * 100 + 2 * 10 = 320 of the 330 pixels and a fourth would need 430, so
    // five items make two rows. At 600 all five fit in one, as they need 540.
    EXPECT_EQ(layout->heightForWidth(330), 30 + 10 + 30);  // three per row, two rows
    EXPECT_EQ(layout->heightForWidth(600), 30);

    QWidget target;
    target.resize(200, 100);
    target.show();
    LongPressDetector longPress(&target, 100);
    QSignalSpy pressed(&longPress, &LongPressDetector::longPressed);
    QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
    QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(50, 50));  // a short tap
    // Waits twice the 100 ms hold time: a release that failed to stop the timer would show up here
    // as a second signal.
    spin(200);
    EXPECT_EQ(pressed.count(), 1);

    QWidget card;
    card.resize(300, 100);
    card.show();
    // The drag below runs from x 10 to x 120. Its distance of 110 is reported as it is, and the
    // flag beside it is true because 110 is beyond the threshold of 80.
    SwipeDetector swipe(&card, 80);
    QSignalSpy ended(&swipe, &SwipeDetector::swipeEnded);
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(10, 50));
    QTest::mouseMove(&card, QPoint(60, 52));
    QTest::mouseMove(&card, QPoint(120, 52));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(120, 52));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 110);
    EXPECT_TRUE(ended[0][1].toBool());
}

TEST_F(KitTest, ThemedFieldShowsValidatorMessage)
{
    ThemedFormField::Options o;
    o.label = QStringLiteral("First name");
    o.maxLength = 20;
    o.validator = [](const QString &t) { return FormValidators::validateName(t, QStringLiteral("First name")); };
    ThemedFormField field(o);
    field.setText(QStringLiteral(" a "));
    // validate() returns the validator's message and also stores it for display, so both reads
    // must agree. The text trims to one letter, below the minimum of two.
    EXPECT_EQ(field.validate(), QStringLiteral("First name must be at least 2 characters"));
    EXPECT_EQ(field.errorText(), QStringLiteral("First name must be at least 2 characters"));
    field.setText(QStringLiteral("Asha"));
    // Corrected, the message goes as the text changes, before any check.
    EXPECT_EQ(field.errorText(), QString());
    EXPECT_EQ(field.validate(), std::nullopt);
    EXPECT_EQ(field.findChild<QLabel *>(QStringLiteral("fieldCounter"))->text(), QStringLiteral("4/20"));
    // Still wrong after an edit, it says what is wrong now.
    field.setText(QString());
    field.validate();
    // No validate() call follows: once an error is showing, a change of text runs the validator
    // again, and the required message gives way to the one about length.
    field.setText(QStringLiteral("A"));
    EXPECT_EQ(field.errorText(), QStringLiteral("First name must be at least 2 characters"));
}

// A local image server: counts requests, answers a PNG that may be cached.
class ImageServer {
public:
    // Encodes a 40 by 20 red picture once and registers the two addresses. The handlers capture
    // this, so the object has to stay at one place in memory while the server runs.
    ImageServer()
    {
        QImage img(40, 20, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        server.route(QStringLiteral("/logo.png"), [this] {
            ++hits;
            QHttpServerResponse r(QByteArrayLiteral("image/png"), png);
            // Lets the stored copy count as fresh for a day; that is what allows a later load
            // without asking the server again.
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("public, max-age=86400"));
            return r;
        });
        server.route(QStringLiteral("/missing.png"), [this] {
            ++hits;
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        // Port 0 lets the system pick a free port, and listen() returns the one it got, or 0 on
        // failure.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    QHttpServer server;
    QByteArray png;
    int hits = 0;
    int port = 0;
};

TEST_F(KitTest, NetworkImageUsesItsDiskCache)
{
    const QString cacheDir = quorvel::test::makeScratchDir(QStringLiteral("image-cache"));
    // The loader is one shared instance, so each image test sets its own fresh directory and finds
    // no pictures of another test.
    NetworkImageLoader::instance().setCacheDirectory(cacheDir);
    // Held by pointer so that the server can be destroyed in the middle of the test.
    auto server = std::make_unique<ImageServer>();
    ASSERT_GT(server->port, 0);
    const QString url = server->url(QStringLiteral("/logo.png"));

    NetworkImage first;
    first.resize(80, 40);
    first.setUrl(url);
    ASSERT_TRUE(waitUntil([&] { return first.state() == NetworkImage::State::Loaded; }));
    EXPECT_EQ(first.image().size(), QSize(40, 20));
    EXPECT_EQ(server->hits, 1);
    EXPECT_GT(NetworkImageLoader::instance().diskCache()->cacheSize(), 0);

    // With the server gone, the same address still loads from the disk cache.
    server.reset();
    NetworkImage second;
    second.resize(80, 40);
    second.setUrl(url);
    // Waits for any end of loading rather than for success, so a failed load is reported as the
    // wrong state and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return second.state() != NetworkImage::State::Loading; }));
    EXPECT_EQ(second.state(), NetworkImage::State::Loaded);
}

TEST_F(KitTest, AvatarFallsBackToInitialsWhenThePictureFails)
{
    NetworkImageLoader::instance().setCacheDirectory(quorvel::test::makeScratchDir(QStringLiteral("avatar-cache")));
    ImageServer server;
    ProfileAvatar avatar(server.url(QStringLiteral("/missing.png")), QStringLiteral("ravi"), QString(), 80, true);
    EXPECT_FALSE(avatar.showsInitials());  // loading: the spinner on the primary colour
    ASSERT_TRUE(waitUntil([&] { return avatar.showsInitials(); }));
    EXPECT_EQ(avatar.initials(), QStringLiteral("R"));
    // Without an address there is nothing to load, so the initials show at once and no wait is
    // needed.
    ProfileAvatar none(QString(), QString(), QString(), 40, false);
    EXPECT_TRUE(none.showsInitials());
    EXPECT_EQ(none.initials(), QStringLiteral("U"));
}

TEST_F(KitTest, NetworkImageRefusesOtherSchemes)
{
    NetworkImage img;
    // This file exists on the usual Linux system, so Failed comes from the refused scheme and not
    // from a missing file.
    img.setUrl(QStringLiteral("file:///etc/passwd"));
    ASSERT_TRUE(waitUntil([&] { return img.state() != NetworkImage::State::Loading; }));
    EXPECT_EQ(img.state(), NetworkImage::State::Failed);
}

}  // namespace

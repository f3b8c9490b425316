// The UI kit's rules that every screen leans on: switches draw the state they
// hold, value widgets leave the wheel to the page unless focused, dialogs and
// sheets take their share of the window and follow their content, messages
// can be dismissed and stay clear of dialogs and bars, text styles follow the
// theme, floating buttons follow their screen, glass in a dialog is solid.
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/app_theme.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/button_text.h"
#include "app/widgets/floating_placement.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/toggle_switch.h"
#include "app/widgets/wheel_guard.h"
#include "tests/shell/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::spin;
using quorvel::test::waitUntil;

namespace {

// A window holding a navigator, as the main window does.
struct Host {
    // Builds the window with a home page on the navigator. The home widget also serves the tests
    // as the context from which overlays are opened.
    explicit Host(QSize size)
    {
        // Set before anything is opened, so that overlays stand at their final place without
        // intermediate frames.
        Animations::setEnabled(false);
        window.resize(size);
        nav = new Navigator(&window);
        // No layout connects the navigator to the window, so its geometry is set by hand here and
        // again in resize().
        nav->setGeometry(window.rect());
        home = new QLabel(QStringLiteral("home"));
        nav->push(home);
        window.show();
        // Delivers the pending show and layout events, so a test can rely on the sizes as soon as
        // the constructor returns.
        QCoreApplication::processEvents();
    }
    // Resizes the window and the navigator together; resizing the window alone would leave the
    // navigator, and the overlays measured against it, at the old size.
    void resize(QSize size)
    {
        window.resize(size);
        nav->setGeometry(window.rect());
        QCoreApplication::processEvents();
    }
    QWidget window;
    Navigator *nav = nullptr;
    QWidget *home = nullptr;
};

// ---- ToggleSwitch ---------------------------------------------------------

TEST(ToggleSwitchRule, KnobShowsTheHeldStateHoweverItWasSet)
{
    Animations::setEnabled(false);
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    toggle.show();
    {
        // A screen loading stored settings sets the switch without signals.
        const QSignalBlocker quiet(&toggle);
        // The blocker keeps the change from being announced by a signal. A knob that moved only in
        // answer to that signal would stay at 0.0 while isChecked() says true.
        toggle.setChecked(true);
    }
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
    // The blocker's scope has ended, so this click takes the ordinary path. From a held state of
    // on, a single click must lead to off.
    QTest::mouseClick(&toggle, Qt::LeftButton);  // the user turns it off
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 0.0);
    toggle.setChecked(true);
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
}

// ---- Wheel over value widgets -------------------------------------------

struct WheelCase {
    // One value widget for the wheel test. The name becomes part of the test's name, make()
    // returns a new widget without a parent, and value() reads its state as a double so that one
    // test body serves all kinds.
    const char *name;
    std::function<QWidget *()> make;
    std::function<double(QWidget *)> value;
};

class WheelRule : public ::testing::TestWithParam<WheelCase> {};

void wheelDownOver(QWidget *target)
{
    // A wheel roll as the value widget receives it (from its inner line
    // edit, where it has one, the window system hands it on to the widget).
    const QPointF local = QPointF(target->rect().center());
    // An angle delta of -120 is one notch of a common mouse wheel, turned down. The pixel delta
    // stays empty, as it does for such a mouse.
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() returns after delivery, and a wheel event the widget does not accept travels on
    // to its parents. The caller can therefore read both the value and the scroll bar right away.
    QApplication::sendEvent(target, &wheel);
}

TEST_P(WheelRule, TheWheelScrollsThePageUnlessTheWidgetHasFocus)
{
    // Runs once for each widget kind, so in a single process the call is repeated and has to bear
    // that.
    WheelGuard::install();
    QScrollArea page;
    page.resize(400, 300);
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    // This line edit takes the focus first, so the value widget is known to be without it during
    // the first roll.
    auto *before = new QLineEdit;
    col->addWidget(before);
    col->addSpacing(100);
    QWidget *field = GetParam().make();
    col->addWidget(field);
    // Makes the form far taller than the 300 pixel page; without it the scroll bar would have no
    // range and could not show that the page moved.
    col->addSpacing(1500);
    page.setWidget(form);
    page.setWidgetResizable(true);
    page.show();
    // Focus is only meaningful in a window that is on screen, so the test stops here if it does
    // not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Rolling the wheel over it must not hand it the focus either.
    EXPECT_NE(field->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
    before->setFocus();
    // The value before any rolling; the first roll must leave it equal and the second must change
    // it.
    const double start = GetParam().value(field);

    wheelDownOver(field);
    EXPECT_EQ(GetParam().value(field), start) << "the stored value must not change while the form scrolls";
    EXPECT_GT(page.verticalScrollBar()->value(), 0) << "the page scrolls instead";

    // Once the user has chosen the field, the wheel is its own.
    page.verticalScrollBar()->setValue(0);
    // Focus set from code stands for the user choosing the field. The wheel then belongs to the
    // field, and the same roll as before has to change its value.
    field->setFocus();
    QCoreApplication::processEvents();
    wheelDownOver(field);
    EXPECT_NE(GetParam().value(field), start);
}

INSTANTIATE_TEST_SUITE_P(
    ValueWidgets, WheelRule,
    ::testing::Values(
        WheelCase{"combo",
                  [] {
                      auto *c = new QComboBox;
                      // A combo box starts at its first entry, so a roll down has entries left to
                      // move to: from index 0 it goes to 1.
                      c->addItems({QStringLiteral("Tax inclusive"), QStringLiteral("Tax exclusive"), QStringLiteral("Other")});
                      return c;
                  },
                  [](QWidget *w) { return double(static_cast<QComboBox *>(w)->currentIndex()); }},
        WheelCase{"slider",
                  [] {
                      auto *s = new QSlider(Qt::Horizontal);
                      s->setRange(0, 20);
                      // The middle of the range, so that a roll has room to change the value; at
                      // the lower end a roll down would do nothing and the focused check would
                      // fail.
                      s->setValue(10);
                      return s;
                  },
                  [](QWidget *w) { return double(static_cast<QSlider *>(w)->value()); }},
        WheelCase{"spin",
                  [] {
                      auto *s = new QDoubleSpinBox;
                      s->setRange(0, 100);
                      // Starts between the limits for the same reason as the slider: from 0, a
                      // roll down would have no effect.
                      s->setValue(50);
                      return s;
                  },
                  [](QWidget *w) { return static_cast<QDoubleSpinBox *>(w)->value(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Dialog and sheet sizes ---------------------------------------------

struct ShareCase {
    // The window size is the only parameter; the expected dialog sizes are computed from it inside
    // the tests.
    QSize window;
};

class DialogShare : public ::testing::TestWithParam<ShareCase> {};

// The width follows the window by a fixed share and the height has only an upper limit. For 800 by
// 700 that means a width of exactly 720 and a height of at most 595; after the window shrinks to
// 600 wide, the dialog must be 540.
TEST_P(DialogShare, DialogTakesItsShareOfTheWindowCentredAndKeepsItOnResize)
{
    Host host(GetParam().window);
    auto *content = new QLabel(QStringLiteral("A QR code"));
    content->setMinimumSize(200, 200);
    ModalOverlay::Options options;
    // Lifts the width limit in pixels, so that the share alone decides; a smaller limit could cut
    // the dialog on the wide windows.
    options.maxContentWidth = QWIDGETSIZE_MAX;
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.maxHeightShare = 0.85;
    QPointer<ModalOverlay> overlay = ModalOverlay::open(host.home, content, options);
    ASSERT_TRUE(overlay);
    // Checks the card against a window size passed in, so the same rules run before and after the
    // resize. Centres may be off by 1 because of whole pixels: a width of 720 at x 40 has its
    // centre at 399, not 400.
    auto check = [&](QSize window) {
        const QRect g = content->geometry();
        EXPECT_EQ(g.width(), int(window.width() * 0.9)) << window.width();
        EXPECT_LE(g.height(), int(window.height() * 0.85));
        EXPECT_NEAR(g.center().x(), window.width() / 2, 1);
        EXPECT_NEAR(g.center().y(), window.height() / 2, 1);
    };
    check(GetParam().window);
    host.resize(QSize(GetParam().window.width() - 200, GetParam().window.height()));
    check(QSize(GetParam().window.width() - 200, GetParam().window.height()));
    overlay->close();
}

TEST_P(DialogShare, ContentWiderThanItsRuleStaysCentred)
{
    Host host(GetParam().window);
    auto *content = new QLabel(QStringLiteral("Staff"));
    // The content insists on more than the dialog may take: for a window of 800 the limit is 400
    // and the minimum 500. The minimum wins, and the card must be centred by its real width
    // instead of running out to the right.
    content->setMinimumWidth(GetParam().window.width() / 2 + 100);
    ModalOverlay::Options options;
    options.maxContentWidth = GetParam().window.width() / 2;
    QPointer<ModalOverlay> overlay = ModalOverlay::open(host.home, content, options);
    ASSERT_TRUE(overlay);
    EXPECT_NEAR(content->geometry().center().x(), GetParam().window.width() / 2, 1);
    overlay->close();
}

TEST_P(DialogShare, APageInAScrollAreaShowsWholeWhenTheWindowHasRoom)
{
    Host host(GetParam().window);
    auto *dialog = new QWidget;
    auto *col = new QVBoxLayout(dialog);
    col->addWidget(new QLabel(QStringLiteral("Scan to Pay")));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *page = new QLabel(QStringLiteral("QR"));
    // The page's height is fixed from below, so a viewport of at least 520 pixels means that
    // nothing of it is scrolled away.
    page->setMinimumHeight(520);
    scroll->setWidget(page);
    col->addWidget(scroll);
    ModalOverlay::Options options;
    options.maxContentWidth = QWIDGETSIZE_MAX;
    options.widthShare = ModalOverlay::fixedShare(0.9);
    options.maxHeightShare = 0.85;
    // Asks for the dialog to be sized by the page inside the scroll area; a scroll area's own size
    // hint does not promise the height of its content.
    options.fitScrolledContent = true;
    QPointer<ModalOverlay> overlay = ModalOverlay::open(host.home, dialog, options);
    ASSERT_TRUE(overlay);
    QCoreApplication::processEvents();
    // The tallest the dialog may be: 595, 652 and 918 pixels for the three windows. In the lowest
    // window the title and margins may leave less than 520 for the page, and then the dialog has
    // to use all 595.
    const int most = int(GetParam().window.height() * 0.85);
    EXPECT_LE(dialog->height(), most);
    // The page shows whole, or the dialog takes all the room it may.
    EXPECT_TRUE(scroll->viewport()->height() >= 520 || dialog->height() == most)
        << "the page is cut at " << scroll->viewport()->height() << " px in a dialog " << dialog->height()
        << " px high, though it may be " << most;
    overlay->close();
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogShare,
                         ::testing::Values(ShareCase{QSize(800, 700)}, ShareCase{QSize(1366, 768)},
                                           ShareCase{QSize(1920, 1080)}));

TEST(SheetLayout, EntriesAddedAfterOpeningAreShownWhole)
{
    Host host(QSize(800, 700));
    auto *sheet = new QWidget;
    auto *col = new QVBoxLayout(sheet);
    col->addWidget(new QLabel(QStringLiteral("Select Image Source")));
    QPointer<ModalOverlay> overlay = BottomSheet::show(host.home, sheet);
    ASSERT_TRUE(overlay);
    QList<QPushButton *> entries;
    // The entries arrive while the sheet is already open, so the card has to grow after its first
    // layout and still end on the bottom edge.
    for (const QString &label : {QStringLiteral("Camera"), QStringLiteral("Gallery"), QStringLiteral("Remove Image")}) {
        auto *b = new QPushButton(label);
        col->addWidget(b);
        entries.append(b);
    }
    QWidget *card = overlay->content();
    // A button made without a parent starts 640x480 until a layout places
    // it, so its height alone says nothing: wait for every entry to stand
    // whole, in order, inside the card at the bottom edge.
    const auto shownWhole = [&] {
        // The same conditions as the checks after the wait, but as one yes or no answer that can
        // be polled while the layout settles.
        if (card->geometry().bottom() != host.nav->height() - 1)
            return false;
        for (int i = 0; i < entries.size(); ++i) {
            QPushButton *b = entries[i];
            // The button's rectangle is mapped into the card because the content may nest it
            // deeper; a height below the hint would mean a squeezed entry.
            if (b->height() < b->sizeHint().height() || !card->rect().contains(QRect(b->mapTo(card, QPoint(0, 0)), b->size())))
                return false;
            if (i > 0 && b->y() < entries[i - 1]->geometry().bottom())
                return false;
        }
        return true;
    };
    // The result is not used: if the wait runs out, the checks below fail one by one and name the
    // entry that is cut or overlapping.
    waitUntil(shownWhole);
    // Gives late layout events time to arrive, so a sheet that is right for a moment and then
    // shifts is noticed too.
    spin(50);
    EXPECT_EQ(card->geometry().bottom(), host.nav->height() - 1);
    for (int i = 0; i < entries.size(); ++i) {
        QPushButton *b = entries[i];
        EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
        const QRect inCard(b->mapTo(card, QPoint(0, 0)), b->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << b->text().toStdString();
        if (i > 0) {
            EXPECT_GE(b->y(), entries[i - 1]->geometry().bottom()) << "entries overlap";
        }
    }
    overlay->close();
}

TEST(SheetLayout, MarkPaidStyleCardHasABackgroundAndClosesWithEsc)
{
    Host host(QSize(1280, 720));
    QFrame *card = AppDialog::emptyCard();
    auto *col = new QVBoxLayout(card);
    col->addWidget(new QLabel(QStringLiteral("Mark Order as Paid")));
    // A lone ampersand in a button's text marks a shortcut letter and is not drawn. Doubling it
    // makes the button show one, which is why the text is expected to hold two.
    auto *confirm = new QPushButton(literalButtonText(QStringLiteral("Serve & Mark Paid")));
    col->addWidget(confirm);
    ModalOverlay::Options options;
    // Turns off dismissal by an outside click only; Escape has to keep working for this card, as
    // the end of the test shows.
    options.barrierDismissible = false;
    options.maxContentWidth = 400;
    options.maxHeightShare = 0.8;
    QPointer<ModalOverlay> overlay = ModalOverlay::open(host.home, card, options);
    ASSERT_TRUE(overlay);
    QCoreApplication::processEvents();
    const QImage shot = host.window.grab().toImage();
    // A point 4 pixels below the card's top edge at half its width, so the colour read there is
    // the background and not that of a label or button.
    const QPoint inside = card->mapTo(&host.window, QPoint(card->width() / 2, 4));
    EXPECT_EQ(shot.pixelColor(inside).rgb(), AppColors::getSurfaceColor().rgb()) << "the card is drawn";
    EXPECT_EQ(confirm->text(), QStringLiteral("Serve && Mark Paid"));
    // The key goes to a button inside the card and not to the overlay, so Escape has to work from
    // wherever the focus is.
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Escape);
    EXPECT_TRUE(overlay.isNull() || overlay->isClosed());
}

TEST(GlassInDialog, GlassIsSolidOverTheScreenBehind)
{
    for (const bool dark : {false, true}) {
        // The theme is applied before the host is built, so that every widget of this round is
        // made under it.
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        Host host(QSize(800, 700));
        // A loud screen behind: the glass must hide it.
        host.home->setAutoFillBackground(true);
        host.home->setStyleSheet(QStringLiteral("background: #ff0000;"));
        // A plain QWidget paints no background of its own, so the pixel at the centre shows the
        // glass and not its content.
        auto *inner = new QWidget;
        inner->setMinimumSize(300, 200);
        auto *glass = new GlassContainer(inner);
        QPointer<ModalOverlay> overlay = ModalOverlay::open(host.home, glass, ModalOverlay::Options{});
        ASSERT_TRUE(overlay);
        QCoreApplication::processEvents();
        const QImage shot = host.window.grab().toImage();
        const QPoint middle = glass->mapTo(&host.window, glass->rect().center());
        // Any transparency left in the glass would mix the red of the page behind into this pixel,
        // and it would differ from the plain surface colour.
        EXPECT_EQ(shot.pixelColor(middle).rgb(), AppColors::getSurfaceColor().rgb()) << (dark ? "dark" : "light");
        overlay->close();
    }
    // The theme is shared by the whole process; leaving it dark would change what later tests see.
    AppTheme::apply(AppTheme::lightTheme());
}

// ---- Messages -------------------------------------------------------------

SnackBar message(const QString &text, int ms = 4000)
{
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    return bar;
}

TEST(Messages, AMessageThatWaitsForTheUserGivesWayAndAClickDismissesAny)
{
    Host host(QSize(800, 700));
    SnackBarHost *bars = host.nav->snackBars();
    // The bar would stay for a day, 86400000 ms. If the next message had to queue behind it, the
    // user would not see that message in any useful time, so this one is expected to be replaced
    // at once.
    SnackBar saved = message(QStringLiteral("Image saved to /home/cashier/Downloads"), 24 * 3600 * 1000);
    saved.actionLabel = QStringLiteral("Open");
    bars->show(saved);
    ASSERT_TRUE(bars->isShowing());
    bars->show(message(QStringLiteral("Expense deleted")));
    ASSERT_TRUE(bars->isShowing());
    EXPECT_EQ(bars->current()->message, QStringLiteral("Expense deleted")) << "the later message is not held back";

    // A click anywhere on a bar dismisses it.
    QWidget *label = bars->currentWidget()->findChild<QLabel *>(QStringLiteral("snackBarMessage"));
    ASSERT_NE(label, nullptr);
    // The click lands on the text, a child of the bar, and has to count as a click on the bar
    // itself. The Open action is not involved.
    QTest::mouseClick(label, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bars->isShowing());
}

TEST(Messages, MessagesStayClearOfAnOpenSheetAndOfKeptClearBars)
{
    Host host(QSize(800, 700));
    SnackBarHost *bars = host.nav->snackBars();
    // A bottom tab bar over the screen's lower edge.
    auto *tabBar = new QWidget(host.home);
    // A strip 64 pixels high along the lower edge of the home page, just where a message would
    // otherwise stand.
    tabBar->setGeometry(0, host.home->height() - 64, host.home->width(), 64);
    tabBar->show();
    // Registers the strip with the host. It is a plain widget and not a button, so the host is
    // told about it explicitly.
    bars->keepClear(tabBar);
    // A short life of 300 ms, so that the message about the printer can take its turn soon after
    // the sheet opens.
    bars->show(message(QStringLiteral("Table saved"), 300));
    QCoreApplication::processEvents();
    const QRect tabRect(tabBar->mapTo(host.nav, QPoint(0, 0)), tabBar->size());
    EXPECT_FALSE(bars->currentWidget()->geometry().intersects(tabRect));

    // A sheet with its buttons at the bottom: the message sits above it.
    auto *sheet = new QWidget;
    auto *col = new QVBoxLayout(sheet);
    col->addWidget(new QLabel(QStringLiteral("Select Printer")));
    col->addWidget(new QPushButton(QStringLiteral("Cancel")));
    col->addWidget(new QPushButton(QStringLiteral("Print")));
    QPointer<ModalOverlay> overlay = BottomSheet::show(host.home, sheet);
    bars->show(message(QStringLiteral("Please select a printer")));
    // The earlier message may still be up, so the new one can be queued at first. Only once it is
    // the current one does its place say anything about the sheet.
    ASSERT_TRUE(waitUntil([&] {
        return bars->current() && bars->current()->message == QStringLiteral("Please select a printer");
    }, 6000));
    spin(50);
    // The sheet's content lies inside the overlay, so its rectangle is mapped to the navigator
    // before it is compared with the bar's.
    const QRect sheetRect(overlay->content()->mapTo(host.nav, QPoint(0, 0)), overlay->content()->size());
    EXPECT_FALSE(bars->currentWidget()->geometry().intersects(sheetRect));
    for (QPushButton *b : sheet->findChildren<QPushButton *>()) {
        const QPoint centre = b->mapTo(&host.window, b->rect().center());
        // childAt() returns the topmost visible child at a point. If a bar or another widget lay
        // over the button, that widget would be returned in its place.
        EXPECT_EQ(host.window.childAt(centre), b) << b->text().toStdString() << " is covered";
    }
    overlay->close();
}

// ---- Text styles and the theme -----------------------------------------

struct StyleCase {
    const char *name;
    // A function and not a finished style: calling it again after a theme change gives the style
    // under the theme then in force.
    TextStyle (*style)();
    QRgb light;
    QRgb dark;
};

class TextStyleTheme : public ::testing::TestWithParam<StyleCase> {};

TEST_P(TextStyleTheme, StylesTakeTheThemesTextColourAndFollowAChange)
{
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_EQ(GetParam().style().effectiveColor()->rgba(), GetParam().light);
    QLabel label(QStringLiteral("Notification Settings"));
    // The label is styled only once. The later checks read its palette without another applyTo(),
    // so the change of colour has to come from the theme itself.
    GetParam().style().applyTo(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), GetParam().light);

    // A live screen's label takes the new theme's colour at once.
    AppTheme::apply(AppTheme::darkTheme());
    EXPECT_EQ(GetParam().style().effectiveColor()->rgba(), GetParam().dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), GetParam().dark);
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), GetParam().light);

    // A colour of its own stays as it is.
    QLabel onPrimary;
    // A colour given explicitly takes the label out of the theme's hands, although it was styled
    // through the same applyTo().
    GetParam().style().withColor(Qt::white).applyTo(&onPrimary);
    AppTheme::apply(AppTheme::darkTheme());
    // Ending on the light theme matters: the dark text colour of the headings and the button style
    // is itself white, so a label that followed the theme by mistake would look right under dark.
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_EQ(onPrimary.palette().color(QPalette::WindowText).rgba(), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, TextStyleTheme,
    ::testing::Values(StyleCase{"heading3", &AppTextStyles::heading3, 0xFF1A1A1A, 0xFFFFFFFF},
                      StyleCase{"heading4", &AppTextStyles::heading4, 0xFF1A1A1A, 0xFFFFFFFF},
                      StyleCase{"button", &AppTextStyles::button, 0xFF1A1A1A, 0xFFFFFFFF},
                      StyleCase{"body", &AppTextStyles::body, 0xFF4A4A4A, 0xFFB0B0B0},
                      StyleCase{"caption", &AppTextStyles::caption, 0xFF4A4A4A, 0xFFB0B0B0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Theme colours set outside the text styles ---------------------------

// What a screen sets from the theme in force (a card's style sheet, a
// glyph's colour) is set again when the theme changes while it is open.
struct FollowCase {
    const char *name;
    // Styles `w` with the theme's primary text colour; returns what the
    // widget shows of it now.
    std::function<void(QWidget *w)> style;
    // Reads back what the widget shows now. Both cases return the style sheet, and the test looks
    // for the expected colour's CSS text inside it.
    std::function<QString(QWidget *w)> shown;
};

// GoogleTest finds this by argument lookup when it prints a parameter, so it has to stay in the
// same namespace as FollowCase. Failures then show the case's name instead of raw bytes of the
// function objects.
void PrintTo(const FollowCase &c, std::ostream *out)
{
    *out << c.name;
}

class ThemeFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(ThemeFollow, AnOpenWidgetTakesTheNewThemesColour)
{
    AppTheme::apply(AppTheme::lightTheme());
    // A QLabel and not a plain QWidget, because the glyph case casts the pointer it receives to
    // QLabel.
    QLabel widget;
    GetParam().style(&widget);
    // Both expected colours are asked for by brightness, so they do not depend on the theme in
    // force when these lines run.
    const QString light = cssColor(AppColors::getTextPrimaryColor(Brightness::Light));
    const QString dark = cssColor(AppColors::getTextPrimaryColor(Brightness::Dark));
    EXPECT_TRUE(GetParam().shown(&widget).contains(light)) << GetParam().shown(&widget).toStdString();
    AppTheme::apply(AppTheme::darkTheme());
    EXPECT_TRUE(GetParam().shown(&widget).contains(dark)) << GetParam().shown(&widget).toStdString();
    AppTheme::apply(AppTheme::lightTheme());
    EXPECT_TRUE(GetParam().shown(&widget).contains(light)) << GetParam().shown(&widget).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ThemeFollow,
    ::testing::Values(
        FollowCase{"styleSheet",
                   [](QWidget *w) {
                       // The colour is looked up inside the function, which runs again on a theme
                       // change. A colour computed outside and captured would stay that of the
                       // first theme.
                       setThemedStyleSheet(w, [] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
                   },
                   [](QWidget *w) { return w->styleSheet(); }},
        FollowCase{"glyphLabel",
                   [](QWidget *w) { AppIcons::setGlyph(static_cast<QLabel *>(w), AppIcons::close, 20, ThemeTextRole::Primary); },
                   [](QWidget *w) { return w->styleSheet(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ThemeFollowRule, AFixedOrNewerColourIsNotUndoneByALaterThemeChange)
{
    AppTheme::apply(AppTheme::lightTheme());
    // A glyph first drawn in a theme colour, then in a fixed one (a state
    // change): the theme change keeps the fixed colour.
    QLabel glyph;
    AppIcons::setGlyph(&glyph, AppIcons::close, 20, ThemeTextRole::Secondary);
    // The fixed colour has to cancel the link to the theme made by the call before; otherwise the
    // next theme change would paint the secondary text colour over it.
    AppIcons::setGlyph(&glyph, AppIcons::check, 20, QColor(0x27, 0xAE, 0x60));
    // A style sheet made anew for a new state replaces the older one.
    QLabel chip;
    setThemedStyleSheet(&chip, [] { return QStringLiteral("background: red; color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
    // The second call replaces the first function. If both stayed registered, a theme change could
    // bring the red background back, depending on which ran last.
    setThemedStyleSheet(&chip, [] { return QStringLiteral("background: green; color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
    // A widget gone before the change is left alone.
    auto *gone = new QLabel;
    setThemedStyleSheet(gone, [] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
    // Deleted while its style function is still registered, so the theme change below must skip it
    // and not reach for the destroyed label.
    delete gone;

    AppTheme::apply(AppTheme::darkTheme());
    EXPECT_TRUE(glyph.styleSheet().contains(cssColor(QColor(0x27, 0xAE, 0x60)))) << glyph.styleSheet().toStdString();
    EXPECT_TRUE(chip.styleSheet().contains(QStringLiteral("green"))) << chip.styleSheet().toStdString();
    // Keeping the newer style sheet is half of the rule; its text colour must also have moved on
    // to the dark theme's.
    EXPECT_TRUE(chip.styleSheet().contains(cssColor(AppColors::getTextPrimaryColor(Brightness::Dark))));
    AppTheme::apply(AppTheme::lightTheme());
}

// ---- Floating buttons ---------------------------------------------------

TEST(FloatingButtons, StayInTheirCornerWhenTheScreenIsResized)
{
    QWidget screen;
    screen.resize(800, 700);
    auto *add = new QPushButton(QStringLiteral("+"), &screen);
    add->setFixedSize(56, 56);
    // The button keeps 16 pixels to the right edge and 70 to the bottom edge. At 800 by 700 its
    // top-left corner is therefore at 800 - 16 - 56 = 728 and 700 - 70 - 56 = 574.
    FloatingPlacement::pin(add, Qt::BottomRightCorner, 16, 70);
    screen.show();
    QCoreApplication::processEvents();
    for (const QSize size : {QSize(800, 700), QSize(1366, 768), QSize(500, 400)}) {
        // The first size equals the one the screen already has, so that round checks the placing
        // done when it was shown; the other two check growing and shrinking.
        screen.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(add->geometry(), QRect(size.width() - 16 - 56, size.height() - 70 - 56, 56, 56)) << size.width();
        EXPECT_TRUE(screen.rect().contains(add->geometry()));
    }
}

}  // namespace

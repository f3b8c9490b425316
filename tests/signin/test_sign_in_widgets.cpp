// The input handling of the code boxes and the keyboard and scrolling of the
// organization sheet, offscreen, without a back end.
#include "tests/signin/sign_in_harness.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Ids count from 1 while rows count from 0, so the entry at row 4 has id 5. The cases below rely
// on this shift when they check which id was chosen.
Json organizations(int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"organization_id", i}, {"organization_name", "Kitchen " + std::to_string(i)},
                        {"role", "owner"}, {"organization_slug", "kitchen-" + std::to_string(i)}});
    return list;
}

// Each case starts with a fresh code screen on the navigator and the focus in its first box. box()
// counts from 0, while the remarks inside the cases count boxes from 1.
class CodeBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No session holder: whatever reaches it fails at once, which these
        // cases do not need.
        SignInContext context;
        screen = new OtpVerificationScreen(context, QStringLiteral("9876543210"));
        world.nav.push(screen);
        // Focus arrives through the event loop, and the cases type into whatever has it; without
        // this wait the first digits could go elsewhere.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == screen->box(0); }, 5000));
    }
    SignInWorld world;
    OtpVerificationScreen *screen = nullptr;
};

// Follows the focus both ways. Two accepted digits leave it on the empty third box. Backspace
// there only steps back, and the digit in the second box survives; the next press removes that
// digit and steps back again.
TEST_F(CodeBoxes, DigitsMoveTheFocusAlongAndBackspaceMovesItBack)
{
    SignInWorld::typeIntoFocus(QStringLiteral("1a2"));  // a letter is not taken
    EXPECT_EQ(screen->code(), QStringLiteral("12"));
    EXPECT_EQ(QApplication::focusWidget(), screen->box(2));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);  // empty box: back to box 2
    EXPECT_EQ(QApplication::focusWidget(), screen->box(1));
    EXPECT_EQ(screen->code(), QStringLiteral("12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);  // full box: cleared, back to box 1
    EXPECT_EQ(screen->code(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::focusWidget(), screen->box(0));
    // The first box still holds "1": this press clears it, and there is no earlier box to move to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(screen->code(), QString());
    EXPECT_EQ(QApplication::focusWidget(), screen->box(0));  // box 1 keeps it
}

TEST_F(CodeBoxes, ADigitTypedIntoAFullBoxReplacesIt)
{
    SignInWorld::typeIntoFocus(QStringLiteral("12"));
    screen->box(0)->setFocus();
    QTest::keyClick(screen->box(0), '7');
    idle(40);  // the replacing digit lands 10 ms later
    EXPECT_EQ(screen->box(0)->text(), QStringLiteral("7"));
    // Only the first digit changed: "12" became "72", and the focus moved on to the second box as
    // after normal typing.
    EXPECT_EQ(screen->code(), QStringLiteral("72"));
    EXPECT_EQ(QApplication::focusWidget(), screen->box(1));
}

// From "x4567" the letter is skipped and 4 is kept; 5, 6 and 7 are not spread over the following
// boxes. The second part sends a Devanagari five, which Unicode counts as a digit, so a check by
// character class alone would let it through.
TEST_F(CodeBoxes, APasteKeepsOnlyItsFirstDigitAndOtherScriptsAreDropped)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("x4567"));
    QTest::keyClick(screen->box(0), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(screen->box(0)->text(), QStringLiteral("4"));
    sendText(screen->box(1), QStringLiteral("५"));
    EXPECT_EQ(screen->box(1)->text(), QString());
}

// Five digits are one short of a full code. The refusal shows as a message, no verification
// starts, and the typed digits stay so that the user can add the missing one.
TEST_F(CodeBoxes, AnIncompleteCodeIsRefusedBeforeAnyRequest)
{
    SignInWorld::typeIntoFocus(QStringLiteral("12345"));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("verifyOtpButton")), Qt::LeftButton);
    EXPECT_EQ(world.waitForSnack(), QStringLiteral("Please enter complete OTP"));
    EXPECT_FALSE(screen->isVerifying());
    EXPECT_EQ(screen->code(), QStringLiteral("12345"));
}

TEST_F(CodeBoxes, TheCountdownReadsDownToResend)
{
    auto *resend = screen->findChild<QPushButton *>(QStringLiteral("resendButton"));
    EXPECT_EQ(resend->text(), QStringLiteral("Resend in 30s"));
    // Shortens each countdown step to 2 ms, so the 30 steps take roughly 60 ms of test time.
    screen->setCountdownStepMs(2);
    ASSERT_TRUE(waitFor([&] { return screen->countdown() == 0; }));
    EXPECT_EQ(resend->text(), QStringLiteral("Resend OTP"));
    EXPECT_TRUE(resend->isEnabled());
}

class Sheet : public ::testing::Test {
protected:
    SignInWorld world{420, 900};
};

// The expected offsets correspond to rows 80 pixels high, four of which fill the 320 pixel view.
// Presses 1 to 3 highlight rows that are already visible. Press 4 reaches row 4, which spans 320
// to 400, so the list scrolls by 80; press 5 reaches row 5, ending at 480, and the offset becomes
// 160.
TEST_F(Sheet, ArrowDownScrollsOnlyWhenTheHighlightLeavesTheView)
{
    OrganizationSelectorContent content(OrganizationEntry::listFromJson(organizations(10)));
    content.setViewportHeight(320);
    content.resize(400, 400);
    content.show();
    // The offsets hold only once the layout has given the viewport its final height.
    ASSERT_TRUE(waitFor([&] { return content.scrollArea()->viewport()->height() == 320; }, 5000));
    QScrollBar *bar = content.scrollArea()->verticalScrollBar();
    const int expected[] = {0, 0, 0, 80, 160};
    for (int press = 1; press <= 5; ++press) {
        QTest::keyClick(&content, Qt::Key_Down);
        EXPECT_EQ(content.highlightedIndex(), press);
        EXPECT_EQ(bar->value(), expected[press - 1]) << "after " << press << " presses";
    }
    // A held key's repeats do not move the highlight.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&content, &repeat);
    EXPECT_EQ(content.highlightedIndex(), 5);
    // Row 4 spans 320 to 400 and lies inside the visible 160 to 480, so moving up to it leaves the
    // scroll bar alone.
    QTest::keyClick(&content, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 160);

    QSignalSpy chosen(&content, &OrganizationSelectorContent::chosen);
    QTest::keyClick(&content, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    // The highlight is on row 4 after five presses down and one up, and that row has id 5.
    EXPECT_EQ(chosen[0][0].toLongLong(), 5);
}

// A row without an id cannot be chosen by key or mouse, while an id given as text is converted to
// a number. The signal carries the id first and the phone number second.
TEST_F(Sheet, AnEntryWithoutAnIdIgnoresTapAndEnter)
{
    Json list = organizations(2);
    list[0].erase("organization_id");
    list[1]["organization_id"] = "2";  // an id as text still counts
    list[1]["phone_number"] = "9123456780";
    OrganizationSelectorContent content(OrganizationEntry::listFromJson(list));
    content.resize(400, 300);
    content.show();
    QSignalSpy chosen(&content, &OrganizationSelectorContent::chosen);
    // The highlight starts on row 0, the entry whose id was erased, so Return has nothing to
    // choose.
    QTest::keyClick(&content, Qt::Key_Return);
    QTest::mouseClick(content.findChild<QWidget *>(QStringLiteral("organizationRow0")), Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 0);
    // A tap chooses whatever is highlighted.
    QTest::mouseClick(content.findChild<QWidget *>(QStringLiteral("organizationRow1")), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toLongLong(), 2);
    EXPECT_EQ(chosen[0][1].toString(), QStringLiteral("9123456780"));
    // Keys the list does not use pass on.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&content, &up);
    // A newly built event counts as accepted, so false here means the widget explicitly ignored
    // it.
    EXPECT_FALSE(up.isAccepted());
}

}  // namespace

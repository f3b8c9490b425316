// The UI kit's text limit: typing and pasting stop at a field's longest text,
// while a longer text the program puts in (a stored value) is kept whole.
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace quorvel;

namespace {

TEST(TextLimit, TypingAndPastingStopAtTheLimitInALineEdit)
{
    QLineEdit edit;
    TextLimit::apply(&edit, 5);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    // Typing in the middle of a full field adds nothing.
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, QStringLiteral("XY"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    // A paste that would overflow is refused; one that fits is taken.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("123456"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("123"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("ab123"));
}

TEST(TextLimit, AStoredLongerTextIsKeptAndOnlyShortened)
{
    QLineEdit edit;
    TextLimit::apply(&edit, 5);
    edit.show();
    edit.setText(QStringLiteral("abcdefgh"));  // stored before the limit
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefgh"));
    edit.setCursorPosition(8);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefg"));
    QTest::keyClicks(&edit, QStringLiteral("zz"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefg"));
}

TEST(TextLimit, MultiLineFieldsStopAtTheLimit)
{
    QPlainTextEdit plain;
    QTextEdit rich;
    TextLimit::apply(&plain, FieldLimits::forKey("description"));
    TextLimit::apply(&rich, FieldLimits::forKey("table_info"));
    const QString stored(FieldLimits::kText + 10, QLatin1Char('s'));
    plain.setPlainText(stored);  // a stored value is shown whole
    EXPECT_EQ(plain.toPlainText().size(), stored.size());
    for (QWidget *w : {static_cast<QWidget *>(&plain), static_cast<QWidget *>(&rich)}) {
        w->show();
        w->activateWindow();
        w->setFocus();
    }
    plain.clear();
    rich.clear();
    plain.setFocus();
    QTest::keyClicks(&plain, QString(FieldLimits::kText - 2, QLatin1Char('a')));
    QTest::keyClicks(&plain, QStringLiteral("bcdef"));
    EXPECT_EQ(plain.toPlainText().size(), FieldLimits::kText);
    EXPECT_TRUE(plain.toPlainText().endsWith(QStringLiteral("abc")));
    rich.setFocus();
    QTest::keyClicks(&rich, QStringLiteral("x"));
    QApplication::clipboard()->setText(QString(FieldLimits::kText + 50, QLatin1Char('r')));
    rich.paste();
    EXPECT_EQ(rich.toPlainText().size(), FieldLimits::kText);
}

TEST(TextLimit, FormLimitsAreTheBackEndsKinds)
{
    EXPECT_EQ(FieldLimits::forKey("vendor"), 200);
    EXPECT_EQ(FieldLimits::forKey("first_name"), 150);
    EXPECT_EQ(FieldLimits::forKey("category_name"), 150);
    EXPECT_EQ(FieldLimits::forKey("label"), 150);
    EXPECT_EQ(FieldLimits::forKey("organization_name"), 100);
    EXPECT_EQ(FieldLimits::forKey("bill_footer"), 2000);
    EXPECT_EQ(FieldLimits::forKey("notes"), 500);
    EXPECT_EQ(FieldLimits::forKey("logo"), 2048);
}

}  // namespace

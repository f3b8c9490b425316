#include "app/widgets/text_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

// Refuses a user's edit that makes the text longer than the limit, unless the
// text was already longer (then it may only get shorter). The program's own
// setText is never validated, so a stored value is shown as it is.
class LengthValidator : public QValidator {
public:
    LengthValidator(QLineEdit *edit, int maxLength) : QValidator(edit), m_maxLength(maxLength), m_committed(edit->text().size())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_committed = text.size(); });
    }

    State validate(QString &input, int &) const override
    {
        return input.size() <= m_maxLength || input.size() < m_committed ? Acceptable : Invalid;
    }

private:
    int m_maxLength;
    qsizetype m_committed;
};

}  // namespace

void TextLimit::apply(QLineEdit *edit, int maxLength)
{
    edit->setValidator(new LengthValidator(edit, maxLength));
}

void TextLimit::apply(QPlainTextEdit *edit, int maxLength)
{
    limitDocument(edit, edit->document(), maxLength);
}

void TextLimit::apply(QTextEdit *edit, int maxLength)
{
    limitDocument(edit, edit->document(), maxLength);
}

void TextLimit::limitDocument(QWidget *edit, QTextDocument *doc, int maxLength)
{
    auto before = std::make_shared<qsizetype>(doc->characterCount() - 1);
    auto trimming = std::make_shared<bool>(false);
    QObject::connect(doc, &QTextDocument::contentsChange, edit,
                     [edit, doc, maxLength, before, trimming](int position, int removed, int added) {
        const qsizetype size = doc->characterCount() - 1;  // without the closing paragraph mark
        const qsizetype room = std::max<qsizetype>(maxLength, *before);
        // The program setting the whole text (a stored value) while the user
        // is not in the field is kept as it is.
        const bool wholeText = position == 0 && added >= size;
        if (*trimming || size <= room || added <= removed || (wholeText && !edit->hasFocus())) {
            *before = size;
            return;
        }
        const qsizetype excess = std::min<qsizetype>(size - room, added);
        QTextCursor cut(doc);
        cut.setPosition(int(position + added - excess));
        cut.setPosition(int(position + added), QTextCursor::KeepAnchor);
        *trimming = true;
        cut.removeSelectedText();
        *trimming = false;
        *before = doc->characterCount() - 1;
    });
}

}  // namespace quorvel

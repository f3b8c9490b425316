#include "app/widgets/text_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace quorvel {

void TextLimit::apply(QLineEdit *edit, int maxLength)
{
    // The text before each user edit, whichever of textChanged (every
    // change) and textEdited (the user's only) comes first.
    struct Seen {
        QString previous, current;
    };
    auto seen = std::make_shared<Seen>(Seen{edit->text(), edit->text()});
    QObject::connect(edit, &QLineEdit::textChanged, edit, [seen](const QString &text) {
        seen->previous = seen->current;
        seen->current = text;
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxLength, seen](const QString &text) {
        const QString &before = seen->current == text ? seen->previous : seen->current;
        const qsizetype room = std::max<qsizetype>(maxLength, before.size());
        if (text.size() <= room)
            return;
        // Cut what was just added, which ends at the cursor.
        const qsizetype excess = text.size() - room;
        const qsizetype cursor = edit->cursorPosition();
        const qsizetype from = std::max<qsizetype>(0, cursor - excess);
        QString kept = text;
        kept.remove(from, cursor - from);
        kept.truncate(room);
        edit->setText(kept);
        edit->setCursorPosition(int(from));
    });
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

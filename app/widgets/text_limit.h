#pragma once

class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace quorvel {

// Stops typing and pasting at a field's longest text (FieldLimits), so that a
// form never sends what the back end refuses: a one-line field refuses an
// edit that would pass the limit, a multi-line one cuts what was added beyond
// it. A text the program puts in the field (a stored value, even one longer
// than the limit from before it existed) is shown whole and can only be
// shortened, never silently changed.
class TextLimit {
public:
    static void apply(QLineEdit *edit, int maxLength);
    static void apply(QPlainTextEdit *edit, int maxLength);
    static void apply(QTextEdit *edit, int maxLength);

private:
    static void limitDocument(QWidget *edit, QTextDocument *doc, int maxLength);
};

}  // namespace quorvel

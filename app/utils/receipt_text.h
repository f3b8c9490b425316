#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace quorvel {

// Text helpers shared by the printed documents.
class ReceiptText {
public:
    using Transliterator = std::function<QString(const QString &)>;

    // Printable form of a user-given text: ₹ and $ -> "Rs", € -> "EUR",
    // £ -> "GBP", ¥ -> "YEN", dashes -> "-", … -> "..."; line feed, carriage
    // return and tab -> one blank; everything outside 0x20..0x7E deleted;
    // trimmed. Inner doubled blanks stay.
    static QString sanitizeForPrinter(const QString &text);

    // A free-text field printed as the user wrote it (bill footer, GST
    // number, the test page's organization name): Latin-1 characters and line
    // breaks stay (é prints as its Latin-1 byte), Devanagari is transliterated,
    // the currency and dash symbols become their printable names, and any other
    // character the printer cannot take becomes "?". Such a field therefore
    // never makes a document fail.
    static QString printableField(const QString &text, const Transliterator &transliterate = {});

    // True when the text holds a character of the Devanagari block.
    static bool containsHindi(const QString &text);

    // A customer's or item's name on paper: Devanagari transliterated (on a
    // failure of that, each Devanagari character becomes "?"), then sanitised.
    static QString nameOnPaper(const QString &name, const Transliterator &transliterate = {});

    // "dd/MM/yy/HH.mm" (05/03/25/09.07), from the time's own fields.
    static QString formatShortDate(const QDateTime &time);
    // "dd/MM/yyyy"
    static QString formatDate(const QDateTime &time);
    // "HH:mm:ss"
    static QString formatTime(const QDateTime &time);
    // The kitchen ticket's "dd/MM/yy HH:mm".
    static QString formatTicketTime(const QDateTime &time);

    // A text of `count` copies of `c` (separator lines are 32 characters).
    static QString line(QChar c, int count = 32) { return QString(count, c); }
};

}  // namespace quorvel

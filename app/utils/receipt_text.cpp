/*
 * Makes user texts fit for the printer and formats times for the printed documents. Names pass
 * through transliteration and then sanitizeForPrinter, which deletes what cannot be printed;
 * free-text fields go through printableField, which marks such characters with "?" and keeps line
 * breaks. In both, transliteration must come before the character filter, or the Devanagari would
 * already be lost.
 */
#include "app/utils/receipt_text.h"

#include "app/services/hinglish_transliteration_service.h"
#include "app/utils/log.h"

#include <exception>

namespace quorvel {

namespace {

// Currency and punctuation symbols with a printable spelling.
QString replaceSymbols(QString s)
{
    // Runs before the callers' filters, which would otherwise drop the rupee sign or turn it into
    // "?".
    s.replace(QChar(0x20B9), QStringLiteral("Rs"));
    s.replace(u'$', QStringLiteral("Rs"));
    s.replace(QChar(0x20AC), QStringLiteral("EUR"));
    s.replace(QChar(0x00A3), QStringLiteral("GBP"));
    s.replace(QChar(0x00A5), QStringLiteral("YEN"));
    s.replace(QChar(0x2014), u'-');
    s.replace(QChar(0x2013), u'-');
    s.replace(QChar(0x2026), QStringLiteral("..."));
    return s;
}

QString transliterated(const QString &text, const ReceiptText::Transliterator &transliterate)
{
    if (!ReceiptText::containsHindi(text))
        return text;
    try {
        // An empty function selects the built-in service.
        return transliterate ? transliterate(text) : HinglishTransliterationService::transliterateToHinglish(text);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Transliteration failed for \"%1\": %2").arg(text, QString::fromUtf8(e.what())));
    } catch (...) {
        log::error(QStringLiteral("Transliteration failed for \"%1\"").arg(text));
    }
    QString s = text;
    for (QChar &c : s) {
        if (HinglishTransliterationService::isDevanagari(c))
            c = u'?';
    }
    return s;
}

}  // namespace

QString ReceiptText::sanitizeForPrinter(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString s = replaceSymbols(text);
    QString out;
    out.reserve(s.size());
    for (QChar c : std::as_const(s)) {
        // A blank keeps words apart: "Tea\nMilk" gives "Tea Milk", where deletion would join them.
        // A "\r\n" pair leaves two blanks.
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out.append(c);
    }
    return out.trimmed();
}

QString ReceiptText::printableField(const QString &text, const Transliterator &transliterate)
{
    if (text.isEmpty())
        return text;
    QString s = replaceSymbols(transliterated(text, transliterate));
    // Pairs are merged first because a lone "\r" becomes a line feed below; otherwise each Windows
    // line end would print as two breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(s.size());
    for (QChar c : std::as_const(s)) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            c = u'\n';
        else if (u == u'\t')
            c = u' ';
        // Control characters would reach the printer as commands; ’ and • the
        // encoder writes in printable form.
        else if ((u < 0x20 && u != u'\n') || (u >= 0x7F && u < 0xA0) || (u > 0xFF && u != u'\u2019' && u != u'\u2022'))
            c = u'?';
        out.append(c);
    }
    return out;
}

bool ReceiptText::containsHindi(const QString &text)
{
    for (const QChar c : text) {
        if (HinglishTransliterationService::isDevanagari(c))
            return true;
    }
    return false;
}

// The result can be empty for a non-empty name, as when it holds only characters such as "é".
QString ReceiptText::nameOnPaper(const QString &name, const Transliterator &transliterate)
{
    return sanitizeForPrinter(transliterated(name, transliterate));
}

// Case matters in these patterns: "MM" is the month, "mm" the minutes. An invalid time gives an
// empty text.
QString ReceiptText::formatShortDate(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yy/HH.mm"));
}

QString ReceiptText::formatDate(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy"));
}

QString ReceiptText::formatTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString ReceiptText::formatTicketTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yy HH:mm"));
}

}  // namespace quorvel

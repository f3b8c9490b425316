/*
 * Rewrites Hindi text in Latin letters in three steps that depend on their order. Dictionary words
 * are replaced first, while their Devanagari spelling is still intact; the runs that remain are
 * then spelled out from a character table; the vowel runs and white space of the result are tidied
 * last. Both tables are built on first use and shared by later calls, and no other state is kept
 * between texts.
 */
#include "app/services/hinglish_transliteration_service.h"

#include "app/utils/log.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// Builds a string from UTF-16 code units, so the dictionary keys are exact down to their combining
// signs.
QString cp(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

// Whole words and phrases with their English names, longest key first (a
// stable order among keys of equal length), so a phrase wins over its words.
const QList<std::pair<QString, QString>> &dictionary()
{
    static const QList<std::pair<QString, QString>> table = [] {
        QList<std::pair<QString, QString>> t = {
            {cp({0x092B, 0x094D, 0x0930, 0x0947, 0x0902, 0x091A, 0x0020, 0x092B, 0x094D, 0x0930, 0x093E, 0x0907, 0x091C, 0x093C}), QStringLiteral("French Fries")},
            {cp({0x092B, 0x094D, 0x0930, 0x0947, 0x0902, 0x091A}), QStringLiteral("French")},
            {cp({0x092B, 0x094D, 0x0930, 0x093E, 0x0907, 0x091C, 0x093C}), QStringLiteral("Fries")},
            {cp({0x092C, 0x0930, 0x094D, 0x0917, 0x0930}), QStringLiteral("Burger")},
            {cp({0x092A, 0x093F, 0x091C, 0x093C, 0x094D, 0x091C, 0x093C, 0x093E}), QStringLiteral("Pizza")},
            {cp({0x092A, 0x093E, 0x0938, 0x094D, 0x0924, 0x093E}), QStringLiteral("Pasta")},
            {cp({0x0938, 0x0948, 0x0902, 0x0921, 0x0935, 0x093F, 0x091A}), QStringLiteral("Sandwich")},
            {cp({0x0938, 0x0932, 0x093E, 0x0926}), QStringLiteral("Salad")},
            {cp({0x0938, 0x0942, 0x092A}), QStringLiteral("Soup")},
            {cp({0x0915, 0x0947, 0x0915}), QStringLiteral("Cake")},
            {cp({0x0906, 0x0907, 0x0938, 0x0915, 0x094D, 0x0930, 0x0940, 0x092E}), QStringLiteral("Ice Cream")},
            {cp({0x0915, 0x0949, 0x092B, 0x0940}), QStringLiteral("Coffee")},
            {cp({0x091A, 0x093E, 0x092F}), QStringLiteral("Tea")},
            {cp({0x091C, 0x0942, 0x0938}), QStringLiteral("Juice")},
            {cp({0x0915, 0x094B, 0x0932, 0x093E}), QStringLiteral("Cola")},
            {cp({0x091A, 0x093F, 0x092A, 0x094D, 0x0938}), QStringLiteral("Chips")},
            {cp({0x0928, 0x0942, 0x0921, 0x0932, 0x094D, 0x0938}), QStringLiteral("Noodles")},
            {cp({0x091F, 0x0947, 0x092C, 0x0932}), QStringLiteral("Table")},
            {cp({0x091A, 0x0947, 0x092F, 0x0930}), QStringLiteral("Chair")},
            {cp({0x092E, 0x0947, 0x0928, 0x0942}), QStringLiteral("Menu")},
            {cp({0x092C, 0x093F, 0x0932}), QStringLiteral("Bill")},
            {cp({0x0911, 0x0930, 0x094D, 0x0921, 0x0930}), QStringLiteral("Order")},
        };
        // Length is counted in UTF-16 units, signs and blanks included: the key for French Fries
        // has 14 units and is tried before its two words with 7 and 6.
        std::stable_sort(t.begin(), t.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        return t;
    }();
    return table;
}

// Letters, vowel signs, digits and the three-unit conjuncts.
const QHash<QString, QString> &characters()
{
    // Keys are one or three units long. The joining sign U+094D and the dot U+093C map to empty
    // text, so they vanish instead of being copied as unknown characters. A conjunct needs its own
    // entry where its sound differs from its parts: U+091C U+094D U+091E gives "gy", while its
    // single letters would give "jny".
    static const QHash<QString, QString> table = [] {
        const std::pair<const char16_t *, const char *> entries[] = {
            {u"\u0905", "a"}, {u"\u0906", "aa"}, {u"\u0907", "i"}, {u"\u0908", "ee"}, {u"\u0909", "u"},
            {u"\u090A", "oo"}, {u"\u090F", "e"}, {u"\u0910", "ai"}, {u"\u0913", "o"}, {u"\u0914", "au"},
            {u"\u0915", "k"}, {u"\u0916", "kh"}, {u"\u0917", "g"}, {u"\u0918", "gh"}, {u"\u0919", "ng"},
            {u"\u091A", "ch"}, {u"\u091B", "chh"}, {u"\u091C", "j"}, {u"\u091D", "jh"}, {u"\u091E", "ny"},
            {u"\u091F", "t"}, {u"\u0920", "th"}, {u"\u0921", "d"}, {u"\u0922", "dh"}, {u"\u0923", "n"},
            {u"\u0924", "t"}, {u"\u0925", "th"}, {u"\u0926", "d"}, {u"\u0927", "dh"}, {u"\u0928", "n"},
            {u"\u092A", "p"}, {u"\u092B", "ph"}, {u"\u092C", "b"}, {u"\u092D", "bh"}, {u"\u092E", "m"},
            {u"\u092F", "y"}, {u"\u0930", "r"}, {u"\u0932", "l"}, {u"\u0935", "v"}, {u"\u0936", "sh"},
            {u"\u0937", "sh"}, {u"\u0938", "s"}, {u"\u0939", "h"},
            {u"\u0915\u094D\u0937", "ksh"}, {u"\u0924\u094D\u0930", "tr"}, {u"\u091C\u094D\u091E", "gy"},
            {u"\u0936\u094D\u0930", "shra"}, {u"\u0926\u094D\u092F", "dya"}, {u"\u0926\u094D\u0935", "dva"},
            {u"\u0926\u094D\u0930", "dra"},
            {u"\u093E", "aa"}, {u"\u093F", "i"}, {u"\u0940", "ee"}, {u"\u0941", "u"}, {u"\u0942", "oo"},
            {u"\u0947", "e"}, {u"\u0948", "ai"}, {u"\u094B", "o"}, {u"\u094C", "au"}, {u"\u0943", "ri"},
            {u"\u0944", "ree"}, {u"\u0902", "n"}, {u"\u0903", "h"}, {u"\u094D", ""}, {u"\u093C", ""},
            {u"\u0966", "0"}, {u"\u0967", "1"}, {u"\u0968", "2"}, {u"\u0969", "3"}, {u"\u096A", "4"},
            {u"\u096B", "5"}, {u"\u096C", "6"}, {u"\u096D", "7"}, {u"\u096E", "8"}, {u"\u096F", "9"},
            {u"\u0964", "."}, {u"\u0965", ".."},
        };
        QHash<QString, QString> t;
        for (const auto &[key, value] : entries)
            t.insert(QString::fromUtf16(key), QString::fromLatin1(value));
        return t;
    }();
    return table;
}

}  // namespace

// Text without any Devanagari is tidied as well, so a line break inside it becomes a blank, and
// text of white space alone comes back empty. For example, "चाय २" becomes "Tea २" through the
// dictionary and "Tea 2" through the character table.
QString HinglishTransliterationService::transliterateToHinglish(const QString &text)
{
    if (text.isEmpty())
        return text;
    log::debug(QStringLiteral("Transliterating: ") + text);
    const QString result = cleanupHinglishText(basicCharacterTransliteration(text));
    log::debug(QStringLiteral("Transliterated: ") + result);
    return result;
}

QString HinglishTransliterationService::basicCharacterTransliteration(const QString &text)
{
    QString s = text;
    // Each replacement works on the result of the one before, which is why the order of the
    // dictionary matters.
    for (const auto &[word, english] : dictionary())
        s.replace(word, english);

    // Text that is now free of Devanagari needs no character pass and is returned as it stands.
    if (std::none_of(s.cbegin(), s.cend(), isDevanagari))
        return s;

    QString out;
    out.reserve(s.size() * 2);
    QString run;
    // Collects neighbouring Devanagari characters into a run and spells the run out when another
    // character follows. A blank ends a run, so a conjunct is never matched across two words.
    for (const QChar c : std::as_const(s)) {
        if (isDevanagari(c)) {
            run.append(c);
        } else {
            if (!run.isEmpty()) {
                out += transliterateHindiPart(run);
                run.clear();
            }
            out.append(c);
        }
    }
    // Text that ends in Devanagari has no following character to close its last run; without this
    // step that run would be lost.
    if (!run.isEmpty())
        out += transliterateHindiPart(run);
    return out;
}

// Takes the longest key that fits at each position. For example, "ज्ञान" has five units: the first
// three match as "gy", then the vowel sign gives "aa" and the last letter "n", together "gyaan".
QString HinglishTransliterationService::transliterateHindiPart(const QString &run)
{
    const QHash<QString, QString> &table = characters();
    QString out;
    qsizetype i = 0;
    while (i < run.size()) {
        bool matched = false;
        for (qsizetype len : {3, 2}) {
            // Near the end of the run, mid would return fewer units than asked for, so lengths
            // that no longer fit are passed over.
            if (run.size() - i >= len) {
                const auto it = table.constFind(run.mid(i, len));
                if (it != table.constEnd()) {
                    out += *it;
                    i += len;
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        const auto it = table.constFind(run.mid(i, 1));
        // A character without an entry is copied unchanged, and the index moves on either way, so
        // the loop always ends.
        out += it != table.constEnd() ? *it : run.mid(i, 1);
        ++i;
    }
    return out;
}

// Neighbouring letters can pile up vowels: the sign "ा" followed by the letter "आ" is spelled
// "aaaa" and shortened to "aa" here. The patterns match lower case only, and a single vowel stays
// single.
QString HinglishTransliterationService::cleanupHinglishText(const QString &text)
{
    static const QRegularExpression a(QStringLiteral("a{2,}"));
    static const QRegularExpression e(QStringLiteral("e{2,}"));
    static const QRegularExpression o(QStringLiteral("o{2,}"));
    static const QRegularExpression i(QStringLiteral("i{2,}"));
    static const QRegularExpression u(QStringLiteral("u{2,}"));
    // Matches line breaks and tabs as well as blanks, so the result is one line.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString s = text;
    s.replace(a, QStringLiteral("aa"));
    s.replace(e, QStringLiteral("ee"));
    s.replace(o, QStringLiteral("oo"));
    s.replace(i, QStringLiteral("ii"));
    s.replace(u, QStringLiteral("uu"));
    s.replace(space, QStringLiteral(" "));
    return s.trimmed();
}

}  // namespace quorvel

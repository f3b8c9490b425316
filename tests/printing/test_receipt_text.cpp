/*
 * Checks how text is made fit for a receipt printer, mostly through tables of inputs and exact
 * expected outputs. Hindi is first turned into Latin letters, then a cleaning step replaces or
 * drops what the printer cannot show. Names on paper go through both steps, so some expected names
 * follow from the two earlier tables together. The date formats are checked separately against one
 * fixed time.
 */
#include "app/services/hinglish_transliteration_service.h"
#include "app/utils/receipt_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvel;

namespace {

TEST(HinglishTransliteration, WorkedExamples)
{
    // Known words are replaced and the rest is spelled letter by letter without the inherent
    // vowel, so मसाला gives "msaalaa". A known word also matches inside a longer one, as in
    // "Billkul". Runs of one letter shrink to two, and letters without a mapping, such as ऋ, pass
    // through.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("पनीर टिक्का"), QStringLiteral("pneer tikkaa")},
        {QStringLiteral("मसाला चाय"), QStringLiteral("msaalaa Tea")},
        {QStringLiteral("गुलाब जामुन"), QStringLiteral("gulaab jaamun")},
        {QStringLiteral("आइसक्रीम कोन"), QStringLiteral("Ice Cream kon")},
        {QStringLiteral("चिकन ६५"), QStringLiteral("chikn 65")},
        {QString::fromUtf16(u"\u092A\u093F\u091C\u093C\u094D\u091C\u093C\u093E"), QStringLiteral("Pizza")},
        {QString::fromUtf16(u"\u092A\u093F\u095B\u094D\u095B\u093E"), QString::fromUtf16(u"pi\u095B\u095Baa")},
        {QStringLiteral("क्षमा"), QStringLiteral("kshmaa")},
        {QStringLiteral("श्री"), QStringLiteral("shraee")},
        {QStringLiteral("आआआ"), QStringLiteral("aa")},
        {QStringLiteral("ऋषि"), QString::fromUtf16(u"\u090Bshi")},
        {QStringLiteral("Zooo  पनीर "), QStringLiteral("Zoo pneer")},
        {QStringLiteral("Paneer पनीर"), QStringLiteral("Paneer pneer")},
        {QStringLiteral("बिलकुल"), QStringLiteral("Billkul")},
        {QStringLiteral("फ्रेंच फ्राइज़"), QStringLiteral("French Fries")},
        {QStringLiteral("फ्रेंच टोस्ट"), QStringLiteral("French tost")},
        {QStringLiteral("  plain   text "), QStringLiteral("plain text")},
        {QString(), QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(HinglishTransliterationService::transliterateToHinglish(in), out) << in.toStdString();
}

TEST(ReceiptText, SanitizeForPrinter)
{
    // Line breaks become spaces and the ends are trimmed, but inner double spaces stay. Currency
    // signs and dashes get ASCII substitutes; é, emoji and curly quotes are dropped.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Tea – $5…"), QStringLiteral("Tea - Rs5...")},
        {QStringLiteral("😀🍕"), QString()},
        {QStringLiteral("Café"), QStringLiteral("Caf")},
        {QStringLiteral("two\nwords"), QStringLiteral("two words")},
        {QStringLiteral("  a  b\t"), QStringLiteral("a  b")},
        {QStringLiteral("€1 £2 ¥3 ₹4 —"), QStringLiteral("EUR1 GBP2 YEN3 Rs4 -")},
        {QStringLiteral("“quoted”"), QStringLiteral("quoted")},
        {QString(), QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ReceiptText::sanitizeForPrinter(in), out) << in.toStdString();
}

TEST(ReceiptText, PrintableFieldsKeepLatin1AndLineBreaksButNeverFail)
{
    // Unlike the cleaning above, this replaces each unprintable UTF-16 unit with "?" instead of
    // dropping it. The literal is split after \x07 because the hex escape would otherwise take in
    // the "e" of "esc".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Café"), QStringLiteral("Café")},
        {QStringLiteral("Min order ₹100\r\nThanks"), QStringLiteral("Min order Rs100\nThanks")},
        {QStringLiteral("धन्यवाद"), QStringLiteral("dhnyvaad")},
        {QStringLiteral("Open 😀 daily"), QStringLiteral("Open ?? daily")},  // one emoji is two UTF-16 units
        {QStringLiteral("bell\x07" "esc\x1b"), QStringLiteral("bell?esc?")},
        {QStringLiteral("it’s"), QStringLiteral("it’s")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ReceiptText::printableField(in), out) << in.toStdString();
}

TEST(ReceiptText, NamesOnPaper)
{
    EXPECT_EQ(ReceiptText::nameOnPaper(QStringLiteral("पनीर टिक्का")), QStringLiteral("pneer tikkaa"));
    // Transliteration leaves ऋ in place, as in the first table, and the cleaning step then drops
    // it.
    EXPECT_EQ(ReceiptText::nameOnPaper(QStringLiteral("ऋषि")), QStringLiteral("shi"));
    EXPECT_EQ(ReceiptText::nameOnPaper(QStringLiteral("Dal 🍲")), QStringLiteral("Dal"));
    // A failing transliteration never fails the document: Devanagari becomes "?".
    const auto failing = [](const QString &) -> QString { throw std::runtime_error("broken"); };
    // मखनी is four UTF-16 units, three letters and a vowel sign, hence four question marks.
    EXPECT_EQ(ReceiptText::nameOnPaper(QStringLiteral("Dal मखनी"), failing), QStringLiteral("Dal ????"));
    EXPECT_FALSE(ReceiptText::containsHindi(QStringLiteral("Paneer")));
    // A single Devanagari sign among Latin letters is enough.
    EXPECT_TRUE(ReceiptText::containsHindi(QStringLiteral("Paneer ॐ")));
}

TEST(ReceiptText, DateFormatsUseTheTimesOwnFields)
{
    // Single-digit day, month, hour, minute and second show the zero padding, and 5 March shows
    // that the day comes before the month.
    const QDateTime t(QDate(2025, 3, 5), QTime(9, 7, 3));
    EXPECT_EQ(ReceiptText::formatShortDate(t), QStringLiteral("05/03/25/09.07"));
    EXPECT_EQ(ReceiptText::formatDate(t), QStringLiteral("05/03/2025"));
    EXPECT_EQ(ReceiptText::formatTime(t), QStringLiteral("09:07:03"));
    EXPECT_EQ(ReceiptText::formatTicketTime(t), QStringLiteral("05/03/25 09:07"));
}

}  // namespace

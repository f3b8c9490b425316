#pragma once

#include <QString>

namespace quorvel {

// Writes Devanagari (Hindi) text in Latin letters for receipt printers: whole
// known words are replaced from a small dictionary, the remaining Devanagari
// runs are written letter by letter (consonants carry no inherent vowel, so
// पनीर becomes "pneer"), then repeated vowels and white space are tidied.
class HinglishTransliterationService {
public:
    // An empty text is returned unchanged. Never fails on ordinary text.
    static QString transliterateToHinglish(const QString &text);

    // Dictionary pass, then the character pass over Devanagari runs.
    static QString basicCharacterTransliteration(const QString &text);
    // The character pass over one run of Devanagari characters.
    static QString transliterateHindiPart(const QString &run);
    // Runs of two or more a, e, o, i, u become two; white space runs one blank; trimmed.
    static QString cleanupHinglishText(const QString &text);

    static bool isDevanagari(QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; }
};

}  // namespace quorvel

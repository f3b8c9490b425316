/*
 * Turns texts, rows and images into printer commands appended to one byte buffer. Text is first
 * encoded to one byte per character, so byte counts serve as character counts in the layout. Each
 * piece is then placed by an absolute dot position, preceded by whatever style commands differ
 * from the style last sent. Rows split long columns over several printed lines, and images go out
 * as bands 24 dots high.
 */
#include "app/utils/escpos_generator.h"

#include "app/utils/capability_profile.h"

#include <cmath>
#include <vector>

namespace quorvel {

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

char alignDigit(EscPosStyle::Align a)
{
    switch (a) {
    case EscPosStyle::Align::Left: return '0';
    case EscPosStyle::Align::Center: return '1';
    case EscPosStyle::Align::Right: return '2';
    }
    return '0';
}
}  // namespace

EscPosGenerator::EscPosGenerator(const CapabilityProfile &profile)
{
    (void)profile;  // the documents use nothing from it beyond its presence
    m_bytes.reserve(2048);
}

QByteArray EscPosGenerator::encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        char16_t u = c.unicode();
        switch (u) {
        case u'\u2019':
        case u'\u00B4': u = u'\''; break;
        case u'\u00BB': u = u'"'; break;
        case u'\u2022': u = u'.'; break;
        default: break;
        }
        // Tested after the replacements, so a typographic apostrophe passes while the euro sign
        // (U+20AC) throws. Characters outside the basic plane arrive as surrogates and throw too.
        if (u > 0xFF)
            throw Error(QStringLiteral("Cannot encode \"%1\" (U+%2) for the printer")
                            .arg(c)
                            .arg(uint(c.unicode()), 4, 16, QChar(u'0'))
                            .toUpper()
                            .toStdString());
        out.append(char(u));
    }
    return out;
}

int EscPosGenerator::unitPosition(int unit)
{
    // Unit 12 gives 383, the last dot of the paper; unit 6 gives 191.
    return unit == 0 ? 0 : unit * 32 - 1;
}

int EscPosGenerator::columnCapacity(int start, int end)
{
    // Rounds down to whole characters. Units 0 to 12 hold (383 - 5 - 0) / 12 = 31, and units 0 to
    // 6 hold 15. A single unit still holds 2, which is what lets row() finish.
    return (unitPosition(end) - kColumnGapDots - unitPosition(start)) / kCharDots;
}

int EscPosGenerator::textStart(int start, int end, EscPosStyle::Align align, int length)
{
    // For units 6 to 12 the usable span is 191 to 378. Five characters start at 378 - 60 = 318
    // when right-aligned; ten centred ones start at 191 + 93.5 - 60 = 224.5, rounded to 225.
    const double from = unitPosition(start);
    const double to = unitPosition(end) - kColumnGapDots;
    double x = from;
    if (align == EscPosStyle::Align::Right)
        x = to - kCharDots * length;
    else if (align == EscPosStyle::Align::Center)
        x = from + (to - from) / 2.0 - (kCharDots / 2.0) * length;
    // Only a text longer than its column can get here; row() cuts its pieces to the capacity
    // first.
    if (x < 0)
        x = 0;
    return int(std::lround(x));  // half away from zero
}

void EscPosGenerator::put(std::initializer_list<char> bytes)
{
    m_bytes.append(bytes.begin(), qsizetype(bytes.size()));
}

void EscPosGenerator::sendStyle(const EscPosStyle &style)
{
    if (style.align != m_state.align)
        put({ESC, 'a', alignDigit(style.align)});
    if (style.bold != m_state.bold)
        put({ESC, 'E', char(style.bold ? 1 : 0)});
    if (style.underline != m_state.underline)
        put({ESC, '-', char(style.underline ? 1 : 0)});
    if (style.height != m_state.height) {
        if (style.height < 1 || style.height > 8)
            throw Error("Text height must be 1 to 8, not " + std::to_string(style.height));
        // The low bits hold the height factor less one and the high bits the width factor less
        // one, so height 3 sends 2 and the width stays normal.
        put({GS, '!', char(style.height - 1)});
    }
    m_state = style;
}

void EscPosGenerator::setPosition(int dots)
{
    // Low byte first: 318 is sent as 0x3E, 0x01.
    put({ESC, '$', char(dots & 0xFF), char((dots >> 8) & 0xFF)});
}

void EscPosGenerator::text(const QString &text, const EscPosStyle &style)
{
    const QByteArray encoded = encode(text);
    setPosition(0);
    sendStyle(style);
    // Leaves the printer's two-byte character mode, so that bytes above 0x7F print as single
    // characters.
    put({FS, '.'});
    m_bytes.append(encoded);
    m_bytes.append(LF);
}

void EscPosGenerator::row(const QList<EscPosColumn> &columns)
{
    int total = 0;
    for (const EscPosColumn &c : columns) {
        if (c.width < 1 || c.width > kGridUnits)
            throw Error("Column width must be 1 to 12, not " + std::to_string(c.width));
        total += c.width;
    }
    if (total != kGridUnits)
        throw Error("Total columns width must be equal to 12, not " + std::to_string(total));

    // All columns are encoded before anything is written, so a character that cannot be encoded
    // leaves the stream as it was.
    QList<QByteArray> pending;
    pending.reserve(columns.size());
    for (const EscPosColumn &c : columns)
        pending.append(encode(c.text));

    for (bool more = true; more;) {
        more = false;
        // Starts with empty texts, so a finished column prints nothing on later lines while the
        // others keep their places. A single 40-character column of width 12 prints 31 characters,
        // then 9.
        QList<QByteArray> rest(pending.size());
        int unit = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const EscPosColumn &c = columns[i];
            const int capacity = columnCapacity(unit, unit + c.width);
            QByteArray shown = pending[i];
            if (shown.size() > capacity) {
                rest[i] = shown.mid(capacity);
                shown.truncate(capacity);
                more = true;
            }
            setPosition(textStart(unit, unit + c.width, c.style.align, int(shown.size())));
            sendStyle(c.style);
            put({FS, '.'});
            m_bytes.append(shown);
            unit += c.width;
        }
        m_bytes.append(LF);
        pending = std::move(rest);
    }
}

void EscPosGenerator::emptyLines(int n)
{
    for (int i = 0; i < n; ++i)
        m_bytes.append(LF);
}

void EscPosGenerator::feed(int n)
{
    // The count travels as one byte, so a larger number would wrap round.
    if (n < 0 || n > 255)
        throw Error("Feed must be 0 to 255 lines, not " + std::to_string(n));
    put({ESC, 'd', char(n)});
}

void EscPosGenerator::cut()
{
    emptyLines(5);
    put({GS, 'V', '0'});
}

void EscPosGenerator::beep()
{
    put({ESC, 'B', 3, 1});
}

void EscPosGenerator::image(const QImage &source)
{
    if (source.isNull())
        throw Error("The image is empty");
    if (source.width() > kWidthDots)
        throw Error("The image is " + std::to_string(source.width()) + " dots wide; the paper holds 384");
    // One fixed 32-bit format lets each scan line be read as QRgb below.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int width = img.width();
    const int height = img.height();
    // An exact multiple gets one more, blank band: 24 rows make 2 bands, and so do 30.
    const int bands = height / 24 + 1;

    sendStyle(EscPosStyle::center());
    put({FS, '.'});
    // Zero line spacing makes the bands touch. The ESC 2 at the end restores the default spacing
    // for the text that follows.
    put({ESC, '3', 0});

    // A dot where the pixel is dark (transparent counts as paper), with
    // blank rows below the image up to the last band.
    std::vector<unsigned char> dots(size_t(width) * size_t(bands) * 24, 0);
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        unsigned char *out = dots.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = qAlpha(row[x]) >= 128 && qGray(row[x]) < 128;
    }
    auto dark = [&](int x, int y) { return dots[size_t(y) * size_t(width) + size_t(x)] != 0; };
    for (int band = 0; band < bands; ++band) {
        put({ESC, '*', 33, char(width & 0xFF), char((width >> 8) & 0xFF)});
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + qsizetype(width) * 3);
        // Taken after the resize, which may move the buffer.
        char *out = m_bytes.data() + at;
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) {
                unsigned char b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // The top dot is the highest bit of the first byte. Row 9 of a band is k = 1,
                    // bit = 1, so it sets 0x40 in the second byte.
                    if (dark(x, band * 24 + k * 8 + bit))
                        b |= char(0x80 >> bit);
                }
                out[x * 3 + k] = char(b);
            }
        }
        m_bytes.append(LF);
    }
    put({ESC, '2'});
}

}  // namespace quorvel

/*
 * Replays an ESC/POS stream in one pass, keeping the state a printer would keep: current style and
 * position, the line being built, and whether a raster image is open. Commands change that state
 * or emit an item, text goes into the open segment, and LF closes the line. The first byte that
 * does not fit the state throws, so no partial result is returned. The items can then be flattened
 * to strings for comparison.
 */
#include "escpos_decoder.h"

#include <QPainter>

namespace quorvel::test {

QString PaperItem::text() const
{
    QStringList parts;
    for (const PaperSegment &s : segments)
        parts.append(s.str());
    // Empty segments at the end are dropped but those in the middle stay: "A", "", "" gives "A".
    // The last remaining one is kept even if empty.
    while (!parts.isEmpty() && parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast();
    return parts.join(QStringLiteral(" | "));
}

const PaperSegment *PaperItem::segment(const QString &t) const
{
    for (const PaperSegment &s : segments) {
        if (s.str() == t)
            return &s;
    }
    return nullptr;
}

QList<PaperItem> EscPosDecoder::decode(const QByteArray &b)
{
    QList<PaperItem> items;
    PaperSegment style;  // the printer's current style and position
    PaperItem line;
    bool segmentOpen = false;
    bool rasterMode = false;
    bool afterLf = false;  // text straight after LF continues as a new line
    QList<QImage> bands;
    qsizetype i = 0;

    // Counts from the command's first byte, since i moves on only after the whole command has been
    // read. It must run before any parameter is read.
    auto need = [&](qsizetype n) {
        if (i + n > b.size())
            throw Error("stream ends inside a command at byte " + std::to_string(i));
    };
    auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    // Takes a snapshot of the style, so a later change applies from the next segment and leaves
    // this one as it was.
    auto openSegment = [&] {
        PaperSegment s = style;
        s.text.clear();
        line.segments.append(s);
        segmentOpen = true;
    };
    // Only the position returns to the left edge; alignment, bold, underline and height carry over
    // to the next line. An LF with no segment open still yields an empty line.
    auto endLine = [&] {
        line.kind = PaperItem::Line;
        items.append(line);
        line = PaperItem();
        segmentOpen = false;
        style.x = 0;
    };

    while (i < b.size()) {
        const unsigned char c = at(i);
        // The flag lasts for one step: LF then "A" opens a segment by itself, but LF, ESC E, "A"
        // throws for want of FS .
        const bool textAfterLf = afterLf;
        afterLf = false;
        if (c == 0x1B) {
            need(2);
            const unsigned char cmd = at(i + 1);
            switch (cmd) {
            case '$':
                need(4);
                // Low byte first: 0x2C 0x01 is 44 + 256 = 300 dots. The move closes the segment,
                // so text at the new position needs its own FS .
                style.x = at(i + 2) | (at(i + 3) << 8);
                segmentOpen = false;
                i += 4;
                break;
            case 'a':
                need(3);
                // The parameter is the character '0' to '2', not the binary value, and is stored
                // as it is.
                if (at(i + 2) < '0' || at(i + 2) > '2')
                    throw Error("ESC a with " + std::to_string(at(i + 2)));
                style.align = char(at(i + 2));
                i += 3;
                break;
            case 'E':
            case '-':
                need(3);
                // Here the parameter is binary 0 or 1, unlike the alignment digit.
                if (at(i + 2) > 1)
                    throw Error("ESC E/- with " + std::to_string(at(i + 2)));
                (cmd == 'E' ? style.bold : style.underline) = at(i + 2) == 1;
                i += 3;
                break;
            case 'd':
                need(3);
                // A feed may come only between lines, once LF has moved the current one into the
                // items.
                if (!line.segments.isEmpty())
                    throw Error("feed inside a line");
                items.append(PaperItem{PaperItem::Feed, {}, {}, at(i + 2)});
                i += 3;
                break;
            case 'B':
                // Both parameter bytes are skipped and not recorded in the item.
                need(4);
                items.append(PaperItem{PaperItem::Beep, {}, {}, 0});
                i += 4;
                break;
            case '3':
                need(3);
                if (at(i + 2) != 0)
                    throw Error("ESC 3 with a spacing other than 0");
                // Zero line spacing marks the start of a raster image, as the bands must join
                // without gaps. Until ESC 2, text and a plain LF are refused.
                rasterMode = true;
                bands.clear();
                i += 3;
                break;
            case '2': {
                if (!rasterMode)
                    throw Error("ESC 2 without a raster image");
                // The first band sets the width and each band adds 24 rows, so two bands make an
                // image 48 dots high.
                int width = bands.isEmpty() ? 0 : bands.first().width();
                QImage img(width, int(bands.size()) * 24, QImage::Format_RGB32);
                img.fill(Qt::white);
                QPainter p(&img);
                for (qsizetype k = 0; k < bands.size(); ++k)
                    p.drawImage(0, int(k) * 24, bands[k]);
                p.end();
                items.append(PaperItem{PaperItem::Image, {}, img, 0});
                rasterMode = false;
                line = PaperItem();
                segmentOpen = false;
                i += 2;
                break;
            }
            case '*': {
                need(5);
                if (!rasterMode || at(i + 2) != 33)
                    throw Error("ESC * outside a raster image or not 24-dot double density");
                const int width = at(i + 3) | (at(i + 4) << 8);
                // Five header bytes, three bytes per column and the closing LF: a width of 100
                // needs 306. Checking it here keeps the pixel loop within the stream.
                need(5 + qsizetype(width) * 3 + 1);
                QImage band(width, 24, QImage::Format_RGB32);
                band.fill(Qt::white);
                // Data runs column by column, three bytes from top to bottom, highest bit
                // uppermost. In the second byte (k = 1), 0x20 is bit 2 and blackens row 8 + 2 =
                // 10.
                for (int x = 0; x < width; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        const unsigned char v = at(i + 5 + x * 3 + k);
                        for (int bit = 0; bit < 8; ++bit) {
                            if (v & (0x80 >> bit))
                                band.setPixel(x, k * 8 + bit, qRgb(0, 0, 0));
                        }
                    }
                }
                // Steps to the band's LF, which is consumed here because the general LF branch
                // throws while a raster image is open.
                i += 5 + qsizetype(width) * 3;
                if (at(i) != 0x0A)
                    throw Error("raster band not ended by LF");
                ++i;
                bands.append(band);
                break;
            }
            default:
                throw Error("unknown command ESC " + std::to_string(cmd) + " at byte " + std::to_string(i));
            }
        } else if (c == 0x1D) {
            need(3);
            if (at(i + 1) == '!') {
                if (at(i + 2) & 0xF0)
                    throw Error("GS ! with a width factor");
                // The low four bits hold the height less one, so 0x01 means double height.
                style.height = (at(i + 2) & 0x0F) + 1;
                i += 3;
            } else if (at(i + 1) == 'V' && at(i + 2) == '0') {
                if (!line.segments.isEmpty())
                    throw Error("cut inside a line");
                items.append(PaperItem{PaperItem::Cut, {}, {}, 0});
                i += 3;
            } else {
                throw Error("unknown command GS " + std::to_string(at(i + 1)));
            }
        } else if (c == 0x1C) {
            need(2);
            if (at(i + 1) != '.')
                throw Error("unknown command FS " + std::to_string(at(i + 1)));
            // Starts a new segment even if one is open. Inside a raster image the command is
            // accepted without effect.
            if (!rasterMode)
                openSegment();
            i += 2;
        } else if (c == 0x0A) {
            if (rasterMode)
                throw Error("LF inside a raster image");
            endLine();
            afterLf = true;
            ++i;
        } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
            // Bytes that arrive here are printable Latin-1, 0x20 to 0x7E and 0xA0 to 0xFF; other
            // control codes fall through to the final error.
            if (rasterMode)
                throw Error("text inside a raster image");
            if (!segmentOpen && textAfterLf)
                openSegment();
            if (!segmentOpen)
                throw Error("text without FS . at byte " + std::to_string(i));
            afterLf = false;
            line.segments.last().text.append(char(c));
            ++i;
        } else {
            throw Error("unexpected byte " + std::to_string(c) + " at " + std::to_string(i));
        }
    }
    // The last line must be ended by LF and the last image by ESC 2; even an opened segment
    // without text counts as unfinished.
    if (!line.segments.isEmpty() || rasterMode)
        throw Error("stream ends inside a line");
    return items;
}

QStringList EscPosDecoder::readable(const QList<PaperItem> &items)
{
    // Each item gives exactly one string, so positions in this list match those in the items.
    QStringList out;
    for (const PaperItem &item : items) {
        switch (item.kind) {
        case PaperItem::Line: out.append(item.text()); break;
        case PaperItem::Image: out.append(QStringLiteral("[image %1x%2]").arg(item.image.width()).arg(item.image.height())); break;
        case PaperItem::Feed: out.append(QStringLiteral("[feed %1]").arg(item.lines)); break;
        case PaperItem::Beep: out.append(QStringLiteral("[beep]")); break;
        case PaperItem::Cut: out.append(QStringLiteral("[cut]")); break;
        }
    }
    return out;
}

}  // namespace quorvel::test

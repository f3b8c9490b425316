#pragma once

// Test-only reader of the ESC/POS streams the application produces: it turns
// the bytes back into what would be on the paper (lines of positioned, styled
// text segments, raster images, feeds, beeps and cuts). It knows exactly the
// commands the generator may send and rejects any other byte, so a stray byte
// fails the test that decodes it.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <stdexcept>

namespace quorvel::test {

struct PaperSegment {
    int x = 0;              // dots from the left edge (ESC $)
    QByteArray text;        // bytes as sent (Latin-1)
    char align = '0';       // '0' left, '1' centre, '2' right
    bool bold = false;
    bool underline = false;
    int height = 1;

    QString str() const { return QString::fromLatin1(text); }
    int endX() const { return x + 12 * int(text.size()); }
};

struct PaperItem {
    enum Kind { Line, Image, Feed, Beep, Cut };
    Kind kind = Line;
    QList<PaperSegment> segments;  // Line
    QImage image;                  // Image: white paper, black dots
    int lines = 0;                 // Feed

    // The line's texts joined by " | " ("" for an empty line).
    QString text() const;
    // The segment whose text equals `t`, or nullptr.
    const PaperSegment *segment(const QString &t) const;
};

class EscPosDecoder {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws Error for a byte stream the generator could not have sent.
    static QList<PaperItem> decode(const QByteArray &bytes);

    // The text lines only, as PaperItem::text(), images as "[image WxH]",
    // feeds as "[feed n]", beeps as "[beep]", cuts as "[cut]".
    static QStringList readable(const QList<PaperItem> &items);
};

}  // namespace quorvel::test

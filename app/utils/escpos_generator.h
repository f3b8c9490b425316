#pragma once

#include "app/utils/escpos_column.h"
#include "app/utils/escpos_style.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <initializer_list>
#include <stdexcept>

namespace quorvel {

class CapabilityProfile;

// Builds one ESC/POS byte stream for a 58 mm receipt printer: 384 dots wide,
// 12-dot characters (32 a line), rows laid out on a grid of 12 units with 5
// dots kept free at the right of each column. It tracks the style last sent
// and sends a style command only when that property changes. A document
// starts directly with its first command (no initialise, no code table), the
// printer being taken to be in its default style.
class EscPosGenerator {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr int kWidthDots = 384;
    static constexpr int kCharDots = 12;
    static constexpr int kGridUnits = 12;
    static constexpr int kColumnGapDots = 5;

    explicit EscPosGenerator(const CapabilityProfile &profile);

    // ESC $ 0 0, style, FS ., text, LF.
    void text(const QString &text, const EscPosStyle &style = {});
    // Columns at their grid positions, then LF; a column whose text is longer
    // than its capacity continues on further rows. Throws Error unless the
    // widths total 12.
    void row(const QList<EscPosColumn> &columns);
    // n line feeds (nothing for n < 1).
    void emptyLines(int n);
    // ESC d n.
    void feed(int n);
    // Five line feeds, then a full cut (GS V 48).
    void cut();
    // ESC B 3 1: three beeps.
    void beep();
    // The image centred as 24-dot column bands (ESC * 33), a dot wherever the
    // image is dark. Its height is padded with blank rows to the next multiple
    // of 24 above it. Throws Error for an image wider than the paper.
    void image(const QImage &image);

    const QByteArray &bytes() const { return m_bytes; }
    QByteArray takeBytes() { return std::exchange(m_bytes, {}); }
    const EscPosStyle &styleState() const { return m_state; }

    // The bytes of a text: ’ and ´ become ', » becomes ", • becomes ".",
    // then Latin-1. Throws Error for a character Latin-1 cannot hold.
    static QByteArray encode(const QString &text);

    // Dot position of grid unit k: 0, then 32k - 1.
    static int unitPosition(int unit);
    // Characters a column from unit `start` to unit `end` holds.
    static int columnCapacity(int start, int end);
    // Where a text of `length` characters starts in that column.
    static int textStart(int start, int end, EscPosStyle::Align align, int length);

private:
    void put(std::initializer_list<char> bytes);
    void sendStyle(const EscPosStyle &style);
    void setPosition(int dots);

    QByteArray m_bytes;
    EscPosStyle m_state;
};

}  // namespace quorvel

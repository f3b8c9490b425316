#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace quorvel {

// A QR symbol: the text in byte mode at error-correction level H, in the
// smallest version that holds it (the mask chosen by the standard penalty
// rule). Empty when the text cannot be encoded.
class QrCode {
public:
    static QrCode encode(const QByteArray &text);

    bool isNull() const { return m_size == 0; }
    int size() const { return m_size; }  // modules per side, without a quiet zone
    int version() const { return m_version; }
    bool isDark(int x, int y) const;

    // Paints the modules into `area` (a square) on the current background.
    // `roundFactor` 0 draws square modules; 1 rounds every free corner fully.
    // Neighbouring dark modules stay joined, so scanners read it like a plain
    // symbol.
    void paint(QPainter &painter, const QRectF &area, const QColor &dark, double roundFactor) const;

private:
    int m_size = 0;
    int m_version = 0;
    std::vector<bool> m_modules;
};

}  // namespace quorvel

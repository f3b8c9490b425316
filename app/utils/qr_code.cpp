/*
 * Encodes bytes into a square grid of modules with libqrencode and paints that grid as one vector
 * path. encode copies the library's result, so the object owns its data, and paint reads the grid
 * through isDark to find each module's neighbours. A failed encode leaves the size at 0, and paint
 * then draws nothing.
 */
#include "app/utils/qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <algorithm>

namespace quorvel {

QrCode QrCode::encode(const QByteArray &text)
{
    QrCode code;
    // Version 0 lets the library pick the version; null comes back when, for example, the text
    // exceeds what level H can hold.
    QRcode *raw = QRcode_encodeData(text.size(), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_H);
    if (!raw)
        return code;
    code.m_size = raw->width;
    code.m_version = raw->version;
    code.m_modules.resize(static_cast<size_t>(raw->width) * static_cast<size_t>(raw->width));
    // Only the lowest bit tells dark from light; the higher bits describe the module's role in the
    // symbol.
    for (int i = 0; i < raw->width * raw->width; ++i)
        code.m_modules[static_cast<size_t>(i)] = (raw->data[i] & 1) != 0;
    QRcode_free(raw);
    return code;
}

bool QrCode::isDark(int x, int y) const
{
    // Outside counts as light, so paint can ask for neighbours of edge modules without checks of
    // its own.
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules[static_cast<size_t>(y) * static_cast<size_t>(m_size) + static_cast<size_t>(x)];
}

void QrCode::paint(QPainter &painter, const QRectF &area, const QColor &dark, double roundFactor) const
{
    if (isNull())
        return;
    // An area of 210 by 210 with 21 modules gives cells of 10 and a radius of at most 5.
    const double cell = std::min(area.width(), area.height()) / m_size;
    const double radius = std::clamp(roundFactor, 0.0, 1.0) * cell / 2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (!isDark(x, y))
                continue;
            const QRectF r(area.left() + x * cell, area.top() + y * cell, cell, cell);
            const bool up = isDark(x, y - 1), down = isDark(x, y + 1), left = isDark(x - 1, y), right = isDark(x + 1, y);
            // A corner is rounded only where neither side touches a neighbour.
            const double tl = (!up && !left) ? radius : 0, tr = (!up && !right) ? radius : 0;
            const double bl = (!down && !left) ? radius : 0, br = (!down && !right) ? radius : 0;
            QPainterPath m;
            m.moveTo(r.left() + tl, r.top());
            m.lineTo(r.right() - tr, r.top());
            // Qt measures angles counter-clockwise from three o'clock, so 90 with a sweep of -90
            // runs clockwise from the top to the right side.
            if (tr > 0)
                m.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
            m.lineTo(r.right(), r.bottom() - br);
            if (br > 0)
                m.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
            m.lineTo(r.left() + bl, r.bottom());
            if (bl > 0)
                m.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
            m.lineTo(r.left(), r.top() + tl);
            if (tl > 0)
                m.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
            m.closeSubpath();
            path.addPath(m);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Slightly overlapping cells keep antialiased seams from showing.
    painter.setBrush(dark);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace quorvel

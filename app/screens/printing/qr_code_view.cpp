/*
 * Draws one QR symbol on white, both on the widget and into an off-screen image, through the same
 * paint call, so an exported picture matches the screen.
 */
#include "app/screens/printing/qr_code_view.h"

#include <QPainter>

namespace quorvel {

QrCodeView::QrCodeView(QrCode code, QColor dark, double roundFactor, QWidget *parent)
    : QWidget(parent)
    , m_code(std::move(code))
    , m_dark(dark)
    , m_roundFactor(roundFactor)
{
    setObjectName(QStringLiteral("qrCodeView"));
}

QImage QrCodeView::render(int pixels) const
{
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_code.paint(painter, QRectF(0, 0, pixels, pixels), m_dark, m_roundFactor);
    return image;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The largest centred square: a 300 × 200 widget gives side 200 at x 50, y 0, with white left
    // and right.
    const int side = std::min(width(), height());
    const QRectF area((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    m_code.paint(painter, area, m_dark, m_roundFactor);
}

}  // namespace quorvel

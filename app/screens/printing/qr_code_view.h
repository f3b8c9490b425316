#pragma once

#include "app/utils/qr_code.h"

#include <QImage>
#include <QWidget>

namespace quorvel {

// Draws a QR symbol filling the widget (white background, no quiet zone of
// its own: the surrounding card gives the margin).
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(QrCode code, QColor dark, double roundFactor, QWidget *parent = nullptr);

    const QrCode &code() const { return m_code; }
    // The symbol alone as an image of `pixels` × `pixels` (the same drawing
    // as on screen, at any resolution, without a screen capture).
    QImage render(int pixels) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QrCode m_code;
    QColor m_dark;
    double m_roundFactor;
};

}  // namespace quorvel

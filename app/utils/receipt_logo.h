#pragma once

#include <QImage>
#include <QSize>
#include <optional>

namespace quorvel {

// Turns an organization's decoded logo into the black-and-white raster a
// 58 mm receipt printer prints: at most 384 dots wide and 200 high, keeping
// its aspect ratio, painted over white (transparent areas are paper), then
// greyscale, contrast and Floyd-Steinberg dithering.
class ReceiptLogo {
public:
    // The printed size for a decoded logo; nullopt when it would be empty.
    static std::optional<QSize> printSize(QSize decoded);
    // Resized (cubic) and dithered; nullopt for an empty or degenerate image.
    static std::optional<QImage> prepare(const QImage &decoded);
    // Greyscale (0.299 R + 0.587 G + 0.114 B), contrast x2.25 around the
    // middle, then error diffusion; every value clamped to 0..255 and
    // truncated. The result holds only black and white pixels.
    static QImage applyDottedEffect(const QImage &image);
};

}  // namespace quorvel

/*
 * Scales a decoded logo to the printer's dot limits and dithers it to pure black and white.
 * prepare takes the target size from printSize, resizes, and hands the image to applyDottedEffect,
 * keeping the last result in a cache shared by all callers under a mutex.
 */
#include "app/utils/receipt_logo.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace quorvel {

namespace {
int roundAway(double v) { return int(std::lround(v)); }
int clampTrunc(double v) { return int(std::clamp(v, 0.0, 255.0)); }
}  // namespace

// A 300x600 logo would be 768 high at full width, so the height is capped at 200 and the width
// becomes 100. A 2000x1 logo rounds to height 0 and gives nullopt.
std::optional<QSize> ReceiptLogo::printSize(QSize decoded)
{
    const double W = decoded.width();
    const double H = decoded.height();
    if (W <= 0 || H <= 0)
        return std::nullopt;
    const int h0 = std::min(roundAway(H * 384 / W), 200);
    if (h0 <= 0)
        return std::nullopt;
    const int w0 = roundAway(h0 * W / H);
    if (w0 <= 0)
        return std::nullopt;
    // Rounding the height up can push the width past the limit: 1000x2 gives height 1 and width
    // 500, cut to 384 here.
    const int w = std::min(w0, 384);
    const int h = roundAway(double(h0) * w / w0);
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return QSize(w, h);
}

std::optional<QImage> ReceiptLogo::prepare(const QImage &decoded)
{
    if (decoded.isNull())
        return std::nullopt;
    const auto size = printSize(decoded.size());
    if (!size)
        return std::nullopt;

    // Every bill of an organization prints the same logo: the last one
    // prepared is kept, found again by its pixels (the logo is downloaded
    // and decoded afresh for each bill, so the image object differs).
    struct Prepared {
        QImage source;
        QImage result;
    };
    static std::mutex mutex;
    static Prepared last;
    {
        // The lock covers only the lookup and later the store, so slow scaling blocks no one; two
        // threads may both prepare a logo, and the later store stays.
        std::lock_guard lk(mutex);
        if (!last.result.isNull() && last.source.format() == decoded.format() && last.source == decoded)
            return last.result;
    }
    const QImage resized = decoded.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage result = applyDottedEffect(resized);
    std::lock_guard lk(mutex);
    last = {decoded, result};
    return result;
}

QImage ReceiptLogo::applyDottedEffect(const QImage &image)
{
    // Transparent areas of a logo are usually stored black; over white paper
    // they are white.
    QImage img(image.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.drawImage(0, 0, image);
    }
    const int w = img.width();
    const int h = img.height();
    std::vector<int> g(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grey = int(0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]));
            // Grey 100 becomes 65 and grey 200 goes past the top and is held at 255.
            g[size_t(y) * w + x] = clampTrunc(((grey / 255.0 - 0.5) * 2.25 + 0.5) * 255);
        }
    }
    auto spread = [&](int x, int y, double amount) {
        // Error pushed past the sides or bottom is dropped. A negative y needs no test, as callers
        // pass only the current or next row.
        if (x < 0 || x >= w || y >= h)
            return;
        int &v = g[size_t(y) * w + x];
        v = clampTrunc(v + amount);
    };
    // The order matters: error goes only to pixels not yet visited. With two neighbours of 100,
    // the first turns black and passes on 43.75, so the second becomes 143 and turns white.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int &v = g[size_t(y) * w + x];
            const int old = v;
            const int now = old > 127 ? 255 : 0;
            v = now;
            const double e = old - now;
            spread(x + 1, y, e * 7 / 16);
            spread(x - 1, y + 1, e * 3 / 16);
            spread(x, y + 1, e * 5 / 16);
            spread(x + 1, y + 1, e * 1 / 16);
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = g[size_t(y) * w + x];
            row[x] = qRgb(v, v, v);
        }
    }
    return img;
}

}  // namespace quorvel

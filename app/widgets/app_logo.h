#pragma once

#include <QPixmap>

namespace quorvel {

// The product's built-in logo, drawn in code: a white ring with an orange
// tail (a "Q") on a transparent square.
class AppLogo {
public:
    AppLogo() = delete;
    static QPixmap pixmap(int size, qreal dpr = 1.0);
    // The logo image: the mark on its dark rounded tile, `size` square, which
    // shows on light and dark surfaces alike.
    static QPixmap tile(int size, qreal dpr = 1.0);
    // The logo with the word "QUORVEL" beside it, `height` high, for headers.
    static QPixmap wordmark(int height, const QColor &textColor, qreal dpr = 1.0);
};

}  // namespace quorvel

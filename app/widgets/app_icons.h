/*
 * Names icon glyphs by their code points and offers static helpers that turn them into a font, a
 * pixmap or a label. A caller picks a constant and passes it on with a size and colour; label()
 * creates a widget and hands it to setGlyph(), which also works on labels that already exist.
 */
#pragma once

#include "app/theme/theme_follow.h"

#include <QChar>
#include <QColor>
#include <QFont>
#include <QPixmap>

class QLabel;
class QWidget;

namespace quorvel {

// Glyphs of the Material Icons font and helpers that draw them.
class AppIcons {
public:
    AppIcons() = delete;

    // The values lie in Unicode's private use area (0xE000 to 0xF8FF), so they mean these icons
    // only in the font from font(); text in another font would show something else or an empty
    // box. Each fits one char16_t, which lets the helpers build the string from a single QChar.
    static constexpr char16_t dashboard = 0xe871;
    static constexpr char16_t restaurantMenu = 0xe561;
    static constexpr char16_t receipt = 0xe8b0;
    static constexpr char16_t tableRestaurant = 0xeac6;
    static constexpr char16_t person = 0xe7fd;
    static constexpr char16_t chevronLeft = 0xe5cb;
    static constexpr char16_t chevronRight = 0xe5cc;
    static constexpr char16_t restaurant = 0xe56c;
    static constexpr char16_t error = 0xe000;
    static constexpr char16_t warning = 0xe002;
    static constexpr char16_t close = 0xe5cd;
    static constexpr char16_t checkCircle = 0xe86c;
    static constexpr char16_t qrCode = 0xef6b;
    static constexpr char16_t wallet = 0xe850;
    static constexpr char16_t fileDownload = 0xe2c4;
    static constexpr char16_t business = 0xe0af;
    static constexpr char16_t info = 0xe88e;
    static constexpr char16_t image = 0xe3f4;
    static constexpr char16_t brokenImage = 0xe3ad;
    static constexpr char16_t print = 0xe8ad;
    static constexpr char16_t usb = 0xe1e0;
    static constexpr char16_t bluetooth = 0xe1a7;
    static constexpr char16_t bluetoothConnected = 0xe1a8;
    static constexpr char16_t refresh = 0xe5d5;
    static constexpr char16_t check = 0xe5ca;
    static constexpr char16_t moreVert = 0xe5d4;

    static QFont font(int pixelSize);
    // `size` is in logical pixels; pass the screen's ratio as `dpr` to keep the glyph sharp on
    // scaled displays.
    static QPixmap pixmap(char16_t glyph, int size, const QColor &color, qreal dpr = 1.0);
    // A label showing one glyph at the given size and colour (a theme
    // colour follows theme changes).
    static QLabel *label(char16_t glyph, int size, const ThemeColor &color, QWidget *parent = nullptr);
    // Can be called again on the same label to change its glyph, size or colour; the label is
    // fixed to a `size` square.
    static void setGlyph(QLabel *label, char16_t glyph, int size, const ThemeColor &color);
};

}  // namespace quorvel

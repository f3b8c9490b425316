#pragma once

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
    static constexpr char16_t wallet = 0xe850;
    static constexpr char16_t dateRange = 0xe916;
    static constexpr char16_t sort = 0xe164;
    static constexpr char16_t pdf = 0xe415;
    static constexpr char16_t trendingUp = 0xe8e5;
    static constexpr char16_t inventory = 0xe179;
    static constexpr char16_t rupee = 0xeaf0;
    static constexpr char16_t schedule = 0xe8b5;
    static constexpr char16_t expandMore = 0xe5cf;
    static constexpr char16_t expandLess = 0xe5ce;
    static constexpr char16_t arrowUpward = 0xe5d8;
    static constexpr char16_t arrowDownward = 0xe5db;
    static constexpr char16_t filter = 0xef4f;
    static constexpr char16_t filterOutline = 0xe152;
    static constexpr char16_t search = 0xe8b6;
    static constexpr char16_t add = 0xe145;
    static constexpr char16_t store = 0xe8d1;
    static constexpr char16_t download = 0xf090;

    static QFont font(int pixelSize);
    static QPixmap pixmap(char16_t glyph, int size, const QColor &color, qreal dpr = 1.0);
    // A label showing one glyph at the given size and colour.
    static QLabel *label(char16_t glyph, int size, const QColor &color, QWidget *parent = nullptr);
    static void setGlyph(QLabel *label, char16_t glyph, int size, const QColor &color);
};

}  // namespace quorvel

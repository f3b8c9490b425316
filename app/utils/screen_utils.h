#pragma once

#include <QSize>

class QWidget;

namespace quorvel {

// Layout classes by the window's width in logical pixels: narrow up to and
// including 900, tablet above 900 and below 1200, desktop from 1200.
class ScreenUtils {
public:
    ScreenUtils() = delete;

    static constexpr int narrowMaxWidth = 900;
    static constexpr int desktopMinWidth = 1200;

    static bool isMobile(int width) { return width <= narrowMaxWidth; }
    static bool isTablet(int width) { return width > narrowMaxWidth && width < desktopMinWidth; }
    static bool isDesktop(int width) { return width >= desktopMinWidth; }

    // The same for the top-level window holding `widget`.
    static QSize getScreenSize(const QWidget *widget);
    static bool isMobile(const QWidget *widget) { return isMobile(getScreenSize(widget).width()); }
    static bool isTablet(const QWidget *widget) { return isTablet(getScreenSize(widget).width()); }
    static bool isDesktop(const QWidget *widget) { return isDesktop(getScreenSize(widget).width()); }
    // The window's height (there are no system insets on the desktop).
    static int getAvailableHeight(const QWidget *widget) { return getScreenSize(widget).height(); }
    // Room kept free below scrolling content for the floating bottom bar.
    static int calculateBottomPadding(const QWidget *) { return 70; }
};

}  // namespace quorvel

#pragma once

namespace quorvel {

// Icon sizes by layout class of the window width.
class AppIconSizes {
public:
    AppIconSizes() = delete;

    // Desktop size on desktop windows, the mean on tablet windows, the narrow
    // size otherwise.
    static double getIconSize(int windowWidth, double desktop, double narrow);
    static double smallIconSize(int windowWidth) { return getIconSize(windowWidth, 22, 16); }
    static double mediumIconSize(int windowWidth) { return getIconSize(windowWidth, 32, 24); }
    static double navIconSize(int windowWidth) { return getIconSize(windowWidth, 28, 20); }
};

}  // namespace quorvel

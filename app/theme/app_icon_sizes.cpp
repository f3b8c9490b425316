/*
 * Chooses an icon size from the window width; on tablets, sizes 22 and 16 give 19.
 */
#include "app/theme/app_icon_sizes.h"

#include "app/utils/screen_utils.h"

namespace quorvel {

double AppIconSizes::getIconSize(int windowWidth, double desktop, double narrow)
{
    if (ScreenUtils::isDesktop(windowWidth))
        return desktop;
    if (ScreenUtils::isTablet(windowWidth))
        return (desktop + narrow) / 2.0;
    return narrow;
}

}  // namespace quorvel

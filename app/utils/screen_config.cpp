/*
 * Widens the product grid in bands, each adding one column and 2 to the spacing, and offers the
 * same result as JSON.
 */
#include "app/utils/screen_config.h"

namespace quorvel {

MenuGridParameters ScreenConfig::menuGrid(double width)
{
    // Exactly 900 still gives 3 columns, while exactly 1200 already gives 5.
    if (width <= 900)
        return {3, 8};
    if (width < 1200)
        return {4, 10};
    if (width < 1600)
        return {5, 12};
    if (width < 2000)
        return {6, 14};
    return {7, 16};
}

Json ScreenConfig::getMenuGridConfig(double width)
{
    const MenuGridParameters c = menuGrid(width);
    Json out = Json::object();
    out["crossAxisCount"] = c.crossAxisCount;
    out["spacing"] = c.spacing;
    return out;
}

}  // namespace quorvel

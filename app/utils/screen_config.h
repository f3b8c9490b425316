#pragma once

#include "app/utils/json.h"
#include "app/utils/menu_grid_parameters.h"

namespace quorvel {

// Column count and spacing of the product grid by the width it is given.
class ScreenConfig {
public:
    ScreenConfig() = delete;

    static MenuGridParameters menuGrid(double width);
    // {"crossAxisCount": int, "spacing": number}
    static Json getMenuGridConfig(double width);
};

}  // namespace quorvel

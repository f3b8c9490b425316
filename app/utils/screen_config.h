#pragma once

#include "app/utils/json.h"

namespace quorvel {

// Column count and spacing of the product grid by the width it is given.
class ScreenConfig {
public:
    ScreenConfig() = delete;

    struct GridConfig {
        int crossAxisCount;
        double spacing;
    };
    static GridConfig menuGrid(double width);
    // {"crossAxisCount": int, "spacing": number}
    static Json getMenuGridConfig(double width);
};

}  // namespace quorvel

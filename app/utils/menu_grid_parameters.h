#pragma once

namespace quorvel {

// The catalogue grid's column count and the spacing between its columns
// (logical pixels) for one width.
struct MenuGridParameters {
    int crossAxisCount;
    double spacing;
};

}  // namespace quorvel

/*
 * Converts logical geometry to physical pixels: at 144 dpi the scale is 1.5, so 15 becomes 22.
 */
#include "host/dpi_scale.h"

namespace quorvel::host {

ScaledRect ScaleToDpi(int x, int y, int width, int height, unsigned dpi)
{
    const double scale = static_cast<double>(dpi) / 96.0;
    return {static_cast<int>(x * scale), static_cast<int>(y * scale),
            static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

}  // namespace quorvel::host

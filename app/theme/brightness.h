#pragma once

namespace quorvel {

// The brightness of the theme in force.
enum class Brightness { Light, Dark };

}  // namespace quorvel

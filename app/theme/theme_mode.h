#pragma once

namespace quorvel {

// Which theme is in force: follow the system, light or dark.
enum class ThemeMode { System = 0, Light = 1, Dark = 2 };

}  // namespace quorvel

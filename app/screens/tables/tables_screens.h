#pragma once

namespace quorvel {

// Installs the Tables tab.
class TablesScreens {
public:
    TablesScreens() = delete;
    static void install();
};

}  // namespace quorvel

#pragma once

namespace quorvel {

// Installs the Dashboard tab.
class DashboardScreens {
public:
    DashboardScreens() = delete;
    static void install();
};

}  // namespace quorvel

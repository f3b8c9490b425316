#pragma once

namespace quorvel {

// Installs the Orders tab (tab 2) into the screen registry.
class OrdersScreens {
public:
    OrdersScreens() = delete;
    static void install();
};

}  // namespace quorvel

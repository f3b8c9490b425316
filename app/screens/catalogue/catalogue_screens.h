#pragma once

namespace quorvel {

// Catalogue management: plugs the product dialog (and the category
// management dialog) into the menu screen's edit mode.
class CatalogueScreens {
public:
    CatalogueScreens() = delete;
    static void install();
};

}  // namespace quorvel

#pragma once

#include "app/screens/placeholder_screen.h"

namespace quorvel {

// Printer Settings: pushed as a full page without arguments; back returns to the screen
// that pushed it. A plain page until its area is built.
class PrinterSettingsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(QWidget *parent = nullptr);
};

}  // namespace quorvel

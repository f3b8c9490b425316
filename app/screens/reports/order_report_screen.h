#pragma once

#include "app/screens/placeholder_screen.h"

namespace quorvel {

// Analytics & Reports: pushed as a full page without arguments; back returns to the screen
// that pushed it. A plain page until its area is built.
class OrderReportScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit OrderReportScreen(QWidget *parent = nullptr);
};

}  // namespace quorvel

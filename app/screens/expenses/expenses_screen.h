#pragma once

#include "app/screens/placeholder_screen.h"

namespace quorvel {

// Expenses: pushed as a full page without arguments; back returns to the screen
// that pushed it. A plain page until its area is built.
class ExpensesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ExpensesScreen(QWidget *parent = nullptr);
};

}  // namespace quorvel

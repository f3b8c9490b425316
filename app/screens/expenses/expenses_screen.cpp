#include "app/screens/expenses/expenses_screen.h"

namespace quorvel {

ExpensesScreen::ExpensesScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Expenses"), parent)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
}

}  // namespace quorvel

/*
 * Sets up the placeholder page with its title and object name.
 */
#include "app/screens/printing/printer_settings_screen.h"

namespace quorvel {

PrinterSettingsScreen::PrinterSettingsScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Printer Settings"), parent)
{
    setObjectName(QStringLiteral("PrinterSettingsScreen"));
}

}  // namespace quorvel

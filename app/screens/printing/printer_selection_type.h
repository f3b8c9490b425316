#pragma once

#include <QString>

namespace quorvel {

// Which default printer the selection sheet chooses: the kitchen order ticket
// printer or the bill printer.
enum class PrinterSelectionType { kot, bill };

// "KOT" or "Bill", as the kind is written in on-screen texts.
inline QString printerKindText(PrinterSelectionType type)
{
    return type == PrinterSelectionType::kot ? QStringLiteral("KOT") : QStringLiteral("Bill");
}

}  // namespace quorvel

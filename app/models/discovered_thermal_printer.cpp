/*
 * Gives a printer record its text form and its hash, and makes connect() fail with a PrintError.
 */
#include "app/models/discovered_thermal_printer.h"

#include "app/utils/print_error.h"

namespace quorvel {

QString DiscoveredThermalPrinter::typeText(PrinterConnectionType type)
{
    switch (type) {
    case PrinterConnectionType::usb: return QStringLiteral("PrinterConnectionType.usb");
    }
    return QStringLiteral("PrinterConnectionType.usb");
}

QString DiscoveredThermalPrinter::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The multi-argument arg() fills all places in one pass, so a name that holds "%2" is printed
    // as it is.
    return QStringLiteral("DiscoveredThermalPrinter(name: %1, address: %2, type: %3, isPaired: %4, isConnected: %5)")
        .arg(name, address, typeText(type), b(isPaired), b(isConnected));
}

void DiscoveredThermalPrinter::connect() const
{
    throw PrintError(QStringLiteral("connect() is only available for Bluetooth printers"));
}

// isPaired, isConnected and port stay out of the hash: equality ignores them, and equal records
// must hash alike.
size_t qHash(const DiscoveredThermalPrinter &printer, size_t seed)
{
    return ::qHash(printer.name, seed) ^ ::qHash(printer.address, seed) ^ ::qHash(int(printer.type), seed);
}

}  // namespace quorvel

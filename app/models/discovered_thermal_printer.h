#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace quorvel {

// How a printer is reached: every printer of the print system is `usb`.
enum class PrinterConnectionType { usb };

// A printer found by discovery or named for a job. Two records are equal
// when their name and address are; `isConnected` and `port` do not count.
struct DiscoveredThermalPrinter {
    QString name;                    // the print system's name of the printer
    QString address;                 // the same text; the key of stored defaults
    PrinterConnectionType type = PrinterConnectionType::usb;
    bool isPaired = true;
    bool isConnected = false;        // the availability probe's answer at discovery
    std::optional<QString> port;     // where it is attached, never with credentials

    bool operator==(const DiscoveredThermalPrinter &o) const { return name == o.name && address == o.address; }

    // "DiscoveredThermalPrinter(name: X, address: X, type: PrinterConnectionType.usb, isPaired: true, isConnected: false)"
    QString toString() const;
    static QString typeText(PrinterConnectionType type);
    // Always throws PrintError: only Bluetooth printers connect.
    void connect() const;
};

size_t qHash(const DiscoveredThermalPrinter &printer, size_t seed = 0);

}  // namespace quorvel

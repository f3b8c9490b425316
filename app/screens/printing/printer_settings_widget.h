#pragma once

#include "app/models/discovered_thermal_printer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class BusyIndicator;
class PrinterListStack;

// Printer Settings: the printers discovery finds, which one is the default
// kitchen (KOT) printer and which the default bill printer, and per printer:
// make it a default, remove it as default, its details and a test page.
// Pushed as a full page without arguments; back returns to the screen that
// pushed it. F5 or the refresh button runs a new discovery.
class PrinterSettingsWidget : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsWidget(QWidget *parent = nullptr);
    ~PrinterSettingsWidget() override;

    const QList<DiscoveredThermalPrinter> &printers() const { return m_printers; }
    bool isDiscovering() const { return m_isDiscovering; }
    bool isLoading() const { return m_isLoading; }
    bool isKotPrinter(const DiscoveredThermalPrinter &printer) const;
    bool isBillPrinter(const DiscoveredThermalPrinter &printer) const;

    // The actions of the screen's controls, callable from tests.
    QCoro::Task<void> discoverPrinters(bool isRefresh);
    QCoro::Task<void> setKotPrinter(DiscoveredThermalPrinter printer);
    QCoro::Task<void> setBillPrinter(DiscoveredThermalPrinter printer);
    QCoro::Task<void> clearPrinterSelection(DiscoveredThermalPrinter printer);
    QCoro::Task<void> printTestPage(DiscoveredThermalPrinter printer);
    void showPrinterOptions(const DiscoveredThermalPrinter &printer);
    void showPrinterDetails(const DiscoveredThermalPrinter &printer);

    // The empty state's text; it also logs the last discovery failure.
    QString emptyStateMessage() const;

signals:
    // Emitted after every change of what the screen shows.
    void refreshed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> loadSelectedPrinters();
    QCoro::Task<void> setDefault(DiscoveredThermalPrinter printer, bool kot);
    void rebuild();
    QWidget *buildPrinterCard(const DiscoveredThermalPrinter &printer);

    QList<DiscoveredThermalPrinter> m_printers;
    bool m_isDiscovering = false;
    bool m_isLoading = false;
    std::optional<QString> m_lastError;
    QLabel *m_emptyMessage = nullptr;
    std::optional<QString> m_kotPrinterName, m_kotPrinterAddress;
    std::optional<QString> m_billPrinterName, m_billPrinterAddress;

    PrinterListStack *m_body = nullptr;
    QPushButton *m_refreshButton = nullptr;
    BusyIndicator *m_titleRing = nullptr;
};

}  // namespace quorvel

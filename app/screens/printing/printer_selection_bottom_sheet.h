#pragma once

#include "app/models/discovered_thermal_printer.h"
#include "app/screens/printing/printer_selection_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace quorvel {

class PrinterListStack;

// The sheet that slides up from the bottom of the window to choose a printer
// for bills or kitchen tickets. It lists what discovery finds, marks the
// stored default of its kind, can store the choice as the new default (ticked
// by default) or remove the stored default, and hands the chosen printer back.
class PrinterSelectionBottomSheet : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet over the window of `context` and completes when it has
    // closed: with the confirmed printer, or none when it was closed any other
    // way (close button, "Cancel", a click outside, Esc).
    static QCoro::Task<std::optional<DiscoveredThermalPrinter>> show(QWidget *context, PrinterSelectionType type);
    using QWidget::show;

    // The sheet's content on its own (tests and the opener above); starts the
    // default lookup and the discovery at once.
    explicit PrinterSelectionBottomSheet(PrinterSelectionType type,
                                         std::function<void(const DiscoveredThermalPrinter &)> onPrinterSelected,
                                         QWidget *parent = nullptr);
    ~PrinterSelectionBottomSheet() override;

    PrinterSelectionType type() const { return m_type; }
    const QList<DiscoveredThermalPrinter> &printers() const { return m_printers; }
    bool isDiscovering() const { return m_isDiscovering; }
    std::optional<QString> selectedAddress() const { return m_selectedAddress; }
    bool setAsDefault() const { return m_setAsDefault; }

    // The actions of the sheet's controls, callable from tests.
    QCoro::Task<void> discoverPrinters();
    void selectPrinter(const DiscoveredThermalPrinter &printer);
    QCoro::Task<void> saveAndReturn();
    QCoro::Task<void> clearDefault();

signals:
    // Asks the opener to close the sheet without a result.
    void closeRequested();
    // Discovery ended and the list shows what it found.
    void discoveryFinished();

private:
    QCoro::Task<void> loadCurrentDefault();
    void rebuild();
    void rebuildList();

    PrinterSelectionType m_type;
    std::function<void(const DiscoveredThermalPrinter &)> m_onPrinterSelected;
    QList<DiscoveredThermalPrinter> m_printers;
    bool m_isDiscovering = false;
    std::optional<QString> m_selectedAddress;
    bool m_setAsDefault = true;

    PrinterListStack *m_body = nullptr;
    QButtonGroup *m_radios = nullptr;
    QCheckBox *m_defaultCheck = nullptr;
    QPushButton *m_clearButton = nullptr;
};

}  // namespace quorvel

#pragma once

#include "app/models/discovered_thermal_printer.h"
#include "app/models/order.h"
#include "app/models/order_item.h"
#include "app/services/print_deadline.h"
#include "app/screens/printing/printer_action_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPushButton>
#include <memory>
#include <optional>

namespace quorvel {

class BusyIndicator;

// The wide print button at the foot of the bill and kitchen-ticket previews.
// Bound to one kind of printer and to the order its preview shows, it tells
// whether the default printer of its kind answers ("Print Bill" / "Print KOT"
// or "Connect"), prints on it, or, with no default stored, asks for a printer
// with the selection sheet and prints there. Checks the printer once after it
// is first shown and again whenever the application comes back to the front.
class PrinterActionButton : public QPushButton {
    Q_OBJECT
public:
    PrinterActionButton(PrinterActionType type, const Order &order, const QList<OrderItem> &orderItems,
                        QWidget *parent = nullptr);
    ~PrinterActionButton() override;

    PrinterActionType type() const { return m_type; }
    bool isConnected() const { return m_isConnected; }
    bool isChecking() const { return m_isChecking; }
    bool isConnecting() const { return m_isConnecting; }
    // A click's print runs (further clicks do nothing meanwhile).
    bool isPrinting() const { return m_isPrinting; }
    std::optional<QString> printerType() const { return m_printerType; }
    // How many times the look was redrawn after a state change (tests).
    int redrawCount() const { return m_redraws; }

    // The status check: probes the stored default printer of the button's
    // kind; a check asked for while one runs is dropped.
    QCoro::Task<void> checkPrinterStatus();
    QCoro::Task<void> checkPrinterStatus(PrintDeadline deadline);
    // What a click runs.
    QCoro::Task<void> handlePrintOrConnect();

signals:
    // A status check ended (whether or not it changed the look).
    void statusChecked();
    // A click's handling ended.
    void tapHandled();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> connectToPrinter(PrintDeadline attempt);
    QCoro::Task<void> handleDefaultPrint(std::optional<DiscoveredThermalPrinter> printer = std::nullopt,
                                         PrintDeadline attempt = {});
    QCoro::Task<void> handleClick();
    void resetToDisconnected();
    void setConnecting(bool connecting);
    void applyLook();
    QString buttonLabel() const;

    // Goes first when the button is destroyed. The button's coroutines watch
    // it rather than the button (whose pointers stay set until its base class
    // is gone, after its members) to know whether the button is still there
    // after a wait, and the printer probe ends its waits when it goes.
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
    PrinterActionType m_type;
    Order m_order;
    QList<OrderItem> m_orderItems;
    bool m_isConnected = false;
    bool m_isChecking = false;
    bool m_isConnecting = false;
    bool m_isPrinting = false;
    std::optional<QString> m_printerType;
    bool m_firstShowDone = false;
    int m_redraws = 0;
    BusyIndicator *m_spinner = nullptr;
};

}  // namespace quorvel

#pragma once

#include "app/models/discovered_thermal_printer.h"

#include <QFrame>

class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {

// One printer as the printing screens list it: a USB symbol on a rounded
// square (green when the printer answered its probe, orange otherwise), the
// name, "USB • port", and "Connected" when it answered. The caller adds its
// own controls at the right through trailing().
class PrinterRow : public QFrame {
    Q_OBJECT
public:
    explicit PrinterRow(const DiscoveredThermalPrinter &printer, QWidget *parent = nullptr);
    QHBoxLayout *trailing() const { return m_trailing; }
    // The column under the name and port line, for more lines.
    QVBoxLayout *details() const { return m_details; }
    // "USB" or "USB • <port>".
    static QString portText(const DiscoveredThermalPrinter &printer);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_trailing = nullptr;
    QVBoxLayout *m_details = nullptr;
};

}  // namespace quorvel

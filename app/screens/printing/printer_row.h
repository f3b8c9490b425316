#pragma once

#include "app/models/discovered_thermal_printer.h"

#include <QFrame>

class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {

// One printer as the printing screens list it: a USB symbol on a rounded
// square (green when the printer answered its probe, orange otherwise), the
// name, a small USB symbol with "USB • port", and, when it answered and the
// caller does not mark it itself, a "Connected" line. The caller adds its own
// controls at the right through trailing().
class PrinterRow : public QFrame {
    Q_OBJECT
public:
    enum class ConnectedMark { OwnLine, ByCaller };
    explicit PrinterRow(const DiscoveredThermalPrinter &printer, ConnectedMark mark = ConnectedMark::OwnLine,
                        QWidget *parent = nullptr);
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

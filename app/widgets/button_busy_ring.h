#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;

namespace quorvel {

class BusyIndicator;

// A small progress ring that takes the place of a button's label while the
// button's action runs. The ring belongs to the button.
class ButtonBusyRing : public QObject {
    Q_OBJECT
public:
    ButtonBusyRing(QPushButton *button, const QColor &color, int diameter = 20);

    // Busy: the label gives way to the ring and the button is disabled.
    // Idle: `label` is shown again.
    void setBusy(bool busy, const QString &label);
    bool isBusy() const { return m_busy; }

private:
    QPointer<QPushButton> m_button;
    BusyIndicator *m_ring = nullptr;
    bool m_busy = false;
};

}  // namespace quorvel

/*
 * Swaps a button's label for a centred ring and back. Both this object and the ring are children
 * of the button, so they go when it goes.
 */
#include "app/widgets/button_busy_ring.h"

#include "app/widgets/busy_indicator.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace quorvel {

ButtonBusyRing::ButtonBusyRing(QPushButton *button, const QColor &color, int diameter)
    : QObject(button)
    , m_button(button)
{
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    m_ring = new BusyIndicator(button, diameter, 2);
    m_ring->setObjectName(QStringLiteral("buttonBusyRing"));
    m_ring->setColor(color);
    m_ring->hide();
    layout->addWidget(m_ring, 0, Qt::AlignCenter);
}

void ButtonBusyRing::setBusy(bool busy, const QString &label)
{
    // Recorded before the check, so isBusy() reports the last request even without a button.
    m_busy = busy;
    if (!m_button)
        return;
    m_button->setEnabled(!busy);
    // The old label isn't remembered; the caller passes the text to show each time it goes idle.
    m_button->setText(busy ? QString() : label);
    m_ring->setVisible(busy);
}

}  // namespace quorvel

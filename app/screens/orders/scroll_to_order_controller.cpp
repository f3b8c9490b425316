/*
 * Works as a chain of waits: request() starts the timer, its timeout queues attempt() for the next
 * pass of the event loop, and attempt() either starts the timer again or ends the chain for good.
 */
#include "app/screens/orders/scroll_to_order_controller.h"

#include "app/screens/orders/orders_layout.h"
#include "app/utils/log.h"

namespace quorvel {

ScrollToOrderController::ScrollToOrderController(Probe probe, QObject *parent) : QObject(parent), m_probe(std::move(probe))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The wait is over; the attempt runs after the next frame.
        m_inFrameWait = true;
        // The single-shot timer is no longer active here, so only the flag keeps isPending() true
        // and stops request() from starting a second chain.
        QTimer::singleShot(0, this, [this] {
            m_inFrameWait = false;
            attempt();
        });
    });
}

void ScrollToOrderController::request(int64_t orderId)
{
    // Stored before the check, so a request made during the wait redirects the pending attempt to
    // the newer order.
    m_orderId = orderId;
    if (m_hasScrolled || isPending())
        return;
    m_timer.start(m_waitMs);
}

void ScrollToOrderController::attempt()
{
    if (m_hasScrolled)
        return;
    ++m_attempts;
    const std::optional<QRect> rect = m_probe.cardRect(m_orderId);
    if (!rect) {
        log::debug(QStringLiteral("Orders: order %1 not laid out yet, trying again").arg(m_orderId));
        // With the default timings the timer runs 500 + 300 = 800 ms.
        m_timer.start(m_retryMs + m_waitMs);
        return;
    }
    const int offset = m_probe.offset();
    const int viewport = m_probe.viewportHeight();
    // Set before scrolling and signalling, so a request made from either one returns at once. A
    // card already in view counts as done too.
    m_hasScrolled = true;
    if (!OrdersLayout::isCardVisible(offset, rect->top(), rect->height(), viewport))
        m_probe.scrollTo(OrdersLayout::scrollTarget(rect->top(), rect->height(), viewport, m_probe.maxOffset()));
    emit scrolled();
}

}  // namespace quorvel

#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel {

// Brings one order's card into view: each attempt waits 300 ms and a frame,
// then asks the screen where the card is; while the card is not laid out it
// tries again every 500 ms. Overlapping requests join the one pending chain,
// so there is never more than one timer however often the screen asks.
class ScrollToOrderController : public QObject {
    Q_OBJECT
public:
    struct Probe {
        // The card's rectangle in the scroll content, none while it is not
        // laid out (not listed, filtered out, no geometry yet).
        std::function<std::optional<QRect>(int64_t)> cardRect;
        std::function<int()> offset;
        std::function<int()> viewportHeight;
        std::function<int()> maxOffset;
        // Moves the view (animated in the screen).
        std::function<void(int)> scrollTo;
    };

    ScrollToOrderController(Probe probe, QObject *parent = nullptr);

    void setTimings(int waitMs, int retryMs) { m_waitMs = waitMs; m_retryMs = retryMs; }
    void request(int64_t orderId);

    bool hasScrolled() const { return m_hasScrolled; }
    bool isPending() const { return m_timer.isActive() || m_inFrameWait; }
    int attempts() const { return m_attempts; }

signals:
    void scrolled();

private:
    void attempt();

    Probe m_probe;
    QTimer m_timer;
    int64_t m_orderId = 0;
    bool m_hasScrolled = false;
    bool m_inFrameWait = false;
    int m_waitMs = 300;
    int m_retryMs = 500;
    int m_attempts = 0;
};

}  // namespace quorvel

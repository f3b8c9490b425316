/*
 * Follows a leftward drag as a clamped offset and judges it on release.
 */
#include "app/screens/orders/swipe_tracker.h"

#include <algorithm>

namespace quorvel {

bool SwipeTracker::move(double dx)
{
    if (!m_dragging)
        return false;
    m_offset = std::clamp(m_offset + dx, -m_limit, 0.0);
    return m_offset <= -m_threshold && m_offset > -m_threshold - 5;
}

bool SwipeTracker::release()
{
    m_dragging = false;
    // Strictly past: for an order, -60 stays and -61 cancels.
    return m_offset < -m_threshold;
}

}  // namespace quorvel

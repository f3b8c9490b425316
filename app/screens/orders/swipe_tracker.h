#pragma once

namespace quorvel {

// The horizontal offset of a card or a row dragged to the left to cancel:
// clamped to [-limit, 0]; a release strictly past the threshold asks to
// cancel. Orders use (120, 60), item rows (80, 40).
class SwipeTracker {
public:
    SwipeTracker(double limit, double threshold) : m_limit(limit), m_threshold(threshold) {}

    static SwipeTracker forOrder() { return {120, 60}; }
    static SwipeTracker forItem() { return {80, 40}; }

    void start() { m_dragging = true; }
    // Adds a horizontal movement; true when this move crosses into the band
    // just past the threshold (one feedback tick).
    bool move(double dx);
    // Ends the drag; true when the release asks to cancel. The offset stays
    // where it is until the spring-back moves it.
    bool release();
    void setOffset(double offset) { m_offset = offset; }

    double offset() const { return m_offset; }
    bool isDragging() const { return m_dragging; }

private:
    double m_limit;
    double m_threshold;
    double m_offset = 0;
    bool m_dragging = false;
};

}  // namespace quorvel

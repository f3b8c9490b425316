#pragma once

class QWidget;

namespace quorvel {

// Entrance animations of a route just put on top of the navigator: sliding
// in from the right edge (ease-in-out) or fading in. Nothing moves while
// animations are off.
class RouteTransitions {
public:
    RouteTransitions() = delete;

    static void slideFromRight(QWidget *route, int durationMs = 300);
    static void fadeIn(QWidget *route, int durationMs = 300);
};

}  // namespace quorvel

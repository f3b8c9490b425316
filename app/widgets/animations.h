#pragma once

namespace quorvel {

// The process-wide switch for animations. Tests turn animations off so that
// every transition lands at once; durations then read as 0.
class Animations {
public:
    Animations() = delete;

    static bool enabled();
    static void setEnabled(bool on);
    // `ms` while animations are on, 0 otherwise.
    static int duration(int ms);
};

}  // namespace quorvel

#pragma once

#include <chrono>

namespace quorvel::firestore {

// How long the Listen stream waits on the server before it gives the
// connection up and opens a new one.
struct ListenTimings {
    // Targets wait to be called current and nothing has come from the server
    // (nor gone to it) for this long: the connection is stalled.
    std::chrono::milliseconds stall{20000};
    // The server ended the stream; its final status takes this long at most
    // before the call is cancelled.
    std::chrono::milliseconds finish{3000};
};

}  // namespace quorvel::firestore

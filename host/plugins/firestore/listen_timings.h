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
    // Every target is current and nothing has come from the server for this
    // long: the stream is asked for an answer (a query that matches nothing
    // is added), so that a stream whose answers are being swallowed - a
    // garbled length makes the client wait for a message that never ends -
    // shows as stalled instead of as quiet.
    std::chrono::milliseconds idle{30000};
};

}  // namespace quorvel::firestore

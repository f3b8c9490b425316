#pragma once

#include <cstdint>

namespace quorvel {

// Tells a finished load whether its holder was cleared while it waited.
// A load takes a ticket before its first wait and applies its answer only if
// the ticket is still current; clearing the holder calls invalidate().
class LoadGeneration {
public:
    using Ticket = uint64_t;

    Ticket ticket() const { return m_generation; }
    bool isCurrent(Ticket ticket) const { return ticket == m_generation; }
    void invalidate() { ++m_generation; }

private:
    Ticket m_generation = 0;
};

}  // namespace quorvel

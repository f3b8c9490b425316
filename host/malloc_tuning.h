#pragma once

#include <chrono>

class QObject;

namespace quorvel::host {

// Sets the C library's allocator up for a program that runs all day: few
// per-thread arenas (each keeps its own freed memory), and large blocks
// (decoded images, network buffers) always in their own mappings, so that
// freeing one gives its memory back at once instead of leaving a hole in
// the heap. Settings given through the environment (MALLOC_ARENA_MAX,
// MALLOC_MMAP_THRESHOLD_) are left as they are. Call before threads start.
void tuneMallocForLongRuns();

// Gives the free pages inside the heap back to the system every `interval`
// while `owner` lives: a screen closed or a large answer read leaves freed
// memory between blocks still in use, which the allocator keeps otherwise.
void trimMallocPeriodically(QObject *owner, std::chrono::milliseconds interval);

}  // namespace quorvel::host

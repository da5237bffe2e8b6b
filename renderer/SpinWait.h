// A short busy look for work before a thread sleeps. Waking a sleeping thread
// costs a system call, and on a virtual machine an interrupt to the other
// processor; work that comes in runs (the batches of a mesh, the large
// triangles of a frame) is cheaper to watch for a moment.
#pragma once

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A spin-wait hint: a core shared with another thread gives it the time.
inline void spinPause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// How long a thread watches for its next piece of work before it sleeps:
// a few batches of a mesh, or a frame's next large triangle.
constexpr std::chrono::microseconds kWatchBeforeSleep{200};

// Calls found() until it says true or `span` has passed; whether it did.
template <class Found>
bool watchFor(std::chrono::microseconds span, const Found& found) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + span;
    for (int i = 0;; ++i) {
        if (found()) return true;
        if (i % 64 == 63 && Clock::now() > until) return false;
        spinPause();
    }
}

#include "RowSharing.h"

#include <algorithm>

#include "SpinWait.h"

namespace {

// Rows a band holds: a few thousand pixels of a large triangle, so that
// taking a band costs little beside scanning it, and the two threads end
// within a band of each other.
constexpr int kBandRows = 8;

// Bounds of two scans' pixels together.
raster::WrittenBounds merged(const raster::WrittenBounds& a, const raster::WrittenBounds& b) {
    if (a.x1 < 0) return b;
    if (b.x1 < 0) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

RowSharing::~RowSharing() {
    if (!helper.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    helper.join();
}

raster::WrittenBounds RowSharing::takeBands(Job& job) {
    raster::WrittenBounds bounds;
    for (;;) {
        const int first = job.begin + kBandRows * job.nextBand.fetch_add(1, std::memory_order_relaxed);
        if (first > job.end) return bounds;
        bounds = merged(bounds, job.function(job.scan, first, std::min(first + kBandRows - 1, job.end)));
    }
}

raster::WrittenBounds RowSharing::share(int begin, int end, ScanFunction function, const void* scan) {
    std::unique_lock<std::mutex> caller(callers, std::try_to_lock);
    if (!caller.owns_lock()) return function(scan, begin, end);
    if (!helper.joinable()) helper = std::thread([this] { work(); });

    Job job{function, scan, begin, end, {}, {}, {}};
    posted.store(&job);
    // Notified under the lock: a helper that saw no job has either not
    // checked yet or is waiting by then.
    if (sleeping.load()) {
        std::lock_guard<std::mutex> lock(mutex);
        wake.notify_one();
    }
    raster::WrittenBounds bounds = takeBands(job);
    Job* untaken = &job;
    if (posted.compare_exchange_strong(untaken, nullptr)) return bounds;  // the helper never will now
    // Taken: the helper is on its last band at most.
    while (!job.done.load(std::memory_order_acquire)) std::this_thread::yield();
    return merged(bounds, job.helperBounds);
}

void RowSharing::work() {
    for (;;) {
        // Large triangles come in runs (a frame's background, a quad, the
        // next benchmark round): the helper looks for the next one for a
        // while before it sleeps, since waking it costs as much as a band.
        Job* job = nullptr;
        watchFor(kWatchBeforeSleep, [this, &job] {
            if (posted.load(std::memory_order_relaxed) != nullptr) job = posted.exchange(nullptr);
            return job != nullptr;
        });
        if (job == nullptr) {
            std::unique_lock<std::mutex> lock(mutex);
            sleeping.store(true);
            wake.wait(lock, [this] { return stopping || posted.load() != nullptr; });
            sleeping.store(false);
            if (stopping) return;
            continue;
        }
        job->helperBounds = takeBands(*job);
        job->done.store(true, std::memory_order_release);
    }
}
